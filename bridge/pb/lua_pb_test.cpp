/*
 * Runs Lua snippets against the pb modules and checks the outcome against messages that
 * libprotobuf's generated classes build, serialize or parse. Binary input reaches Lua as globals
 * set with SetBytes; Run executes a snippet whose own asserts decide the result, and Eval brings a
 * value back for comparison in C++. Three case tables drive parameterized tests for round trips,
 * malformed bytes and wrongly typed fields, and the other tests are single scenarios on options,
 * schema loading, queries and module opening. Settings made with pb.option last until changed
 * within a snippet, so the order of its steps matters.
 */
#include "bridge/pb/lua_pb.h"

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "bridge/pb/pb_schema.h"
#include "bridge/pb/pb_test_fixture.h"
#include "pb_test.pb.h"
#include "pb_test3.pb.h"
#include "testing/temp_dir.h"

namespace bridge::pb {
namespace {

// Makes a failed comparison of binary strings readable, two digits a byte. The loop variable has
// to be unsigned: with a signed char, a byte such as 0xff would be -1 and index before the start
// of kDigits.
std::string Hex(const std::string& s) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// One message described twice, as a Lua table literal and as C++ setters; the two must stay
// equivalent. The name becomes part of the test's name, so it has to be unique in the table and
// made of letters, digits and underscores. The expected bytes come from a function, so the message
// is built when the test runs and not during static initialization.
struct ByteCase {
  const char* name;
  const char* type;
  const char* lua;  // the table literal
  std::function<std::string()> cpp;
};

// Callers name M explicitly, because it cannot be deduced from a generic lambda. The order of the
// setter calls has no effect on the bytes, so a case need not repeat the order of its Lua literal.
template <typename M>
std::string Bytes(const std::function<void(M&)>& fill) {
  M m;
  fill(m);
  return m.SerializeAsString();
}

// The type and the table text are pasted into a Lua chunk, so a backslash meant for Lua is doubled
// here: '\\0' in a row reaches Lua as the escape \0.
const ByteCase kByteCases[] = {
    {"int32_negative_and_max", "pbtest.Scalars", "{f_int32 = -1, f_uint32 = 4294967295}",
     [] {
       return Bytes<pbtest::Scalars>([](auto& m) {
         // A negative int32 is sign-extended on the wire, so -1 takes a ten-byte varint, while the
         // largest uint32 takes five bytes.
         m.set_f_int32(-1);
         m.set_f_uint32(4294967295u);
       });
     }},
    {"int64_extremes_as_strings", "pbtest.Scalars",
     "{f_int64 = '#-9223372036854775808', f_uint64 = '#18446744073709551615',"
     " f_sint64 = '#-9223372036854775808', f_fixed64 = '#0xffffffffffffffff',"
     " f_sfixed64 = '#9223372036854775807'}",
     [] {
       // Doubles cannot hold these limits exactly, apart from the smallest int64, which is why the
       // Lua side uses "#" texts, decimal or hexadecimal. ZigZag maps that smallest int64 to 2^64
       // - 1, so f_sint64 also covers the longest varint.
       return Bytes<pbtest::Scalars>([](auto& m) {
         m.set_f_int64(std::numeric_limits<int64_t>::min());
         m.set_f_uint64(std::numeric_limits<uint64_t>::max());
         m.set_f_sint64(std::numeric_limits<int64_t>::min());
         m.set_f_fixed64(std::numeric_limits<uint64_t>::max());
         m.set_f_sfixed64(std::numeric_limits<int64_t>::max());
       });
     }},
    {"int64_as_bridge_integers", "pbtest.Scalars",
     "{f_int64 = -9223372036854775807LL, f_uint64 = 18446744073709551615ULL,"
     " f_sint64 = 9007199254740993LL}",
     [] {
       // The LL and ULL literals are LuaJIT 64-bit integers. 9007199254740993 is 2^53 + 1, which a
       // double would round to 2^53, so this case fails if the encoder passes such values through
       // a Lua number.
       return Bytes<pbtest::Scalars>([](auto& m) {
         m.set_f_int64(-9223372036854775807LL);
         m.set_f_uint64(18446744073709551615ULL);
         m.set_f_sint64(9007199254740993LL);
       });
     }},
    {"zigzag_and_fixed", "pbtest.Scalars",
     "{f_sint32 = -5, f_fixed32 = 4294967295, f_sfixed32 = -2, f_sint64 = -3}",
     [] {
       // ZigZag turns -5 into 9 and -3 into 5, one byte each. The fixed fields take four
       // little-endian bytes whatever the value, so -2 is fe ff ff ff.
       return Bytes<pbtest::Scalars>([](auto& m) {
         m.set_f_sint32(-5);
         m.set_f_fixed32(4294967295u);
         m.set_f_sfixed32(-2);
         m.set_f_sint64(-3);
       });
     }},
    {"floating_and_bool", "pbtest.Scalars", "{f_float = 0.5, f_double = 1e300, f_bool = true}",
     [] {
       // 0.5 is exact as a float, so no rounding can blur the comparison; 1e300 is beyond the
       // range of a float and shows that f_double keeps its full width.
       return Bytes<pbtest::Scalars>([](auto& m) {
         m.set_f_float(0.5f);
         m.set_f_double(1e300);
         m.set_f_bool(true);
       });
     }},
    {"proto2_zero_values_are_written", "pbtest.Scalars",
     "{f_int32 = 0, f_bool = false, f_string = '', f_double = 0}",
     [] {
       // proto2 tracks presence, so a field set to zero, false or '' is still written. The proto3
       // case further down expects the opposite for fields without presence.
       return Bytes<pbtest::Scalars>([](auto& m) {
         m.set_f_int32(0);
         m.set_f_bool(false);
         m.set_f_string("");
         m.set_f_double(0);
       });
     }},
    {"strings_are_8bit_clean", "pbtest.Scalars", "{f_string = 'a\\0b\\255', f_bytes = '\\0\\1\\2'}",
     [] {
       return Bytes<pbtest::Scalars>([](auto& m) {
         // The explicit lengths are needed because building a std::string from a bare literal
         // would stop at the first zero byte.
         m.set_f_string(std::string("a\0b\xff", 4));
         m.set_f_bytes(std::string("\0\1\2", 3));
       });
     }},
    {"numbers_as_text_of_string_fields", "pbtest.Scalars",
     "{f_int32 = 3, f_string = 12, f_bytes = 2.5, f_double = 1}",
     [] {
       // A Lua number given to a string or bytes field is written as its text: 12 becomes "12" and
       // 2.5 becomes "2.5". The integer and double fields in the same table keep their numeric
       // encoding.
       return Bytes<pbtest::Scalars>([](auto& m) {
         m.set_f_int32(3);
         m.set_f_double(1);
         m.set_f_string("12");
         m.set_f_bytes("2.5");
       });
     }},
    {"enum_by_name_and_number", "pbtest.Repeated", "{r_enum = {'BLUE', 2, 'RED'}}",
     [] {
       // Names and numbers may be mixed in one array; the plain 2 stands for GREEN.
       return Bytes<pbtest::Repeated>([](auto& m) {
         m.add_r_enum(pbtest::common::BLUE);
         m.add_r_enum(pbtest::common::GREEN);
         m.add_r_enum(pbtest::common::RED);
       });
     }},
    {"nested_message_and_group", "pbtest.Scalars",
     "{f_message = {x = 3, y = -4}, fgroup = {g_a = 9}}",
     [] {
       // The Lua key of a group is the lower-case field name fgroup, although its type is called
       // FGroup. A group is closed by an end tag rather than preceded by a length, so it takes a
       // different path from f_message.
       return Bytes<pbtest::Scalars>([](auto& m) {
         m.mutable_f_message()->set_x(3);
         m.mutable_f_message()->set_y(-4);
         m.mutable_fgroup()->set_g_a(9);
       });
     }},
    {"repeated_unpacked_numbers", "pbtest.Repeated",
     "{r_int32 = {1, -1}, r_int64 = {'#-2', 3}, r_uint32 = {7}, r_uint64 = "
     "{'#18446744073709551615'},"
     " r_sint32 = {-1, 1}, r_sint64 = {-9}, r_fixed32 = {1}, r_fixed64 = {2}, r_sfixed32 = {-3},"
     " r_sfixed64 = {-4}, r_float = {1.5}, r_double = {-2.25}, r_bool = {true, false}}",
     [] {
       // Each element carries its own tag here, and the row goes through the numeric element types
       // one by one. 1.5 and -2.25 are exact in binary, so the float and double bytes are free of
       // rounding.
       return Bytes<pbtest::Repeated>([](auto& m) {
         m.add_r_int32(1);
         m.add_r_int32(-1);
         m.add_r_int64(-2);
         m.add_r_int64(3);
         m.add_r_uint32(7);
         m.add_r_uint64(std::numeric_limits<uint64_t>::max());
         m.add_r_sint32(-1);
         m.add_r_sint32(1);
         m.add_r_sint64(-9);
         m.add_r_fixed32(1);
         m.add_r_fixed64(2);
         m.add_r_sfixed32(-3);
         m.add_r_sfixed64(-4);
         m.add_r_float(1.5f);
         m.add_r_double(-2.25);
         m.add_r_bool(true);
         m.add_r_bool(false);
       });
     }},
    {"repeated_strings_messages_packed", "pbtest.Repeated",
     "{r_string = {'a', ''}, r_bytes = {'\\0'}, r_message = {{x = 1}, {}}, r_packed = {1, 300, "
     "-1}}",
     [] {
       // Empty elements still count: '' and {} are written as a tag with length 0, and dropping
       // them would shorten the array on decode. r_packed instead puts its numbers under one tag
       // and one total length, where 300 takes two bytes.
       return Bytes<pbtest::Repeated>([](auto& m) {
         m.add_r_string("a");
         m.add_r_string("");
         m.add_r_bytes(std::string("\0", 1));
         m.add_r_message()->set_x(1);
         m.add_r_message();
         m.add_r_packed(1);
         m.add_r_packed(300);
         m.add_r_packed(-1);
       });
     }},
    {"empty_repeated_writes_nothing", "pbtest.Repeated", "{r_int32 = {}, r_packed = {}}",
     [] { return std::string(); }},
    {"defaults_and_required", "pbtest.Defaults", "{id = 5, d_int = 777, d_enum = 'GREEN'}",
     [] {
       // 777 and GREEN are the declared defaults of these fields, as the query tests below show.
       // They must be written all the same, since in proto2 a set field is present even when it
       // equals its default.
       return Bytes<pbtest::Defaults>([](auto& m) {
         m.set_id(5);
         m.set_d_int(777);
         m.set_d_enum(pbtest::common::GREEN);
       });
     }},
    {"recursion_oneof_and_big_field_number", "pbtest.Node",
     "{name = 'root', child = {name = 'c', child = {}}, children = {{name = 'x'}},"
     " choice_b = 'b', big_number = 12}",
     [] {
       // The inner child is an empty message that must survive as a present field. The oneof is
       // chosen by naming its member, choice_b. big_number has field number 100000, so its tag
       // takes a three-byte varint and catches code that assumes short tags.
       return Bytes<pbtest::Node>([](auto& m) {
         m.set_name("root");
         m.mutable_child()->set_name("c");
         m.mutable_child()->mutable_child();
         m.add_children()->set_name("x");
         m.set_choice_b("b");
         m.set_big_number(12);
       });
     }},
    {"proto3_zero_values_omitted", "pbtest3.Plain",
     "{number = 0, text = '', kind = 'KIND_NONE', big = 0, flag = false, present = 0, values = {1, "
     "2}}",
     [] {
       // Zero, '', false and the zero enum value are left out for proto3 fields without presence.
       // The field called present does track presence, so its 0 is written, and values is packed
       // without a mark in this table.
       return Bytes<pbtest3::Plain>([](auto& m) {
         m.set_present(0);
         m.add_values(1);
         m.add_values(2);
       });
     }},
    {"proto3_floating_point_zero_omitted", "pbtest3.Plain", "{ratio = 0, scale = 0.0}",
     [] { return std::string(); }},
    {"proto3_negative_zero_and_floating_point_values_written", "pbtest3.Plain",
     "{ratio = -0.0, scale = -2.5}",
     [] {
       // -0.0 compares equal to 0 but has its sign bit set. A plain comparison with zero would
       // drop ratio, so the check for an omitted value has to look at the bits. The second half of
       // the test also needs the sign to survive decoding.
       return Bytes<pbtest3::Plain>([](auto& m) {
         m.set_ratio(-0.0);
         m.set_scale(-2.5f);
       });
     }},
    {"proto3_values_and_packed", "pbtest3.Plain",
     "{number = -7, text = 'hi', kind = 1, big = '#-1', flag = true, values = {-1, 128}}",
     [] {
       // The counterpart of the zero cases: these values are nonzero, so none of them may be left
       // out. The enum is given by number and the 64-bit value as text.
       return Bytes<pbtest3::Plain>([](auto& m) {
         m.set_number(-7);
         m.set_text("hi");
         m.set_kind(pbtest3::KIND_ONE);
         m.set_big(-1);
         m.set_flag(true);
         m.add_values(-1);
         m.add_values(128);
       });
     }},
};

class PbBytesTest : public PbLuaTest, public ::testing::WithParamInterface<ByteCase> {};

// Lua encodes the same bytes as libprotobuf, and decoding libprotobuf's bytes and encoding the
// table again gives them back (64-bit values as "#" texts, which hold every bit).
TEST_P(PbBytesTest, MatchesLibprotobuf) {
  const ByteCase& c = GetParam();
  std::string expected = c.cpp();
  // The result may contain zero bytes, and the comparisons below cover its whole length through
  // Hex.
  std::string encoded = Eval(std::string("return pb.encode('") + c.type + "', " + c.lua + ")");
  EXPECT_EQ(Hex(encoded), Hex(expected));
  SetBytes("cpp_bytes", expected);
  // int64_as_string has to be set before decoding, or values beyond 2^53 would be rounded on the
  // way into the table. The option goes back to int64_as_number before encoding, which shows that
  // reading "#" texts does not depend on it. For proto3 the decoded table also holds zero values
  // that the message did not carry; encoding must leave them out again for the bytes to match.
  std::string again = Eval(
      std::string("pb.option('int64_as_string') local t = "
                  "assert(pb.decode('") +
      c.type + "', cpp_bytes)) pb.option('int64_as_number') return pb.encode('" + c.type + "', t)");
  EXPECT_EQ(Hex(again), Hex(expected));
}

// The last argument names each instance after its row, so a failure points to the case instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Cases, PbBytesTest, ::testing::ValuesIn(kByteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PbLuaTest, DecodeGivesLuaValues) {
  pbtest::Scalars m;
  m.set_f_int32(-1);
  m.set_f_int64(-5);
  m.set_f_uint64(9007199254740993ULL);  // 2^53 + 1: no exact double
  m.set_f_sint64(std::numeric_limits<int64_t>::min());
  m.set_f_fixed32(4294967295u);
  m.set_f_enum(pbtest::common::BLUE);
  m.set_f_string(std::string("x\0y", 3));
  m.set_f_bool(true);
  m.mutable_f_message()->set_x(2);
  m.mutable_fgroup()->set_g_a(4);
  SetBytes("bytes", m.SerializeAsString());
  // The type name works with a leading dot as well as without. 2^53 + 1 lies halfway between two
  // doubles and rounds to the even one, 2^53, while -2^63 is a power of two and arrives exactly.
  // f_string is compared with its embedded zero byte, so it may not be cut at the terminator.
  Run(R"(
    local t = assert(pb.decode('.pbtest.Scalars', bytes))
    assert(t.f_int32 == -1 and t.f_int64 == -5, tostring(t.f_int64))
    assert(t.f_uint64 == 2^53 and t.f_sint64 == -2^63, t.f_uint64)  -- the nearest doubles
    assert(t.f_fixed32 == 4294967295 and t.f_enum == 'BLUE' and t.f_bool == true)
    assert(t.f_string == 'x\0y' and t.f_message.x == 2 and t.fgroup.g_a == 4)
    assert(t.f_double == nil and t.f_bytes == nil)  -- proto2: absent stays absent
  )");
}

TEST_F(PbLuaTest, Int64RepresentationOptions) {
  pbtest::Scalars m;
  m.set_f_int64(5000000000LL);
  m.set_f_uint64(7);
  m.set_f_sfixed64(-5000000000LL);
  SetBytes("bytes", m.SerializeAsString());
  // 5000000000 does not fit in 32 bits and becomes a text under int64_as_string, while 7 stays a
  // number, so callers of that option must expect both types. In hexadecimal form a negative value
  // appears as its 64-bit two's complement: -5000000000 is 0xFFFFFFFED5FA0E00. The last assert
  // shows that such texts encode back to the same bytes.
  Run(R"(
    local t = pb.decode('pbtest.Scalars', bytes)
    assert(t.f_int64 == 5000000000 and t.f_uint64 == 7 and t.f_sfixed64 == -5000000000)
    pb.option 'int64_as_string'
    t = pb.decode('pbtest.Scalars', bytes)
    assert(t.f_int64 == '#5000000000' and t.f_uint64 == 7, tostring(t.f_int64))
    assert(t.f_sfixed64 == '#-5000000000')
    pb.option 'int64_as_hexstring'
    t = pb.decode('pbtest.Scalars', bytes)
    assert(t.f_int64 == '#0x12A05F200', t.f_int64)
    assert(t.f_sfixed64 == '#0xFFFFFFFED5FA0E00', t.f_sfixed64)
    assert(pb.encode('pbtest.Scalars', t) == bytes)
  )");
}

TEST_F(PbLuaTest, EnumAsValueAndUnknownEnumNumber) {
  pbtest::Scalars m;
  m.set_f_enum(pbtest::common::GREEN);
  SetBytes("bytes", m.SerializeAsString());
  // The tag bytes 80 01 are the varint 128, which is 16 << 3 with wire type 0; 0x63 is the value
  // 99. A number without a name is handed to Lua as a number even while names are asked for.
  SetBytes("unknown", std::string("\x80\x01\x63", 3));  // f_enum = 99, not a value of Color
  Run(R"(
    assert(pb.decode('pbtest.Scalars', unknown).f_enum == 99)
    pb.option 'enum_as_value'
    assert(pb.decode('pbtest.Scalars', bytes).f_enum == 2)
    pb.option 'enum_as_name'
    assert(pb.decode('pbtest.Scalars', bytes).f_enum == 'GREEN')
  )");
}

TEST_F(PbLuaTest, DecodeSkipsUnknownFieldsAndMismatchedWireTypes) {
  pbtest::Scalars m;
  m.set_f_int32(3);
  std::string bytes = m.SerializeAsString();
  // Field 50 as varint, bytes, fixed32, fixed64 and a group; then f_string sent as a varint.
  bytes += std::string("\x90\x03\x01\x92\x03\x02hi\x95\x03\0\0\0\0\x91\x03\0\0\0\0\0\0\0\0", 24);
  // 93 03 opens group 50 and 94 03 closes it. Inside lies field 1 with value 1, the number that
  // f_int32 has outside, so a skip that fails to cover the whole group would overwrite the 3 set
  // above. 70 05 is field 14, f_string, with wire type 0 instead of 2, and must be skipped as if
  // it were unknown.
  bytes += std::string("\x93\x03\x08\x01\x94\x03\x70\x05", 8);
  SetBytes("bytes", bytes);
  Run(R"(
    local t = assert(pb.decode('pbtest.Scalars', bytes))
    assert(t.f_int32 == 3 and t.f_string == nil)
  )");
  // libprotobuf reads the same bytes the same way.
  pbtest::Scalars back;
  ASSERT_TRUE(back.ParseFromString(bytes));
  EXPECT_FALSE(back.has_f_string());
}

TEST_F(PbLuaTest, DecodeMergesRepeatedMessageFieldAndReadsPackedAndUnpacked) {
  pbtest::Scalars a, b;
  a.mutable_f_message()->set_x(1);
  b.mutable_f_message()->set_y(2);
  // Concatenated messages count as one message whose parts are merged. The second f_message must
  // add y to the table already there; starting a new table would lose x.
  SetBytes("merged", a.SerializeAsString() + b.SerializeAsString());
  // r_int32 (unpacked in the schema) sent packed, r_packed sent unpacked.
  SetBytes("mixed", std::string("\x0a\x02\x01\x02\x90\x01\x05", 7));
  Run(R"(
    local t = pb.decode('pbtest.Scalars', merged)
    assert(t.f_message.x == 1 and t.f_message.y == 2)
    local r = pb.decode('pbtest.Repeated', mixed)
    assert(#r.r_int32 == 2 and r.r_int32[2] == 2 and r.r_packed[1] == 5)
  )");
  pbtest::Repeated cpp;
  ASSERT_TRUE(cpp.ParseFromString(std::string("\x0a\x02\x01\x02\x90\x01\x05", 7)));
  EXPECT_EQ(cpp.r_int32_size(), 2);
  EXPECT_EQ(cpp.r_packed(0), 5);
}

// The first half decodes bytes from libprotobuf and the second lets libprotobuf parse what Lua
// encoded. The messages are compared field by field, not as bytes, because map entries have no
// fixed order on either side. counts.b = 0 checks that an entry with a zero value is kept, and
// points[-5] that a negative key survives.
TEST_F(PbLuaTest, MapsAndOneofRoundTrip) {
  pbtest::Node n;
  (*n.mutable_counts())["a"] = 1;
  (*n.mutable_counts())["b"] = 0;
  (*n.mutable_points())[-5].set_x(7);
  n.set_choice_a(3);
  SetBytes("bytes", n.SerializeAsString());
  Run(R"(
    local t = assert(pb.decode('pbtest.Node', bytes))
    assert(t.counts.a == 1 and t.counts.b == 0 and t.points[-5].x == 7 and t.choice_a == 3)
    again = pb.encode('pbtest.Node', t)
    -- a later member of a oneof replaces the earlier one, as in libprotobuf
    local both = pb.encode('pbtest.Node', {choice_a = 1}) .. pb.encode('pbtest.Node', {choice_b = 'z'})
    local o = pb.decode('pbtest.Node', both)
    assert(o.choice_a == nil and o.choice_b == 'z')
  )");
  // The encoded bytes come back through the global again. The pointer stays valid because the
  // string remains on the stack, and the length is needed because the bytes may contain zeros.
  lua_getglobal(L, "again");
  size_t len;
  const char* p = lua_tolstring(L, -1, &len);
  pbtest::Node back;
  ASSERT_TRUE(back.ParseFromArray(p, static_cast<int>(len)));
  EXPECT_EQ(back.counts().at("a"), 1);
  EXPECT_EQ(back.counts().at("b"), 0);
  EXPECT_EQ(back.points().at(-5).x(), 7);
  EXPECT_EQ(back.choice_a(), 3);
}

// The bytes are a std::string built with an explicit length, because some of the inputs contain
// zero bytes.
struct BadBytes {
  const char* name;
  std::string bytes;
};

class PbBadBytesTest : public PbLuaTest, public ::testing::WithParamInterface<BadBytes> {};

// Builds depth messages inside one another from the innermost outwards; each pass puts the tag
// 0x12 (field 2, length-delimited, the child of pbtest.Node) and a length in front of what exists
// so far. The length is written as a varint by hand: 300 would become ac 02. A level adds two
// bytes while the content is shorter than 128 bytes and three afterwards, so Nested(50) is 100
// bytes long and Nested(150) is 386.
std::string Nested(int depth) {
  std::string inner;
  for (int i = 0; i < depth; ++i) {
    std::string len;
    size_t v = inner.size();
    while (v >= 0x80) {
      len += static_cast<char>(v | 0x80);
      v >>= 7;
    }
    len += static_cast<char>(v);
    inner = "\x12" + len + inner;
  }
  return inner;
}

// The literal of truncated_string is split because "\x05ab" would be read as one hex escape. Its
// length says 5 while two bytes follow. The length in huge_length is 2^63 - 1, so a bounds check
// that adds it to a position could overflow; it has to be compared with what remains.
// invalid_wire_type uses wire type 6, unexpected_end_group closes field 1 without having opened
// it, and varint_too_long has eleven bytes where ten is the limit.
const BadBytes kBadBytes[] = {
    {"truncated_varint", std::string("\x08\x80", 2)},
    {"truncated_tag", std::string("\x80", 1)},
    {"truncated_string", std::string("\x72\x05"
                                     "ab",
                                     4)},
    {"oversized_length", std::string("\x72\xff\xff\xff\xff\x0f", 6)},
    {"huge_length", std::string("\x72\xff\xff\xff\xff\xff\xff\xff\xff\x7f", 10)},
    {"truncated_fixed64", std::string("\x41\x01\x02", 3)},
    {"truncated_submessage", std::string("\x8a\x01\x04\x08", 4)},
    {"invalid_wire_type", std::string("\x0e\x01", 2)},
    {"field_number_zero", std::string("\x00\x01", 2)},
    {"unexpected_end_group", std::string("\x0c", 1)},
    {"unterminated_group", std::string("\x93\x01\x98\x01\x01", 5)},
    {"varint_too_long", std::string("\x08\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 12)},
    {"garbage", std::string("\xde\xad\xbe\xef\xff\xff", 6)},
};

TEST_P(PbBadBytesTest, DecodeReturnsNilAndError) {
  SetBytes("bytes", GetParam().bytes);
  // Malformed input is an ordinary result, nil and a message, not a raised error. The message must
  // name the type being decoded; the plain flag of find keeps the dot in that name from matching
  // other characters.
  Run(R"(
    local t, err = pb.decode('pbtest.Scalars', bytes)
    assert(t == nil and type(err) == 'string' and err:find('pbtest.Scalars', 1, true), err)
  )");
  pbtest::Scalars cpp;
  EXPECT_FALSE(cpp.ParseFromString(GetParam().bytes));  // libprotobuf refuses them too
}

INSTANTIATE_TEST_SUITE_P(Cases, PbBadBytesTest, ::testing::ValuesIn(kBadBytes),
                         [](const auto& info) { return std::string(info.param.name); });

// Decoding too deep a message returns nil and an error, whereas encoding raises one, hence the
// pcall. The table that contains itself has no bottom, so the depth check is what ends the
// recursion. 50 levels have to pass, which leaves the exact limit open between 50 and 150.
TEST_F(PbLuaTest, DeepNestingIsRefusedOnDecodeAndEncode) {
  SetBytes("deep", Nested(150));
  SetBytes("fine", Nested(50));
  Run(R"(
    local t, err = pb.decode('pbtest.Node', deep)
    assert(t == nil and err:find('deep'), err)
    assert(pb.decode('pbtest.Node', fine).child.child)
    local cycle = {name = 'loop'}
    cycle.child = cycle
    local ok, msg = pcall(pb.encode, 'pbtest.Node', cycle)
    assert(not ok and msg:find('too deep'), msg)
  )");
}

// The table is expected to fail in pb.encode, and the message has to carry the field name in
// single quotes.
struct WrongType {
  const char* name;
  const char* type;
  const char* table;
  const char* field;  // the name the error must carry
};

// The name reported is that of the innermost field: a bad x inside r_message is reported as x, and
// a bad map value as value, the field of the map's entry type, not as counts. The rows with a good
// element before the bad one make the encoder fail after it has already started on the field.
const WrongType kWrongTypes[] = {
    {"string_for_int", "pbtest.Scalars", "{f_int32 = 'abc'}", "f_int32"},
    {"table_for_string", "pbtest.Scalars", "{f_string = {}}", "f_string"},
    {"boolean_for_bytes", "pbtest.Scalars", "{f_bytes = true, f_int32 = 1}", "f_bytes"},
    {"number_for_message", "pbtest.Scalars", "{f_message = 5}", "f_message"},
    {"unknown_enum_name", "pbtest.Scalars", "{f_enum = 'PURPLE'}", "f_enum"},
    {"string_for_bool", "pbtest.Scalars", "{f_bool = 'yes'}", "f_bool"},
    {"table_for_double", "pbtest.Scalars", "{f_double = {}}", "f_double"},
    {"not_an_integer_text", "pbtest.Scalars", "{f_int64 = '#12x'}", "f_int64"},
    {"infinite_integer", "pbtest.Scalars", "{f_uint64 = math.huge}", "f_uint64"},
    {"scalar_for_repeated", "pbtest.Repeated", "{r_int32 = 5}", "r_int32"},
    {"bad_repeated_element", "pbtest.Repeated", "{r_string = {'a', {}}}", "r_string"},
    {"bad_packed_element", "pbtest.Repeated", "{r_packed = {1, 'x'}}", "r_packed"},
    {"bad_nested_field", "pbtest.Repeated", "{r_message = {{x = 'bad'}}}", "x"},
    {"bad_map_value", "pbtest.Node", "{counts = {a = 'many'}}", "value"},
};

class PbWrongTypeTest : public PbLuaTest, public ::testing::WithParamInterface<WrongType> {};

TEST_P(PbWrongTypeTest, EncodeRaisesErrorNamingField) {
  const WrongType& c = GetParam();
  // The quotes are part of the search text, so a field called x cannot match a stray letter in the
  // message. The final encode checks that the failure leaves nothing behind: the next message must
  // come out as exactly '\8\1', without bytes from the abandoned one.
  Run(std::string("local ok, err = pcall(pb.encode, '") + c.type + "', " + c.table +
      ") assert(not ok, 'encoded') assert(err:find(\"'" + c.field + "'\", 1, true), err)" +
      " assert(pb.encode('pbtest.Scalars', {f_int32 = 1}) == '\\8\\1')");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbWrongTypeTest, ::testing::ValuesIn(kWrongTypes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PbLuaTest, EncodeAndDecodeUnknownType) {
  // An unknown type raises an error in both directions, unlike bad bytes, which make pb.decode
  // return nil and a message. An empty string is a valid message and gives an empty table for this
  // proto2 type.
  Run(R"(
    local ok, err = pcall(pb.encode, 'pbtest.Nope', {})
    assert(not ok and err:find('pbtest.Nope', 1, true), err)
    assert(not pcall(pb.decode, 'pbtest.Nope', ''))
    assert(next(pb.decode('pbtest.Scalars', '')) == nil)
  )");
}

TEST_F(PbLuaTest, EncodeIntoBufferAndDecodeFromSliceAndBuffer) {
  // Encoding into a buffer appends and returns that same buffer, so two calls leave x = 1 (8 1)
  // and y = 2 (16 2) side by side, which decode as one message. The slice starts at the third byte
  // and so sees y alone. A table passed as third argument is filled and returned, and keeps the
  // keys it already had.
  Run(R"(
    local buffer, slice = require 'pb.buffer', require 'pb.slice'
    local b = buffer.new()
    assert(pb.encode('pbtest.common.Point', {x = 1}, b) == b)
    pb.encode('pbtest.common.Point', {y = 2}, b)
    assert(b:result() == '\8\1\16\2')
    local t = pb.decode('pbtest.common.Point', b)
    assert(t.x == 1 and t.y == 2)
    local s = slice.new('\8\1\16\2', 3)
    t = pb.decode('pbtest.common.Point', s)
    assert(t.x == nil and t.y == 2)
    local into = {keep = true}
    assert(pb.decode('pbtest.common.Point', '\8\5', into) == into and into.x == 5 and into.keep)
  )");
}

// --- schema loading -----------------------------------------------------------------------------

std::string SetOf(std::initializer_list<const google::protobuf::FileDescriptor*> files) {
  // The files go in as listed and are not sorted, so a caller can place a file ahead of one that
  // it imports.
  google::protobuf::FileDescriptorSet set;
  for (const auto* f : files) f->CopyTo(set.add_file());
  return set.SerializeAsString();
}

TEST_F(PbLuaTest, LoadResolvesImportsInAnyOrderAndAgainstEarlierLoads) {
  const auto* common = pbtest::common::Point::descriptor()->file();
  const auto* main = pbtest::Scalars::descriptor()->file();
  SetBytes("reversed", SetOf({main, common}));
  SetBytes("common", SetOf({common}));
  SetBytes("main", SetOf({main}));
  // The first load has the importing file before its import, the second brings the import in a
  // separate earlier call. 138 1 is the tag of field 17 with wire type 2, followed by length 2 and
  // x = 1. On success the second result is the number of bytes read, here the whole set.
  Run(R"(
    pb.clear()
    assert(pb.type('pbtest.Scalars') == nil)
    assert(pb.load(reversed))
    assert(pb.encode('pbtest.Scalars', {f_message = {x = 1}}) == '\138\1\2\8\1')
    pb.clear()
    assert(pb.load(common))
    local ok, size = pb.load(main)
    assert(ok and size == #main)
    assert(pb.type('pbtest.Scalars') and pb.type('pbtest.common.Point'))
    assert(pb.load(main))  -- loading the same file again is fine
  )");
}

// A descriptor set of one file: its bytes are that file's entry in any larger set.
std::string EntryOf(const google::protobuf::FileDescriptorProto& file) {
  // Because the set has no other fields, such strings can be joined with + to form a set of
  // several files, and their sizes add up to the offsets the load tests expect.
  google::protobuf::FileDescriptorSet set;
  *set.add_file() = file;
  return set.SerializeAsString();
}

// A file "<name>.proto" in package <name> with one message <Message> of the given fields
// (name, number, type name: empty for an int32).
google::protobuf::FileDescriptorProto FileOf(
    const std::string& name, const std::string& message,
    std::initializer_list<std::tuple<const char*, int, const char*>> fields) {
  google::protobuf::FileDescriptorProto file;
  file.set_name(name + ".proto");
  file.set_package(name);
  auto* msg = file.add_message_type();
  msg->set_name(message);
  for (const auto& [field, number, type] : fields) {
    auto* f = msg->add_field();
    f->set_name(field);
    f->set_number(number);
    f->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
    // An empty text is the mark for an int32 field. A type name is given with its package and a
    // leading dot, such as ".twice.Twice", so it is taken as absolute.
    if (*type) {
      f->set_type(google::protobuf::FieldDescriptorProto::TYPE_MESSAGE);
      f->set_type_name(type);
    } else {
      f->set_type(google::protobuf::FieldDescriptorProto::TYPE_INT32);
    }
  }
  return file;
}

// pb.load answers false, how far the set was read and why; the types loaded before stay.
TEST_F(PbLuaTest, BadLoadTellsWhereItStoppedAndKeepsEarlierTypes) {
  const std::string good = EntryOf(FileOf("good", "Good", {{"v", 1, ""}}));
  const std::string other = EntryOf(FileOf("other", "Other", {{"v", 1, ""}}));
  // A type whose name is no identifier; a field declared as an enum that names a message.
  const std::string clashes = EntryOf(FileOf("clash", "not a name", {}));
  google::protobuf::FileDescriptorProto wrongKind =
      FileOf("twice", "Twice", {{"a", 1, ""}, {"b", 2, ".twice.Twice"}});
  // FileOf can describe message fields but no enum fields, so the kind is changed afterwards. The
  // type name still points to the message twice.Twice, and that contradiction is what building the
  // file must detect.
  wrongKind.mutable_message_type(0)->mutable_field(1)->set_type(
      google::protobuf::FieldDescriptorProto::TYPE_ENUM);
  const std::string twice = EntryOf(wrongKind);
  google::protobuf::FileDescriptorProto importer =
      FileOf("user", "User", {{"t", 1, ".twice.Twice"}});
  importer.add_dependency("twice.proto");
  const std::string imports = EntryOf(importer);
  google::protobuf::FileDescriptorProto nameless = FileOf("nameless", "Nameless", {});
  nameless.clear_name();
  const std::string unnamed = EntryOf(nameless);
  // The offset depends on how an entry fails. One that cannot be read stops the load at its start,
  // so the offset is good.size(). One that is read but then refused counts as consumed, so its own
  // size is added. In the import case the importer comes first, yet the error names twice.proto,
  // the file that is really at fault.
  const struct {
    const char* what;
    std::string bytes;
    size_t offset;
    const char* text;
  } cases[] = {
      {"garbage at the start", "garbage\xff\xff" + good, 0, "invalid descriptor set"},
      {"a good file, then a truncated entry",
       good + "\x0a\x10"
              "abc",
       good.size(), "invalid descriptor set"},
      {"a good file, then an entry that is not a file", good + "\x0a\x02\xff\xff" + other,
       good.size(), "invalid descriptor set"},
      {"a good file, then one that is no valid file", good + clashes + other,
       good.size() + clashes.size(), "invalid descriptor set: cannot add file clash.proto"},
      {"a field of the wrong kind of type in the second of two files", good + twice,
       good.size() + twice.size(), "twice.proto: twice.Twice.b: "},
      {"an earlier file imports the one that fails", imports + twice + other,
       imports.size() + twice.size(), "twice.proto: twice.Twice.b: "},
      {"a nameless file between good ones", good + unnamed + other, good.size() + unnamed.size(),
       "invalid descriptor set: a file without a name"},
  };
  for (const auto& c : cases) {
    SetBytes("bad", c.bytes);
    std::string got = Eval(R"(
      local ok, offset, err = pb.load(bad)
      return tostring(ok) .. ' ' .. tostring(offset) .. ' ' .. tostring(err))");
    // The prefix is compared first so that a wrong offset shows up clearly; the reason is then
    // searched for only after it, as a part of the message.
    std::string expected = "false " + std::to_string(c.offset) + " ";
    EXPECT_EQ(got.substr(0, expected.size()), expected) << c.what << ": " << got;
    EXPECT_NE(got.find(c.text, expected.size()), std::string::npos) << c.what << ": " << got;
    // A failed load is dropped as a whole: good.Good must be missing although its file was sound
    // and came first in most of these sets. Were it kept, the later rows would also no longer
    // start from the same state.
    Run(R"(
      assert(pb.encode('pbtest.common.Point', {x = 1}) == '\8\1')
      assert(pb.type('good.Good') == nil and pb.type('other.Other') == nil)
    )");
  }

  // The same two files load once nothing is wrong with the set, which rules out that the rows
  // above failed because of them. Success gives exactly two results, with no third value for an
  // error.
  SetBytes("sound", good + other);
  Run(R"(
    local results = {pb.load(sound)}
    assert(#results == 2 and results[1] == true and results[2] == #sound)
    assert(pb.encode('good.Good', {v = 1}) == '\8\1' and pb.type('other.Other'))
  )");

  // An import that no loaded file has does not stop the types it does not need.
  google::protobuf::FileDescriptorProto orphan = FileOf("orphan", "Orphan", {});
  orphan.add_dependency("missing.proto");
  SetBytes("orphan", EntryOf(orphan));
  Run("assert(pb.load(orphan)) assert(pb.type('orphan.Orphan'))");
}

// pb.loadfile answers as pb.load, and false, 0 and why for a file it cannot open or read.
TEST_F(PbLuaTest, LoadFileAnswersAsLoad) {
  testing_support::TempDir dir("pb_loadfile");
  const std::string good = EntryOf(FileOf("good", "Good", {{"v", 1, ""}}));
  // The stream is a temporary that is destroyed at the end of the statement, so the file is
  // written out and closed before pb.loadfile opens it.
  std::ofstream(dir / "good.pb", std::ios::binary) << good;
  std::ofstream(dir / "cut.pb", std::ios::binary) << good
                                                  << "\x0a\x10"
                                                     "abc";
  // The order matters: good.pb is last, so the types it loads are still there for the encode after
  // the loop. The offset for cut.pb is where its truncated entry begins, the same answer pb.load
  // gives for those bytes.
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {"/nonexistent/file.pb", "false 0 cannot open file '/nonexistent/file.pb'"},
      {dir.str(), "false 0 cannot read file '" + dir.str() + "'"},  // a folder opens but reads not
      {(dir / "cut.pb").string(),
       "false " + std::to_string(good.size()) + " invalid descriptor set"},
      {(dir / "good.pb").string(), "true " + std::to_string(good.size()) + " nil"},
  };
  for (const auto& c : cases) {
    // Handing the path over as a global avoids quoting it inside the Lua source.
    SetBytes("path", c.path);
    EXPECT_EQ(Eval(R"(
      local ok, offset, err = pb.loadfile(path)
      return tostring(ok) .. ' ' .. tostring(offset) .. ' ' .. tostring(err))"),
              c.expected);
  }
  Run("assert(pb.encode('good.Good', {v = 1}) == '\\8\\1')");
}

// The schema reports its failures as codes of its own with the texts pb.load passes on.
TEST(PbSchemaTest, LoadFailuresCarryTheirCodeAndKeepTheSchema) {
  google::protobuf::FileDescriptorSet good;
  pbtest::common::Point::descriptor()->file()->CopyTo(good.add_file());
  google::protobuf::FileDescriptorSet nameless;
  // Setting a package adds a file entry that has content but no name.
  nameless.add_file()->set_package("nameless");
  google::protobuf::FileDescriptorSet clash;  // a type whose name is no identifier
  *clash.add_file() = FileOf("clash", "not a name", {});
  google::protobuf::FileDescriptorSet twice;  // a field declared as an enum that names a message
  *twice.add_file() = FileOf("twice", "Twice", {{"a", 1, ""}, {"b", 2, ".twice.Twice"}});
  twice.mutable_file(0)->mutable_message_type(0)->mutable_field(1)->set_type(
      google::protobuf::FieldDescriptorProto::TYPE_ENUM);
  // The two codes separate the stages of a load: clash is turned down as an invalid set because of
  // its type name, while twice is a readable file whose field contradicts the type it refers to
  // and cannot be built.
  const struct {
    const char* what;
    std::string bytes;
    int code;
    const char* text;
  } cases[] = {
      {"garbage", "garbage\xff\xff", Schema::kInvalidSet, "invalid descriptor set"},
      {"nameless", nameless.SerializeAsString(), Schema::kInvalidSet,
       "invalid descriptor set: a file without a name"},
      {"clash", clash.SerializeAsString(), Schema::kInvalidSet, "clash.proto"},
      {"twice", twice.SerializeAsString(), Schema::kCannotBuild, "twice.proto"},
  };
  // One schema serves the whole loop, so damage done by a failed load would also show in the rows
  // after it. Point is looked up each time to prove that the earlier types are still there.
  Schema schema;
  ASSERT_TRUE(schema.Load(good.SerializeAsString()).ok());
  for (const auto& c : cases) {
    engine::Status status = schema.Load(c.bytes);
    EXPECT_EQ(status.code(), c.code) << c.what;
    EXPECT_NE(status.message().find(c.text), std::string::npos)
        << c.what << ": " << status.message();
    EXPECT_NE(schema.FindMessage("pbtest.common.Point"), nullptr) << c.what;
  }
}

TEST_F(PbLuaTest, ClearOneTypeOrAll) {
  // The path is pasted between single quotes in front of the raw string, so it must not contain a
  // quote or a backslash. Clearing Point alone leaves Scalars known, although that type has a
  // field of type Point; pb.clear() without a name then removes the rest, and loading the file
  // brings the types back.
  Run(std::string("descriptors = '") + PB_TESTDATA_DESCRIPTORS + "'\n" + R"(
    pb.clear('pbtest.common.Point')
    assert(pb.type('pbtest.common.Point') == nil)
    assert(not pcall(pb.encode, 'pbtest.common.Point', {}))
    assert(pb.type('pbtest.Scalars'))
    pb.clear()
    assert(pb.type('pbtest.Scalars') == nil)
    assert(pb.loadfile(descriptors))
    assert(pb.encode('pbtest.common.Point', {x = 1}) == '\8\1')
  )");
}

// New tables come out of each type's constructor and tables are read through each type's reader;
// both must behave like tables filled and read key by key.
TEST_F(PbLuaTest, DecodedTablesHoldOnlyPresentFieldsAndPlainReadsAreRaw) {
  pbtest::BenchMessage m;
  m.set_id(7);
  m.add_cards(1);
  m.set_seat(2);  // between two runs of the repeated field
  m.mutable_position()->set_x(3);
  std::string bytes = m.SerializeAsString();
  // 0x78 is field 15 with wire type 0, so cards arrives in two runs with other fields between
  // them. The decoder has to append to the array it began earlier instead of starting a new one.
  bytes += std::string("\x78\x02\x78\x03", 4);  // cards 2 and 3, after the other fields
  SetBytes("bytes", bytes);
  pbtest::Node first, second;
  first.set_choice_a(5);
  second.set_choice_b("b");
  SetBytes("oneof", first.SerializeAsString() + second.SerializeAsString());
  // Out of number order, one field twice (the last wins), the oneof members the other way round.
  const std::string reversed("\x30\x02\x08\x07\x08\x09", 6);
  // Confirms with libprotobuf that the last of two values for one field wins, which is the rule
  // the Lua asserts on r below rely on.
  pbtest::BenchMessage cpp;
  ASSERT_TRUE(cpp.ParseFromString(reversed));
  ASSERT_EQ(cpp.id(), 9);
  SetBytes("reversed", reversed);
  SetBytes("oneof2", second.SerializeAsString() + first.SerializeAsString());
  // Counting with pairs catches leftovers that a lookup by name would miss, such as a placeholder
  // for an absent field. A set oneof adds two keys, the member and the oneof's own name, hence 2
  // for the Node tables. The encoder must ignore metatables, or defaults supplied by
  // use_default_metatable would be written as if they had been set. The keyword names matter
  // because generated Lua source cannot use a word such as end as a bare key.
  Run(R"(
    local function keys(t)
      local n = 0
      for k, v in pairs(t) do assert(v ~= nil) n = n + 1 end
      return n
    end
    local t = assert(pb.decode('pbtest.BenchMessage', bytes))
    assert(keys(t) == 4 and t.id == 7 and t.seat == 2 and t.position.x == 3)
    assert(#t.cards == 3 and t.cards[1] == 1 and t.cards[2] == 2 and t.cards[3] == 3)
    assert(next(pb.decode('pbtest.BenchMessage', '')) == nil)
    -- Decoding into a given table keeps what it holds and gives the same fields.
    local into = pb.decode('pbtest.BenchMessage', bytes, {extra = true})
    assert(keys(into) == 5 and into.extra and #into.cards == 3 and into.position.x == 3)
    local n = assert(pb.decode('pbtest.Node', oneof))
    -- the oneof's name tells which member is set
    assert(n.choice_a == nil and n.choice_b == 'b' and n.choice == 'choice_b' and keys(n) == 2)
    local r = pb.decode('pbtest.BenchMessage', reversed)
    assert(r.id == 9 and r.seat == 2 and keys(r) == 2)
    local n2 = pb.decode('pbtest.Node', oneof2)
    assert(n2.choice_a == 5 and n2.choice_b == nil and n2.choice == 'choice_a' and keys(n2) == 2)
    -- A table with a metatable is read raw: inherited values are not fields.
    local inherits = setmetatable({id = 1}, {__index = {seat = 4, level = 5, chips = 6}})
    assert(pb.encode('pbtest.BenchMessage', inherits) == '\8\1')
    local guarded = setmetatable({}, {__index = function() error('read through __index') end})
    assert(pb.encode('pbtest.BenchMessage', guarded) == '')
    pb.option('use_default_metatable')
    local d = pb.decode('pbtest.Defaults', '')
    assert(pb.encode('pbtest.Defaults', d) == '')
    pb.option('auto_default_values')
    -- Keyword names are fields like any other.
    local w = {['end'] = 1, ['nil'] = 'x', ['function'] = true, ['local'] = {2, 3}, ['then'] = {y = 4}}
    local s = pb.encode('pbtest.LuaWords', w)
    assert(s == '\8\1\18\1x\24\1\32\2\32\3\42\2\16\4', s)
    local back = pb.decode('pbtest.LuaWords', s)
    assert(back['end'] == 1 and back['nil'] == 'x' and back['function'] == true)
    assert(back['local'][2] == 3 and back['then'].y == 4 and keys(back) == 5)
  )");
}

// Type and enum value names are remembered by string; a schema change must drop what was learnt.
TEST_F(PbLuaTest, NameLookupsFollowSchemaChanges) {
  google::protobuf::FileDescriptorProto recolored;
  pbtest::common::Point::descriptor()->file()->CopyTo(&recolored);
  // The file keeps its name and its types, so loading it replaces the earlier definition; nothing
  // but the number of BLUE differs.
  recolored.mutable_enum_type(0)->mutable_value(2)->set_number(9);  // BLUE = 9
  google::protobuf::FileDescriptorSet set;
  *set.add_file() = recolored;
  SetBytes("recolored", set.SerializeAsString());
  // The first two asserts must run before the load: they make the lookups remember BLUE as 3 in
  // both directions, so an outdated entry would show afterwards. After the load, 3 has no name any
  // more and decodes as a plain number. The same holds for Scalars, which has been used by name
  // before it is cleared.
  Run(R"(
    assert(pb.encode('pbtest.Scalars', {f_enum = 'BLUE'}) == '\128\1\3')
    assert(pb.decode('pbtest.Scalars', '\128\1\3').f_enum == 'BLUE')
    assert(pb.load(recolored))
    assert(pb.encode('pbtest.Scalars', {f_enum = 'BLUE'}) == '\128\1\9')
    assert(pb.decode('pbtest.Scalars', '\128\1\9').f_enum == 'BLUE')
    assert(pb.decode('pbtest.Scalars', '\128\1\3').f_enum == 3)
    pb.clear('pbtest.Scalars')
    assert(not pcall(pb.encode, 'pbtest.Scalars', {}))
    assert(not pcall(pb.decode, 'pbtest.Scalars', ''))
  )");
}

// --- queries ------------------------------------------------------------------------------------

TEST_F(PbLuaTest, TypeQueries) {
  // pb.type gives the full name with a leading dot, the last part of the name, and the kind.
  // CountsEntry and PointsEntry are the entry types protoc creates for the map fields counts and
  // points, and they are reported as 'map', not 'message'.
  Run(R"(
    local name, base, kind = pb.type('pbtest.Scalars')
    assert(name == '.pbtest.Scalars' and base == 'Scalars' and kind == 'message')
    assert(select(3, pb.type('.pbtest.common.Color')) == 'enum')
    assert(select(3, pb.type('pbtest.Node.CountsEntry')) == 'map')
    assert(select(1, pb.type('pbtest.Scalars.FGroup')) == '.pbtest.Scalars.FGroup')
    assert(pb.type('pbtest.Missing') == nil)
    local seen = {}
    for n, b, k in pb.types() do seen[n] = k end
    assert(seen['.pbtest.Scalars'] == 'message' and seen['.pbtest.common.Color'] == 'enum')
    assert(seen['.pbtest3.Plain'] == 'message' and seen['.pbtest.Node.PointsEntry'] == 'map')
  )");
}

TEST_F(PbLuaTest, FieldQueries) {
  // The results are name, number, type, default as text and label, and for a member of a oneof
  // also its name and index. pack records the count with select, because a missing default leaves
  // a nil in the middle and # is unreliable on such a table. A field can be looked up by name or
  // number, and an unknown type or field gives nil, not an error.
  Run(R"(
    local function pack(...) return {n = select('#', ...), ...} end
    local f = pack(pb.field('pbtest.Defaults', 'd_int'))
    assert(f[1] == 'd_int' and f[2] == 2 and f[3] == 'int32' and f[4] == '777' and f[5] == 'optional')
    f = pack(pb.field('pbtest.Defaults', 'd_enum'))
    assert(f[3] == '.pbtest.common.Color' and f[4] == 'GREEN')
    assert(select(4, pb.field('pbtest.Defaults', 'd_str')) == 'foo')
    assert(select(4, pb.field('pbtest.Defaults', 'plain')) == nil)
    assert(select(5, pb.field('pbtest.Defaults', 'id')) == 'required')
    assert(select(5, pb.field('pbtest.Defaults', 'list')) == 'repeated')
    assert(select(5, pb.field('pbtest.Repeated', 'r_packed')) == 'packed')
    assert(select(5, pb.field('pbtest3.Plain', 'values')) == 'packed')
    f = pack(pb.field('pbtest.Node', 'choice_b'))
    assert(f.n == 7 and f[6] == 'choice' and f[7] == 1)
    assert(select(1, pb.field('pbtest.Node', 100000)) == 'big_number')
    assert(pb.field('pbtest.Node', 'nope') == nil and pb.field('pbtest.Nope', 'x') == nil)
    local names = {}
    for name, number, type in pb.fields('pbtest.common.Point') do names[#names + 1] = name .. number .. type end
    assert(table.concat(names, ',') == 'x1int32,y2int32')
    assert(pb.enum('pbtest.common.Color', 'BLUE') == 3 and pb.enum('pbtest.common.Color', 2) == 'GREEN')
    assert(pb.enum('pbtest.common.Color', 9) == nil and pb.enum('pbtest.common.Color', 'X') == nil)
  )");
}

TEST_F(PbLuaTest, DefaultsTableAndDecodeDefaultOptions) {
  // The steps build on each other, since each option stays in force for the next ones.
  // use_default_values copies defaults into the decoded table, while use_default_metatable makes
  // them visible through inheritance, which rawget tells apart. Passing a table to pb.defaults
  // installs it and returns a different one, and passing an explicit nil restores the declared
  // defaults, so nil is not the same as leaving the argument out. Changing the enum option must
  // also be reflected in a defaults table fetched before.
  Run(R"(
    local d = pb.defaults('pbtest.Defaults')
    assert(d.d_int == 777 and d.d_bool == true and d.d_str == 'foo' and d.d_float == 0.125)
    assert(d.d_enum == 'GREEN' and d.d_big == -2^53 and d.plain == 0)
    assert(d.plain_str == '' and d.list == nil and d.point == nil and d.id == 0)
    assert(pb.defaults('pbtest.Defaults') == d)

    -- proto2 under the automatic switch: absent fields stay nil; proto3: zero values appear
    local t = pb.decode('pbtest.Defaults', '\8\1')
    assert(t.id == 1 and t.d_int == nil)
    local p = pb.decode('pbtest3.Plain', '')
    assert(p.number == 0 and p.text == '' and p.kind == 'KIND_NONE' and p.flag == false)

    pb.option 'use_default_values'
    t = pb.decode('pbtest.Defaults', '\8\1')
    assert(t.id == 1 and t.d_int == 777 and rawget(t, 'd_str') == 'foo')

    pb.option 'use_default_metatable'
    t = pb.decode('pbtest.Defaults', '\16\5')
    assert(rawget(t, 'd_str') == nil and t.d_str == 'foo' and t.d_int == 5)

    pb.option 'no_default_values'
    p = pb.decode('pbtest3.Plain', '')
    assert(p.number == nil and p.values == nil)
    pb.option 'decode_default_array'
    pb.option 'decode_default_message'
    t = pb.decode('pbtest.Defaults', '')
    assert(type(t.list) == 'table' and #t.list == 0 and type(t.point) == 'table')
    pb.option 'no_decode_default_array'
    pb.option 'no_decode_default_message'

    pb.option 'enum_as_value'
    assert(pb.defaults('pbtest.Defaults').d_enum == 2)
    pb.option 'enum_as_name'

    local mine = {d_int = 1}
    assert(pb.defaults('pbtest.Defaults', mine) ~= mine)
    assert(pb.defaults('pbtest.Defaults') == mine)
    pb.defaults('pbtest.Defaults', nil)
    assert(pb.defaults('pbtest.Defaults').d_int == 777)
    assert(not pcall(pb.option, 'no_such_option'))
  )");
}

TEST_F(PbLuaTest, EncodeDefaultValuesOption) {
  // 8 0 is field 1 with the value zero. The first and last asserts are the same, so the option
  // must both take effect and be fully undone.
  Run(R"(
    assert(pb.encode('pbtest3.Plain', {number = 0}) == '')
    pb.option 'encode_default_values'
    assert(pb.encode('pbtest3.Plain', {number = 0}) == '\8\0')
    pb.option 'no_encode_default_values'
    assert(pb.encode('pbtest3.Plain', {number = 0}) == '')
  )");
}

TEST_F(PbLuaTest, AllModulesReachableWithRequire) {
  // A second require has to return the very table recorded in package.loaded, so that code using
  // different modules shares one copy of each.
  Run(R"(
    for _, name in ipairs { 'pb', 'pb.io', 'pb.conv', 'pb.buffer', 'pb.slice', 'pb.unsafe' } do
      assert(type(require(name)) == 'table', name)
      assert(package.loaded[name] == require(name), name)
    end
  )");
}

TEST(PbOpeners, CalledDirectlyRecordTheirModules) {
  // Uses a bare state instead of the fixture, so nothing but the openers themselves can have
  // registered the modules.
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  const lua_CFunction openers[] = {luaopen_pb,        luaopen_pb_io,    luaopen_pb_conv,
                                   luaopen_pb_buffer, luaopen_pb_slice, luaopen_pb_unsafe};
  for (lua_CFunction open : openers) {
    lua_pushcfunction(L, open);
    // The opener gets no module name and its result is thrown away, unlike a call through require.
    // The checks below can therefore pass only if the opener itself records its module where
    // require looks.
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0);
  }
  ASSERT_EQ(luaL_dostring(L,
                          "assert(require('pb.slice').new and require('pb').encode and "
                          "require('pb.unsafe').decode)"),
            0)
      << lua_tostring(L, -1);
  lua_close(L);
}

}  // namespace
}  // namespace bridge::pb
