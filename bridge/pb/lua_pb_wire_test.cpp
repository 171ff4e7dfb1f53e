// pb.buffer, pb.slice, pb.conv and pb.io.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bridge/pb/pb_test_fixture.h"

namespace bridge::pb {
namespace {

struct PackCase {
  const char* fmt;
  const char* args;  // Lua expressions
  const char* hex;   // what b:tohex() gives
  const char* back;  // Lua expression s:unpack(fmt) must equal (the first argument if empty)
};

const PackCase kPackCases[] = {
    {"v", "300", "AC 02", ""},
    {"v", "-1", "FF FF FF FF FF FF FF FF FF 01", ""},
    {"i", "-1", "FF FF FF FF FF FF FF FF FF 01", ""},
    {"u", "4294967295", "FF FF FF FF 0F", ""},
    {"j", "-1", "01", ""},
    {"J", "'#-9223372036854775808'", "FF FF FF FF FF FF FF FF FF 01", "-2^63"},
    {"I", "'#9007199254740993'", "81 80 80 80 80 80 80 10", "2^53"},
    {"U", "'#18446744073709551615'", "FF FF FF FF FF FF FF FF FF 01", "2^64"},
    {"d", "1", "01 00 00 00", ""},
    {"x", "4294967295", "FF FF FF FF", ""},
    {"y", "-2", "FE FF FF FF", ""},
    {"q", "-1", "FF FF FF FF FF FF FF FF", ""},
    {"X", "'#0xffffffffffffffff'", "FF FF FF FF FF FF FF FF", "2^64"},
    {"Y", "-3", "FD FF FF FF FF FF FF FF", ""},
    {"f", "0.5", "00 00 00 3F", ""},
    {"F", "-2", "00 00 00 00 00 00 00 C0", ""},
    {"b", "true", "01", ""},
    {"s", "'ab\\0'", "03 61 62 00", ""},
};

class PbPackTest : public PbLuaTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(PbPackTest, PackThenUnpack) {
  const PackCase& c = GetParam();
  std::string back = *c.back ? c.back : c.args;
  Run(std::string("local buffer, slice = require 'pb.buffer', require 'pb.slice'\n") +
      "local b = buffer.new():pack('" + c.fmt + "', " + c.args + ")\n" + "assert(b:tohex() == '" +
      c.hex + "', b:tohex())\n" + "local v = slice.new(b:result()):unpack('" + c.fmt + "')\n" +
      "assert(v == " + back + ", tostring(v))\n" +
      // The module-level forms and the callable modules give the same.
      "local bytes = b:result()\n" + "assert(pb.pack('" + c.fmt + "', " + c.args + ") == bytes)\n" +
      "assert(buffer():pack('" + c.fmt + "', " + c.args + "):result() == bytes)\n" +
      "assert(pb.unpack(bytes, '" + c.fmt + "') == " + back + ")\n" +
      "assert(slice(bytes):unpack('" + c.fmt + "') == " + back + ")\n" +
      "assert(pb.tohex(bytes) == '" + c.hex + "' and pb.fromhex('" + c.hex + "') == bytes)");
}

INSTANTIATE_TEST_SUITE_P(Formats, PbPackTest, ::testing::ValuesIn(kPackCases));

TEST_F(PbLuaTest, BufferNestingLengthsAndRanges) {
  Run(R"(
    local buffer = require 'pb.buffer'
    local b = buffer.new('x', 'y')
    assert(#b == 2 and b:result() == 'xy')
    b:reset():pack('v(vv)', 1, 2, 3)
    assert(b:tohex() == '01 02 02 03')
    b:reset():pack('((v))', 1)
    assert(b:tohex() == '02 01 01')
    b:reset('ab'):pack('vv', 5, 6):pack('#', 3)
    assert(b:tohex() == '61 62 02 05 06', b:tohex())
    assert(b:result(2, 3) == 'b\2' and b:result(-1) == '\6' and b:tohex(1, 1) == '61')
    b:reset():pack('c', 'raw')
    assert(b:result() == 'raw')
    local big = string.rep('z', 200)
    b:reset():pack('(c)', big)
    assert(#b == 202 and b:result(1, 2) == '\200\1')
    assert(not pcall(b.pack, b, '(v', 1) and not pcall(b.pack, b, 'v)', 1))
    assert(not pcall(b.pack, b, 'v', {}) and not pcall(b.pack, b, 'Q', 1))
    assert(tostring(b):find('pb.Buffer', 1, true))
    b:delete()
    assert(#b == 0)
  )");
}

TEST_F(PbLuaTest, SliceViewsAndCursor) {
  Run(R"(
    local buffer, slice = require 'pb.buffer', require 'pb.slice'
    local data = buffer.new():pack('v(vv)v', 8, 1, 2, 9):result()
    local s = slice.new(data)
    assert(#s == 5 and s:level() == 1)
    assert(s:unpack('v') == 8)
    s:enter()
    assert(s:level() == 2 and #s == 2)
    local a, b = s:unpack('vv')
    assert(a == 1 and b == 2 and #s == 0)
    local p, i, j = s:level(2)
    assert(p == 5 and i == 3 and j == 4, p .. i .. j)
    local _, level = s:leave()
    assert(level == 1 and s:unpack('v') == 9)
    -- '@' tells the position, '*' sets it, '+' moves it
    local v1, at, v2 = s:unpack('*v@+v', 1, 2)
    assert(v1 == 8 and at == 2 and v2 == 2, tostring(v2))
    s:enter(3, 4)
    assert(s:result() == '\1\2')
    s:leave()
    assert(s:result(1, 1) == '\8')
    -- reading past the end gives nil
    local t = slice.new('\1')
    local x, y = t:unpack('vv')
    assert(x == 1 and y == nil)
    assert(not pcall(t.enter, t))  -- no length-delimited value left
    local sub = slice.new('abcdef', 2, 4)
    assert(#sub == 3 and sub:unpack('c', 3) == 'bcd')
    sub:reset('\5')
    assert(sub:unpack('v') == 5)
    assert(tostring(sub):find('pb.Slice', 1, true))
  )");
}

TEST_F(PbLuaTest, ConvFunctions) {
  Run(R"(
    local conv = require 'pb.conv'
    assert(conv.encode_int32(4294967295) == -1 and conv.decode_int32(4294967295) == -1)
    assert(conv.encode_uint32(-1) == 4294967295 and conv.decode_uint32(-1) == 4294967295)
    assert(conv.encode_sint32(-1) == 1 and conv.encode_sint32(1) == 2)
    assert(conv.decode_sint32(3) == -2)
    assert(conv.encode_sint64('#-9223372036854775808') == '#18446744073709551615')
    assert(conv.decode_sint64('#18446744073709551615') == -2^63)  -- a value: a number
    assert(conv.encode_float(1) == 0x3f800000 and conv.decode_float(0x3f800000) == 1)
    assert(conv.encode_double(2) == '#4611686018427387904')
    assert(conv.decode_double('#4611686018427387904') == 2)
    assert(conv.decode_double(conv.encode_double(-0.1)) == -0.1)
  )");
}

TEST_F(PbLuaTest, IoDumpAndRead) {
  std::string path = ::testing::TempDir() + "pb_io_test.bin";
  Run("path = '" + path + "'" + R"(
    local io = require 'pb.io'
    assert(io.dump(path, 'a\0', 'b\255') == true)
    assert(io.read(path) == 'a\0b\255')
    local none, err = io.read(path .. '.missing')
    assert(none == nil and err:find('missing', 1, true))
    local bad, err2 = io.dump('/nonexistent/dir/x', 'y')
    assert(bad == nil and type(err2) == 'string')
    assert(io.write('') == true)
  )");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace bridge::pb
