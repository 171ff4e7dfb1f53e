# Writes the rows' descriptor set as a C++ source of constant bytes, so the program carries the
# rows' descriptors as read-only data and builds them only when a row of theirs is read.
#
#   cmake -DINPUT=<descriptor set> -DOUTPUT=<.cpp> -P embed_descriptor_set.cmake
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
     "// Generated from the rows' descriptor set by embed_descriptor_set.cmake. Do not edit.\n"
     "#include <cstddef>\n\nnamespace gamedata::detail {\n\n"
     "extern const unsigned char kRowDescriptorSet[];\n"
     "extern const std::size_t kRowDescriptorSetSize;\n"
     "alignas(8) const unsigned char kRowDescriptorSet[] = {\n${bytes}\n};\n"
     "const std::size_t kRowDescriptorSetSize = ${size};\n\n}  // namespace gamedata::detail\n")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
