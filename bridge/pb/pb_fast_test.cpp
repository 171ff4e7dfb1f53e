// The compiled fast paths of pb.encode / pb.decode against the general codec: each case runs
// both and must answer alike; the table also says whether the fast path takes the case itself
// (true) or must hand it to the general codec (false), so that the give-up rules are tested too.
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>

#include "bridge/pb/pb_codec_check.h"
#include "bridge/pb/pb_fast.h"
#include "bridge/pb/pb_test_fixture.h"

namespace bridge::pb {
namespace {

class PbFastTest : public PbLuaTest {
 protected:
  void SetUp() override {
    PbLuaTest::SetUp();
    InstallCodecCheck(L);
  }
};

struct DecodeCase {
  const char* what;
  const char* type;
  const char* bytes;  // a Lua string literal
  bool fast;
};

const DecodeCase kDecodeCases[] = {
    {"empty message", "pbtest.BenchMessage", "''", true},
    {"negative int32 in ten bytes", "pbtest.Scalars",
     R"('\8\255\255\255\255\255\255\255\255\255\1')", true},
    {"int32 from a five-byte varint's low bits", "pbtest.Scalars", R"('\8\128\128\128\128\31')",
     true},
    {"uint32 max", "pbtest.Scalars", R"('\24\255\255\255\255\15')", true},
    {"int64 of seven bytes", "pbtest.Scalars", R"('\16\128\128\128\128\128\128\64')", true},
    {"int64 beyond 2^53", "pbtest.Scalars", R"('\16\129\128\128\128\128\128\128\16')", false},
    {"sint32 and sint64 negative", "pbtest.Scalars", R"('\40\5\48\255\255\255\255\255\31')", true},
    {"bool of value 2", "pbtest.Scalars", R"('\104\2')", true},
    {"unknown enum number", "pbtest.Scalars", R"('\128\1\9')", true},
    {"fixed32, sfixed32, float, double", "pbtest.Scalars",
     R"('\61\1\0\0\128\77\254\255\255\255\93\0\0\192\63\97\0\0\0\0\0\0\248\63')", true},
    {"float NaN with a payload", "pbtest.Scalars", R"('\93\255\255\255\255')", false},
    {"double infinity", "pbtest.Scalars", R"('\97\0\0\0\0\0\0\240\127')", false},
    {"fixed64 below 2^53", "pbtest.Scalars", R"('\65\1\0\0\0\255\255\31\0')", true},
    {"fixed64 of 2^53", "pbtest.Scalars", R"('\65\0\0\0\0\0\0\32\0')", false},
    {"sfixed64 of -1", "pbtest.Scalars", R"('\81\255\255\255\255\255\255\255\255')", false},
    {"strings and bytes, 8-bit clean", "pbtest.Scalars", R"('\114\3a\0b\122\2\255\1')", true},
    {"nested message, empty and filled", "pbtest.Repeated", R"('\138\1\0\138\1\4\8\1\16\127')",
     true},
    {"fields out of order", "pbtest.Scalars", R"('\16\1\8\1')", false},
    {"a singular field twice", "pbtest.Scalars", R"('\8\1\8\2')", false},
    {"an unknown field", "pbtest.Scalars", R"('\8\1\248\6\1')", false},
    {"a group", "pbtest.Scalars", R"('\147\1\152\1\5\148\1')", false},
    {"string longer than the bytes", "pbtest.Scalars", R"('\114\5ab')", false},
    {"truncated varint", "pbtest.Scalars", R"('\8\128')", false},
    {"truncated double", "pbtest.Scalars", R"('\97\0\0\0')", false},
    {"nested message with trailing bytes", "pbtest.Scalars", R"('\138\1\3\8\1\255')", false},
    {"unpacked repeated run", "pbtest.Repeated",
     R"('\8\1\8\2\8\255\255\255\255\255\255\255\255\255\1')", true},
    {"unpacked run of eight", "pbtest.Repeated", R"(('\8\7'):rep(8))", true},
    {"unpacked run of nine", "pbtest.Repeated", R"(('\8\7'):rep(9))", false},
    {"packed field of eight", "pbtest.Repeated", R"('\146\1\8' .. ('\7'):rep(8))", true},
    {"packed field of nine", "pbtest.Repeated", R"('\146\1\9' .. ('\7'):rep(9))", false},
    {"nested message of a two-byte length", "pbtest.Envelope",
     R"('\10\203\1\10\200\1' .. ('x'):rep(200))", true},
    {"packed form of an unpacked field", "pbtest.Repeated", R"('\10\2\1\2')", false},
    {"packed field", "pbtest.Repeated", R"('\146\1\3\1\172\2')", true},
    {"empty packed field", "pbtest.Repeated", R"('\146\1\0')", true},
    {"packed field cut inside", "pbtest.Repeated", R"('\146\1\2\1\172')", false},
    {"unpacked elements of a packed field", "pbtest.Repeated", R"('\144\1\1')", false},
    {"repeated run split by another field", "pbtest.Repeated", R"('\8\1\16\1\8\2')", false},
    {"repeated strings and messages", "pbtest.Repeated", R"('\114\1a\114\0\138\1\2\8\1\138\1\0')",
     true},
    {"recursive type: plain field", "pbtest.Node", R"('\10\1a')", true},
    {"recursive type: the recursive field", "pbtest.Node", R"('\10\1a\18\3\10\1b')", false},
    {"oneof member", "pbtest.Node", R"('\48\1')", false},
    {"map entry", "pbtest.Node", R"('\34\5\10\1a\16\1')", false},
};

class PbFastDecodeTest : public PbFastTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(PbFastDecodeTest, AgreesWithGeneralCodec) {
  const DecodeCase& c = GetParam();
  Run(std::string("local data, name = ") + c.bytes + ", '" + c.type + R"('
    decode_both(name, data)
    local f = assert(fast_decoder(name), 'no fast decoder')
    fast_result = f(data, #data) ~= nil)");
  lua_getglobal(L, "fast_result");
  EXPECT_EQ(lua_toboolean(L, -1) != 0, c.fast) << c.what;
  lua_pop(L, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PbFastDecodeTest, ::testing::ValuesIn(kDecodeCases));

struct EncodeCase {
  const char* what;
  const char* type;
  const char* table;  // a Lua expression
  bool fast;
};

const EncodeCase kEncodeCases[] = {
    {"every scalar kind", "pbtest.Scalars",
     "{f_int32 = -5, f_int64 = -9007199254740992, f_uint32 = 4294967295, f_uint64 = 2^53, "
     "f_sint32 = -2147483648, f_sint64 = -4503599627370496, f_fixed32 = 4294967295, "
     "f_fixed64 = 2^52 + 3, f_sfixed32 = -7, f_sfixed64 = -2^40, f_float = 1.5, f_double = -0.0, "
     "f_bool = false, f_string = 'a\\0b', f_bytes = '\\255', f_enum = 'GREEN', "
     "f_message = {x = 1, y = -1}}",
     true},
    {"enum by number, negative", "pbtest.Scalars", "{f_enum = -3}", true},
    {"non-integral number in an integer field", "pbtest.Scalars", "{f_int32 = 1.5}", false},
    {"int32 out of range (wraps)", "pbtest.Scalars", "{f_int32 = 2^31}", false},
    {"integer field given as text", "pbtest.Scalars", "{f_int64 = '12'}", false},
    {"int64 beyond 2^53", "pbtest.Scalars", "{f_int64 = 2^60}", false},
    {"not a number", "pbtest.Scalars", "{f_int32 = 0/0}", false},
    {"string field given a number", "pbtest.Scalars", "{f_string = 12}", false},
    {"bool field given a number", "pbtest.Scalars", "{f_bool = 1}", false},
    {"unknown enum name", "pbtest.Scalars", "{f_enum = 'PURPLE'}", false},
    {"message field given a number", "pbtest.Scalars", "{f_message = 5}", false},
    {"a group", "pbtest.Scalars", "{fgroup = {g_a = 1}}", false},
    {"fields read raw", "pbtest.Scalars",
     "setmetatable({f_message = setmetatable({}, {__index = {x = 1}})}, {__index = {f_int32 = 1}})",
     true},
    {"string past the first buffer", "pbtest.Scalars", "{f_string = ('x'):rep(100000)}", true},
    {"packed and unpacked arrays at the longest", "pbtest.Repeated",
     "{r_packed = {1, -1, 300, 0, 5, 6, 7, -8}, r_int32 = {1, 2, 3, 4, 5, 6, 7, 8}}", true},
    {"longer arrays", "pbtest.Repeated",
     "(function() local t = {} for i = 1, 10000 do t[i] = i * 37 % 1000 - 500 end "
     "return {r_packed = t, r_int32 = {1, 2}} end)()",
     false},
    {"nested lengths of two and three bytes", "pbtest.Envelope",
     "{body = {text = ('x'):rep(200)}, items = {{text = ('y'):rep(20000)}, {}}}", true},
    {"string lengths of two and three bytes", "pbtest.Repeated",
     "{r_message = {{x = 1}, {x = 2}}, r_string = {('a'):rep(200), ('b'):rep(20000), ''}}", true},
    {"every repeated kind", "pbtest.Repeated",
     "{r_int64 = {-1, 2^53}, r_uint32 = {0}, r_uint64 = {5}, r_sint32 = {-1}, r_sint64 = {-2}, "
     "r_fixed32 = {1}, r_fixed64 = {2}, r_sfixed32 = {-3}, r_sfixed64 = {-4}, r_float = {0.5}, "
     "r_double = {-2.25}, r_bool = {true, false}, r_bytes = {'\\0'}, r_enum = {'RED', 3}}",
     true},
    {"empty arrays", "pbtest.Repeated", "{r_int32 = {}, r_packed = {}}", true},
    {"repeated element of the wrong type", "pbtest.Repeated", "{r_int32 = {1, 'x'}}", false},
    {"repeated field given a number", "pbtest.Repeated", "{r_int32 = 1}", false},
    {"recursive type: plain fields and a oneof", "pbtest.Node", "{name = 'n', choice_b = 'b'}",
     true},
    {"recursive type: the recursive field", "pbtest.Node", "{child = {}}", false},
    {"map", "pbtest.Node", "{counts = {a = 1}}", false},
    {"proto3 zeros are left out", "pbtest3.Plain",
     "{number = 0, text = '', kind = 'KIND_NONE', flag = false, values = {0}, present = 0}", true},
    {"proto3 zero double", "pbtest3.Plain", "{ratio = 0}", false},
};

class PbFastEncodeTest : public PbFastTest, public ::testing::WithParamInterface<EncodeCase> {};

TEST_P(PbFastEncodeTest, AgreesWithGeneralCodec) {
  const EncodeCase& c = GetParam();
  Run(std::string("local t, name = ") + c.table + ", '" + c.type + R"('
    encode_both(name, t)
    local f = assert(fast_encoder(name), 'no fast encoder')
    fast_result = f(t) ~= nil)");
  lua_getglobal(L, "fast_result");
  EXPECT_EQ(lua_toboolean(L, -1) != 0, c.fast) << c.what;
  lua_pop(L, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PbFastEncodeTest, ::testing::ValuesIn(kEncodeCases));

// The switches are baked into the compiled functions: each change must rebuild them, and
// switches the fast paths do not cover leave the general codec in charge.
TEST_F(PbFastTest, SwitchesRebuildTheFastPaths) {
  Run(R"(
    local data = pb.encode('pbtest.BenchMessage', {color = 'BLUE', account_id = 7000000001234})
    assert(decode_both('pbtest.BenchMessage', data).color == 'BLUE')
    pb.option('enum_as_value')
    assert(decode_both('pbtest.BenchMessage', data).color == 3)
    pb.option('enum_as_name')
    pb.option('int64_as_string')
    assert(decode_both('pbtest.BenchMessage', data).account_id == '#7000000001234')
    assert(fast_decoder('pbtest.BenchMessage') == false)
    pb.option('int64_as_number')
    assert(fast_decoder('pbtest.BenchMessage'))
    assert(select(2, encode_both('pbtest3.Plain', {number = 0})) == '')
    pb.option('encode_default_values')
    assert(select(2, encode_both('pbtest3.Plain', {number = 0})) == '\8\0')
    pb.option('no_encode_default_values')
    pb.option('use_default_values')
    assert(decode_both('pbtest.Defaults', '').d_int == 777)
    assert(fast_decoder('pbtest.Defaults') == false)
  )");
}

TEST_F(PbFastTest, NoFastPathsWithoutTheJit) {
  Run(R"(
    jit.off()
    local data = pb.encode('pbtest.BenchMessage', {id = 1})
    assert(decode_both('pbtest.BenchMessage', data).id == 1)
    assert(fast_decoder('pbtest.BenchMessage') == false)
    assert(fast_encoder('pbtest.BenchMessage') == false)
    jit.on()
    assert(fast_decoder('pbtest.BenchMessage'))
  )");
}

// A type is served by the general codec for its first calls, then by its compiled function; a
// schema or switch change starts over.
TEST_F(PbFastTest, FastPathStages) {
  auto stage = [&] { return std::string(FastCodecStageName(L, "pbtest.Scalars", false)); };
  Run("data = pb.encode('pbtest.Scalars', {f_int32 = 1}) function decode(n) for _ = 1, n do "
      "assert(pb.decode('pbtest.Scalars', data).f_int32 == 1) end end");
  Run("decode(" + std::to_string(kFastWarmCalls - 1) + ")");
  EXPECT_EQ(stage(), "warming");
  Run("decode(1)");
  EXPECT_EQ(stage(), "running");
  Run("pb.option('enum_as_name')");
  EXPECT_EQ(stage(), "warming");
  Run("jit.off() decode(" + std::to_string(kFastWarmCalls) + ") jit.on()");
  EXPECT_EQ(stage(), "none");  // the JIT was off when the type got warm
  Run("pb.option('enum_as_name') decode(" + std::to_string(kFastWarmCalls) + ")");
  EXPECT_EQ(stage(), "running");
}

// Fast paths are handed out to the first types that get warm, up to the limit; the others stay
// with the general codec until a change starts over.
TEST_F(PbFastTest, OnlyTheFirstWarmTypesGetFastPaths) {
  google::protobuf::FileDescriptorSet set;
  google::protobuf::FileDescriptorProto* file = set.add_file();
  file->set_name("many.proto");
  file->set_package("many");
  const int count = static_cast<int>(kMaxFastTypes) + 2;
  for (int i = 1; i <= count; ++i) {
    google::protobuf::DescriptorProto* m = file->add_message_type();
    m->set_name("M" + std::to_string(i));
    google::protobuf::FieldDescriptorProto* f = m->add_field();
    f->set_name("v");
    f->set_number(1);
    f->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
    f->set_type(google::protobuf::FieldDescriptorProto::TYPE_INT32);
  }
  SetBytes("many", set.SerializeAsString());
  Run("assert(pb.load(many)) function warm(i) for _ = 1, " + std::to_string(kFastWarmCalls) +
      " do assert(pb.decode('many.M' .. i, '\\8\\7').v == 7) end end");
  auto stage = [&](int i) {
    return std::string(FastCodecStageName(L, "many.M" + std::to_string(i), false));
  };
  for (int i = 1; i <= count; ++i) Run("warm(" + std::to_string(i) + ")");
  EXPECT_EQ(stage(1), "running");
  EXPECT_EQ(stage(count - 2), "running");
  EXPECT_EQ(stage(count - 1), "none");
  EXPECT_EQ(stage(count), "none");
  Run("pb.option('enum_as_name') warm(" + std::to_string(count) + ")");
  EXPECT_EQ(stage(count), "running");
}

// Compiled code may hold only a pointer into the bytes being decoded: a collection in the middle
// of a decode must not free a string that nothing else references.
TEST_F(PbFastTest, DecodedBytesSurviveCollectionsDuringTheDecode) {
  Run(R"(
    collectgarbage('setpause', 1)
    collectgarbage('setstepmul', 1000)
    local head = pb.encode('pbtest.BenchMessage', {id = 7, nick_name = ('n'):rep(40)})
    for i = 1, 3000 do
      local t = pb.decode('pbtest.BenchMessage', head .. pb.encode('pbtest.BenchMessage',
          {signature = 'sig' .. i, cards = {i, i + 1}}))
      assert(t.id == 7 and t.signature == 'sig' .. i and t.cards[2] == i + 1, i)
      assert(t.nick_name == ('n'):rep(40))
    end
    collectgarbage('setpause', 200)
    collectgarbage('setstepmul', 200)
  )");
}

// A finalizer run by a collection step inside an encode may encode the same type: it must not
// write into the buffer the outer call is filling.
TEST_F(PbFastTest, EncodeFromAFinalizerInsideAnEncode) {
  Run(R"(
    local nested, armed = 0, true
    local function arm()
      local u = newproxy(true)
      getmetatable(u).__gc = function()
        if not armed then return end
        nested = nested + 1
        assert(pb.encode('pbtest.Scalars', {f_int32 = 2}) == '\8\2')
        arm()
      end
    end
    arm()
    collectgarbage('setpause', 1)
    for i = 1, 60 do
      local text = ('x'):rep(1100000 + i)
      local s = pb.encode('pbtest.Scalars', {f_int32 = 1, f_string = text})
      assert(s == '\8\1' .. general_encode('pbtest.Scalars', {f_string = text}), i)
    end
    collectgarbage('setpause', 200)
    armed = false
    assert(nested > 0)
  )");
}

// A finalizer run by a collection step inside a call may load every type again: the call ends
// over the types it began with (a fast path that gives up hands them to the general codec), and
// the next call runs over the new ones. Each codec, with the fast paths on and off, and the
// type queries.
TEST_F(PbFastTest, FinalizersReloadingTypesInsideCalls) {
  Run(std::string("descriptors = '") + PB_TESTDATA_DESCRIPTORS + "'");
  Run(R"(
    local value = {id = 7, nick_name = ('n'):rep(40), position = {x = 1, y = 2}, cards = {3, 4},
                   color = 'BLUE', signature = 'sig'}
    local bytes = pb.encode('pbtest.BenchMessage', value)
    local unknown = bytes .. '\144\3\1'  -- field 50: the fast decoder gives up on it
    local inside, fired = false, 0
    local function arm()
      local u = newproxy(true)
      getmetatable(u).__gc = function()
        if not inside then return arm() end
        fired = fired + 1
        pb.clear()
        assert(pb.loadfile(descriptors))
        if fired < 8 then arm() end
      end
    end
    collectgarbage('setpause', 1)
    for _, codec in ipairs {{pb.decode, pb.encode}, {general_decode, general_encode}} do
      fired = 0
      arm()
      for i = 1, 100000 do
        inside = true
        local t = codec[1]('pbtest.BenchMessage', i % 2 == 0 and bytes or unknown)
        local s = codec[2]('pbtest.BenchMessage', value)
        inside = false
        assert(same(t, value), i)
        assert(s == bytes, i)
        if fired == 8 then break end
      end
      assert(fired == 8, fired)
    end
    -- the type queries push names from the descriptors
    fired = 0
    arm()
    for i = 1, 100000 do
      inside = true
      local n = 0
      for name, number in pb.fields('pbtest.BenchMessage') do n = n + number end
      local full, base, kind = pb.type('pbtest.BenchMessage')
      inside = false
      assert(n == 210 and full == '.pbtest.BenchMessage' and kind == 'message', i)
      if fired == 8 then break end
    end
    assert(fired == 8, fired)
    collectgarbage('setpause', 200)
  )");
}

// A finalizer run inside a call may make a fresh state current and collect the one the call
// runs over: the call ends over it (then it is freed), the next call runs over the fresh one.
// The encodes write a map in key order, which makes a table in the middle of the call.
TEST_F(PbFastTest, FinalizersSwitchingStatesInsideCalls) {
  Run(std::string("descriptors = '") + PB_TESTDATA_DESCRIPTORS + "'");
  Run(R"(
    local value = {id = 7, nick_name = ('n'):rep(40), position = {x = 1, y = 2}, signature = 's'}
    local bytes = pb.encode('pbtest.BenchMessage', value)
    local unknown = bytes .. '\144\3\1'  -- field 50: the fast decoder gives up on it
    local node = {name = 'n', counts = {a = 1, b = 2, c = 3}}
    local function node_bytes()
      pb.option('encode_order')
      return pb.encode('pbtest.Node', node)
    end
    local ordered = node_bytes()
    for _, case in ipairs {
      {pb.decode, 'pbtest.BenchMessage', bytes, value},
      {pb.decode, 'pbtest.BenchMessage', unknown, value},
      {general_decode, 'pbtest.BenchMessage', unknown, value},
      {pb.encode, 'pbtest.Node', node, ordered},
      {general_encode, 'pbtest.Node', node, ordered},
    } do
      pb.option('encode_order')
      local inside, fired = false, false
      local function arm()
        local u = newproxy(true)
        getmetatable(u).__gc = function()
          if not inside then return arm() end
          fired = true
          pb.state(nil)
          collectgarbage()
        end
      end
      arm()
      collectgarbage('setpause', 1)
      for i = 1, 100000 do
        inside = true
        local r = case[1](case[2], case[3])
        inside = false
        assert(same(r, case[4]), i)
        if fired then break end
      end
      collectgarbage('setpause', 200)
      assert(fired and pb.type(case[2]) == nil)
      assert(pb.loadfile(descriptors))
    end
  )");
}

// Finalizers run in any order while a Lua state closes: one that calls pb after pb's own state
// is gone gets an error, not freed memory.
TEST(PbCloseTest, FinalizersCallingPbWhileTheStateCloses) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_pushcfunction(L, luaopen_pb);
  lua_setglobal(L, "open_pb");
  const char* chunk = R"(
    for i = 1, 20 do
      local u = newproxy(true)
      getmetatable(u).__gc = function()
        pcall(pb.decode, 'pbtest.Scalars', '\8\1')
        pcall(pb.encode, 'pbtest.Scalars', {f_int32 = 1})
      end
      _G['keep' .. i] = u
      if i == 10 then
        pb = open_pb()
        assert(pb.loadfile(')" PB_TESTDATA_DESCRIPTORS R"('))
      end
    end
  )";
  ASSERT_EQ(luaL_dostring(L, chunk), 0) << lua_tostring(L, -1);
  lua_close(L);
}

}  // namespace
}  // namespace bridge::pb
