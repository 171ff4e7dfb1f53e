# Test schema of the pb modules: bridge/pb/testdata/*.proto compiled by protoc into C++ classes
# (the libprotobuf side of the byte comparisons and of bench/pb_bench.cpp) and into one descriptor
# set with imports (what the Lua side loads; its path is PB_TESTDATA_DESCRIPTORS).
find_program(PROTOC_EXECUTABLE protoc REQUIRED)
set(pb_testdata_src ${CMAKE_CURRENT_SOURCE_DIR}/pb/testdata)
set(pb_testdata_out ${CMAKE_CURRENT_BINARY_DIR}/pb_testdata)
set(pb_testdata_protos pb_test_common.proto pb_test.proto pb_test3.proto)
set(pb_testdata_generated "")
set(pb_testdata_inputs "")
foreach(proto ${pb_testdata_protos})
  get_filename_component(stem ${proto} NAME_WE)
  list(APPEND pb_testdata_generated ${pb_testdata_out}/${stem}.pb.cc ${pb_testdata_out}/${stem}.pb.h)
  list(APPEND pb_testdata_inputs ${pb_testdata_src}/${proto})
endforeach()
set(pb_testdata_descriptors ${pb_testdata_out}/pb_testdata.pb)
add_custom_command(
  OUTPUT ${pb_testdata_generated} ${pb_testdata_descriptors}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${pb_testdata_out}
  COMMAND ${PROTOC_EXECUTABLE} --proto_path=${pb_testdata_src} --cpp_out=${pb_testdata_out}
          --descriptor_set_out=${pb_testdata_descriptors} --include_imports ${pb_testdata_protos}
  DEPENDS ${pb_testdata_inputs}
  WORKING_DIRECTORY ${pb_testdata_src}
  COMMENT "protoc: pb test schema")
add_library(host_pb_testdata STATIC ${pb_testdata_generated})
target_include_directories(host_pb_testdata SYSTEM PUBLIC ${pb_testdata_out})
target_compile_options(host_pb_testdata PRIVATE -w)
target_compile_definitions(host_pb_testdata
                           PUBLIC PB_TESTDATA_DESCRIPTORS="${pb_testdata_descriptors}")
target_link_libraries(host_pb_testdata PUBLIC protobuf::libprotobuf)
# The benchmarks link every library listed here.
set(HOST_LIBRARIES ${HOST_LIBRARIES} host_pb_testdata CACHE INTERNAL "")
if(TARGET bridge_tests)
  target_link_libraries(bridge_tests PRIVATE host_pb_testdata)
endif()
if(TARGET pb_decode_fuzz)
  target_link_libraries(pb_decode_fuzz PRIVATE host_pb_testdata)
endif()
# The script-compatibility schema: one descriptor set per file, without its imports, so that the
# tests load them one at a time (PB_COMPAT_DESCRIPTORS is the folder of "<stem>.pb").
set(pb_compat_protos compat.proto compat_extend.proto compat3.proto)
set(pb_compat_sets "")
foreach(proto ${pb_compat_protos})
  get_filename_component(stem ${proto} NAME_WE)
  add_custom_command(
    OUTPUT ${pb_testdata_out}/${stem}.pb
    COMMAND ${CMAKE_COMMAND} -E make_directory ${pb_testdata_out}
    COMMAND ${PROTOC_EXECUTABLE} --proto_path=${pb_testdata_src}
            --descriptor_set_out=${pb_testdata_out}/${stem}.pb ${proto}
    DEPENDS ${pb_testdata_src}/${proto}
    WORKING_DIRECTORY ${pb_testdata_src}
    COMMENT "protoc: ${proto}")
  list(APPEND pb_compat_sets ${pb_testdata_out}/${stem}.pb)
endforeach()
add_custom_target(host_pb_compat_sets DEPENDS ${pb_compat_sets})
add_dependencies(host_pb_testdata host_pb_compat_sets)
target_compile_definitions(host_pb_testdata PUBLIC PB_COMPAT_DESCRIPTORS="${pb_testdata_out}")
