// The pb module's type states, hooks, format helpers, loading rules and the pb.unsafe module.
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bridge/pb/pb_codec_check.h"
#include "bridge/pb/pb_state.h"
#include "bridge/pb/pb_test_fixture.h"
#include "pb_test.pb.h"

namespace bridge::pb {
namespace {

std::string SetOf(std::initializer_list<google::protobuf::FileDescriptorProto> files) {
  google::protobuf::FileDescriptorSet set;
  for (const auto& f : files) *set.add_file() = f;
  return set.SerializeAsString();
}

google::protobuf::FileDescriptorProto ProtoOf(const google::protobuf::FileDescriptor* file) {
  google::protobuf::FileDescriptorProto proto;
  file->CopyTo(&proto);
  return proto;
}

class PbApiTest : public PbLuaTest {
 protected:
  void SetUp() override {
    PbLuaTest::SetUp();
    InstallCodecCheck(L);
    SetBytes("common", SetOf({ProtoOf(pbtest::common::Point::descriptor()->file())}));
    Run(std::string("descriptors = '") + PB_TESTDATA_DESCRIPTORS + "'");
  }
};

// Each state has its own types and switches; a state switched away from stays usable, and one
// left current only by the registry survives a hook that switches away and collects.
TEST_F(PbApiTest, StatesHoldTypesAndSwitches) {
  Run(R"(
    local first = pb.state()
    assert(tostring(first):find('pb.State', 1, true))
    pb.option('enum_as_value')
    local old = pb.state(nil)
    assert(old == first and pb.state() ~= first)
    assert(pb.type('pbtest.Scalars') == nil)
    assert(pb.load(common))
    assert(pb.decode('pbtest.common.Point', '\8\1').x == 1)
    local second = pb.state(first)
    assert(pb.type('pbtest.Scalars') and pb.decode('pbtest.Scalars', '\128\1\2').f_enum == 2)
    assert(pb.state(second) == first)
    assert(pb.type('pbtest.Scalars') == nil)
    local ok, err = pcall(pb.state, {})
    assert(not ok and err:find('pb.State', 1, true), err)
    pb.state(first)

    local function kept_alive_by_the_call()
      pb.state(nil)
      assert(pb.load(common))
      pb.option('enable_hooks')
      pb.hook('pbtest.common.Point', function(t)
        pb.state(first)
        collectgarbage()
        collectgarbage()
        t.hooked = true
        return t
      end)
      local t = pb.decode('pbtest.common.Point', '\8\5')
      assert(t.hooked and t.x == 5)
    end
    kept_alive_by_the_call()
    collectgarbage()
    assert(pb.state() == first and pb.type('pbtest.Scalars'))
  )");
}

// Sets that repeat a name or a number, or hold what only a compiler checks (an enum without
// values, an empty oneof, a reserved number in use, proto3 fields whose JSON names clash): each
// loads, the later of two declarations of one name or number is the one that holds, and the
// other types of the set stay usable.
TEST_F(PbApiTest, LoadsSetsWithRepeatedNamesAndCompilerOnlyRules) {
  using FDP = google::protobuf::FieldDescriptorProto;
  using google::protobuf::DescriptorProto;
  using google::protobuf::FileDescriptorProto;
  auto field = [](DescriptorProto* m, const char* name, int number, FDP::Type t) {
    FDP* f = m->add_field();
    f->set_name(name);
    f->set_number(number);
    f->set_type(t);
    f->set_label(FDP::LABEL_OPTIONAL);
    return f;
  };
  auto file = [](const char* name, const char* syntax = "proto2") {
    FileDescriptorProto f;
    f.set_name(name);
    f.set_package("r");
    f.set_syntax(syntax);
    return f;
  };
  auto message = [](FileDescriptorProto* f, const char* name) {
    DescriptorProto* m = f->add_message_type();
    m->set_name(name);
    return m;
  };
  auto value = [](google::protobuf::EnumDescriptorProto* e, const char* name, int number) {
    auto* v = e->add_value();
    v->set_name(name);
    v->set_number(number);
  };
  struct Case {
    const char* name;
    std::vector<FileDescriptorProto> files;  // loaded one after the other
    const char* check;                       // Lua, run after the loads
  };
  std::vector<Case> cases;
  {
    FileDescriptorProto f = file("numbers.proto");
    DescriptorProto* m = message(&f, "M");
    field(m, "a", 1, FDP::TYPE_INT32);
    field(m, "b", 1, FDP::TYPE_INT32);
    field(m, "s", 2, FDP::TYPE_STRING);
    field(m, "s", 3, FDP::TYPE_INT32);
    cases.push_back({"a number and a name used twice", {f}, R"(
      assert(pb.field('r.M', 'a') == nil and pb.field('r.M', 'b') == 'b')
      assert(select(2, pb.field('r.M', 's')) == 3)
      local ok, s = encode_both('r.M', {b = 5, s = 7})
      assert(ok and pb.tohex(s) == '08 05 18 07', pb.tohex(s))
      assert(same(decode_both('r.M', s), {b = 5, s = 7}))
    )"});
  }
  {
    FileDescriptorProto f = file("nested.proto");
    DescriptorProto* m = message(&f, "M");
    field(m, "n", 1, FDP::TYPE_MESSAGE)->set_type_name(".r.M.N");
    DescriptorProto* first = m->add_nested_type();
    first->set_name("N");
    field(first, "x", 1, FDP::TYPE_INT32);
    DescriptorProto* again = m->add_nested_type();
    again->set_name("N");
    field(again, "y", 2, FDP::TYPE_INT32);
    DescriptorProto* top = message(&f, "M");
    field(top, "n", 1, FDP::TYPE_MESSAGE)->set_type_name(".r.M.N");
    field(top, "z", 2, FDP::TYPE_BOOL);
    DescriptorProto* nested = top->add_nested_type();
    nested->set_name("N");
    field(nested, "y", 2, FDP::TYPE_INT32);
    cases.push_back({"a type declared twice in one file", {f}, R"(
      assert(pb.field('r.M', 'z') and pb.field('r.M.N', 'x') == nil)
      local ok, s = encode_both('r.M', {n = {y = 4}, z = true})
      assert(ok and pb.tohex(s) == '0A 02 10 04 10 01', pb.tohex(s))
    )"});
  }
  {
    FileDescriptorProto first = file("first.proto");
    field(message(&first, "X"), "a", 1, FDP::TYPE_INT32);
    field(message(&first, "Keep"), "x", 1, FDP::TYPE_MESSAGE)->set_type_name(".r.X");
    FileDescriptorProto second = file("second.proto");
    field(message(&second, "X"), "s", 1, FDP::TYPE_STRING);
    cases.push_back({"a type declared again by another file", {first, second}, R"(
      assert(pb.field('r.X', 'a') == nil and pb.field('r.X', 's'))
      local ok, s = encode_both('r.Keep', {x = {s = 'hi'}})
      assert(ok and pb.tohex(s) == '0A 04 0A 02 68 69', pb.tohex(s))
      assert(decode_both('r.Keep', s).x.s == 'hi')
    )"});
  }
  {
    FileDescriptorProto f = file("enums.proto");
    auto* alias = f.add_enum_type();
    alias->set_name("Alias");
    value(alias, "ONE", 1);
    value(alias, "UNO", 1);
    value(alias, "TWO", 2);
    value(alias, "TWO", 3);
    f.add_enum_type()->set_name("Empty");
    DescriptorProto* m = message(&f, "M");
    field(m, "a", 1, FDP::TYPE_ENUM)->set_type_name(".r.Alias");
    field(m, "e", 2, FDP::TYPE_ENUM)->set_type_name(".r.Empty");
    cases.push_back({"enum aliases, a value name used twice, an enum without values", {f}, R"(
      assert(pb.enum('r.Alias', 'UNO') == 1 and pb.enum('r.Alias', 'TWO') == 3)
      assert(pb.enum('r.Alias', 1) == 'ONE' and pb.type('r.Empty') == nil)
      local ok, s = encode_both('r.M', {a = 'UNO', e = 9})
      assert(ok and pb.tohex(s) == '08 01 10 09', pb.tohex(s))
      local t = decode_both('r.M', s)
      assert(t.e == 9 and t.a == 'ONE', tostring(t.a))
    )"});
  }
  {
    FileDescriptorProto f = file("rules.proto", "proto3");
    DescriptorProto* m = message(&f, "M");
    field(m, "foo_bar", 1, FDP::TYPE_INT32);
    field(m, "fooBar", 2, FDP::TYPE_INT32);
    field(m, "kept", 5, FDP::TYPE_INT32);
    m->add_oneof_decl()->set_name("nothing");
    auto* reserved = m->add_reserved_range();
    reserved->set_start(5);
    reserved->set_end(6);
    m->add_reserved_name("kept");
    cases.push_back({"clashing JSON names, an empty oneof, reserved numbers in use", {f}, R"(
      local ok, s = encode_both('r.M', {foo_bar = 1, fooBar = 2, kept = 3})
      assert(ok and pb.tohex(s) == '08 01 10 02 28 03', pb.tohex(s))
      assert(same(decode_both('r.M', s), {foo_bar = 1, fooBar = 2, kept = 3}))
    )"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run("pb.state(nil)");
    for (size_t i = 0; i < c.files.size(); ++i) {
      SetBytes("set", SetOf({c.files[i]}));
      Run("local ok, at = pb.load(set) assert(ok, 'file " + std::to_string(i) + " refused')");
    }
    Run(c.check);
  }
}

// A state object answers the module's functions by name, as pb's own table does.
TEST_F(PbApiTest, StateObjectsIndexTheModuleFunctions) {
  Run(R"(
    local s = pb.state()
    for name, fn in pairs(pb) do
      assert(s[name] == fn, name)
    end
    assert(s.type('pbtest.Scalars') and s.decode('pbtest.common.Point', '\8\3').x == 3)
    local old = s.state(nil)
    assert(old == s and old.type('pbtest.Scalars') == nil)
    old.state(old)
    assert(pb.type('pbtest.Scalars') and s.nothing == nil and pb.setdefault == nil)
    pb.state(nil)
    local fresh = pb.state()
    assert(s:setdefault() == fresh and pb.state() == s and pb.type('pbtest.Scalars'))
    assert(not pcall(s.setdefault, {}))
  )");
}

struct HookCase {
  const char* what;
  const char* setup;  // Lua statements
  const char* check;  // a Lua condition
};

const HookCase kHookCases[] = {
    {"decode_hook_result_replaces_the_table",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function(t) return {sum = t.x + "
     "t.y} "
     "end)",
     "pb.decode('pbtest.Scalars', pb.encode('pbtest.Scalars', {f_message = {x = 1, y = 2}}))"
     ".f_message.sum == 3"},
    {"decode_hook_nil_keeps_the_table",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function(t) t.seen = true end)",
     "pb.decode('pbtest.common.Point', '\\8\\1').seen == true"},
    {"decode_hook_into_a_given_table",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function(t) t.seen = true end)",
     "pb.decode('pbtest.common.Point', '\\8\\1', {}).seen == true"},
    {"decode_hooks_off_by_default",
     "pb.hook('pbtest.common.Point', function(t) error('called') end)",
     "pb.decode('pbtest.common.Point', '\\8\\1').x == 1"},
    {"decode_hooks_switched_off_again",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function() error('called') end) "
     "pb.option('disable_hooks')",
     "pb.decode('pbtest.common.Point', '\\8\\1').x == 1"},
    {"hook_cleared_with_nil",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function() error('called') end) "
     "pb.hook('pbtest.common.Point', nil)",
     "pb.decode('pbtest.common.Point', '\\8\\1').x == 1"},
    {"decode_hook_on_map_values",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function(t) t.seen = true end)",
     "pb.decode('pbtest.Node', pb.encode('pbtest.Node', {points = {[3] = {x = "
     "1}}})).points[3].seen"},
    {"encode_hook_gives_the_table_to_write",
     "pb.option('enable_enchooks') pb.encode_hook('pbtest.common.Point', function(t) return {x = "
     "t.x * 2} end)",
     "pb.encode('pbtest.Scalars', {f_message = {x = 2}}) == '\\138\\1\\2\\8\\4'"},
    {"encode_hooks_off_by_default",
     "pb.encode_hook('pbtest.common.Point', function() error('called') end)",
     "pb.encode('pbtest.common.Point', {x = 1}) == '\\8\\1'"},
    {"hook_reads_back_the_function", "f = function() end pb.hook('pbtest.common.Point', f)",
     "pb.hook('pbtest.common.Point') == f and pb.hook('pbtest.common.Point', nil) == f and "
     "pb.hook('pbtest.common.Point') == nil and pb.hook('pbtest.common.Point', f) == nil"},
    {"clear_forgets_hooks",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function() error('called') end) "
     "pb.clear() assert(pb.load(common))",
     "pb.decode('pbtest.common.Point', '\\8\\1').x == 1"},
};

class PbHookTest : public PbApiTest, public ::testing::WithParamInterface<HookCase> {};

// Calls enough to warm the fast paths: hooks in force must still run every time.
TEST_P(PbHookTest, HooksRunAsTheSwitchesSay) {
  const HookCase& c = GetParam();
  Run(c.setup);
  Run(std::string("for i = 1, 40 do assert(") + c.check + ", i) end");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbHookTest, ::testing::ValuesIn(kHookCases),
                         [](const auto& info) { return std::string(info.param.what); });

// The types a call began with, while hooks load, clear or switch states under it: the call ends
// over them, the next call sees the change, and the replaced types are freed once no call runs
// (also when an error unwinds through the call).
struct RetireCase {
  const char* what;
  const char* hooks;  // Lua statements run before the call
  const char* call;   // Lua statements setting `r`
  const char* check;  // a Lua condition, after the call
};

const RetireCase kRetireCases[] = {
    {"decode_hook_clears_every_type",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function() pb.clear() "
     "assert(retired() > 0) end)",
     "r = pb.decode('pbtest.Scalars', bytes)",
     "same(r, value) and pb.type('pbtest.Scalars') == nil and "
     "not pcall(pb.decode, 'pbtest.Scalars', bytes)"},
    {"decode_hook_loads_another_set",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function() "
     "assert(pb.load(common_z)) end)",
     "r = pb.decode('pbtest.Scalars', bytes)",
     "same(r, value) and pb.decode('pbtest.common.Point', '\\24\\9').z == 9 and "
     "same(pb.decode('pbtest.Scalars', bytes), value)"},
    {"encode_hook_loads_another_set",
     "pb.option('enable_enchooks') pb.encode_hook('pbtest.common.Point', function() "
     "assert(pb.load(common_z)) assert(retired() > 0) end)",
     "r = pb.encode('pbtest.Scalars', value)",
     "r == bytes and pb.encode('pbtest.common.Point', {z = 9}) == '\\24\\9'"},
    {"encode_hook_clears_every_type",
     "pb.option('enable_enchooks') pb.encode_hook('pbtest.common.Point', function() pb.clear() "
     "end)",
     "r = pb.encode('pbtest.Scalars', value)",
     "r == bytes and not pcall(pb.encode, 'pbtest.Scalars', value)"},
    {"decode_hook_raises_after_a_clear",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function() pb.clear() "
     "error('boom') end)",
     "r = {pcall(pb.decode, 'pbtest.Scalars', bytes)}",
     "r[1] == false and r[2]:find('boom') and pb.type('pbtest.Scalars') == nil"},
    {"encode_hook_raises_after_a_load",
     "pb.option('enable_enchooks') pb.encode_hook('pbtest.common.Point', function() "
     "assert(pb.load(common_z)) error('boom') end)",
     "r = {pcall(pb.encode, 'pbtest.Scalars', value)}",
     "r[1] == false and r[2]:find('boom') and pb.decode('pbtest.common.Point', '\\24\\9').z == 9"},
    {"nested_decode_in_a_hook_after_a_clear",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function(t) pb.clear() "
     "assert(pb.load(common_z)) t.inner = pb.decode('pbtest.common.Point', '\\24\\9').z end)",
     "r = pb.decode('pbtest.Scalars', bytes)",
     "r.f_message.inner == 9 and (function() r.f_message.inner = nil return same(r, value) end)()"
     " and pb.type('pbtest.Scalars') == nil"},
    {"nested_encode_in_a_hook_after_a_load",
     "pb.option('enable_enchooks') pb.encode_hook('pbtest.common.Point', function() "
     "pb.encode_hook('pbtest.common.Point', nil) assert(pb.load(common_z)) "
     "assert(pb.encode('pbtest.common.Point', {z = 9}) == '\\24\\9') end)",
     "r = pb.encode('pbtest.Scalars', value)", "r == bytes"},
    {"pack_with_an_encode_hook_clearing",
     "pb.option('enable_enchooks') pb.encode_hook('pbtest.common.Point', function() pb.clear() "
     "end)",
     "r = pb.pack('pbtest.Scalars', packing())",
     "r == packed and pb.type('pbtest.Scalars') == nil"},
    {"unpack_with_a_decode_hook_clearing",
     "pb.option('enable_hooks') pb.hook('pbtest.common.Point', function() pb.clear() end)",
     "r = {pb.unpack('pbtest.Scalars', bytes)}",
     "r[1] == 1 and r[14] == 's' and r[17].y == 2 and r[18].g_a == 4 and "
     "pb.type('pbtest.Scalars') == nil"},
    {"encode_hook_switches_states_and_collects",
     "pb.option('enable_enchooks') pb.encode_hook('pbtest.common.Point', function() pb.state(nil) "
     "collectgarbage() collectgarbage() end)",
     "r = pb.encode('pbtest.Scalars', value)", "r == bytes and pb.type('pbtest.Scalars') == nil"},
};

class PbRetireTest : public PbApiTest, public ::testing::WithParamInterface<RetireCase> {
 protected:
  static int Retired(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(GetState(L)->schema.RetiredVersions()));
    return 1;
  }
};

TEST_P(PbRetireTest, CallsFinishOverTheTypesTheyBeganWith) {
  const RetireCase& c = GetParam();
  // Point as loaded again with a third field.
  google::protobuf::FileDescriptorProto withZ =
      ProtoOf(pbtest::common::Point::descriptor()->file());
  for (auto& m : *withZ.mutable_message_type()) {
    if (m.name() != "Point") continue;
    auto* z = m.add_field();
    z->CopyFrom(m.field(0));
    z->set_name("z");
    z->set_number(3);
    z->set_json_name("z");
  }
  SetBytes("common_z", SetOf({withZ}));
  lua_register(L, "retired", Retired);
  // fgroup comes after the hooked field: its plan is first made once the hook has run.
  Run(R"(
    value = {f_int32 = 1, f_string = 's', f_enum = 'GREEN', f_double = 2.5,
             f_message = {x = 1, y = 2}, fgroup = {g_a = 4}}
    bytes = pb.encode('pbtest.Scalars', value)
    function packing()
      return 1, nil, nil, nil, nil, nil, nil, nil, nil, nil, nil, 2.5, nil, 's', nil, 'GREEN',
             {x = 1, y = 2}, {g_a = 4}
    end
    packed = pb.pack('pbtest.Scalars', packing())
    pb.clear() assert(pb.loadfile(descriptors))
  )");
  Run(c.hooks);
  Run(c.call);
  Run(std::string("assert(") + c.check + ")");
  Run("assert(retired() == 0, retired())");
  EXPECT_FALSE(GetState(L)->scratchBusy);  // given back, an error unwinding through it included
}

INSTANTIATE_TEST_SUITE_P(Cases, PbRetireTest, ::testing::ValuesIn(kRetireCases),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PbApiTest, EncodeHookErrorsAndBadResults) {
  Run(R"(
    pb.option('enable_enchooks')
    pb.encode_hook('pbtest.common.Point', function() return 5 end)
    local ok, err = pcall(pb.encode, 'pbtest.common.Point', {x = 1})
    assert(not ok and err:find('pbtest.common.Point', 1, true), err)
    pb.encode_hook('pbtest.common.Point', function() error('boom') end)
    ok, err = pcall(pb.encode, 'pbtest.common.Point', {x = 1})
    assert(not ok and err:find('boom'), err)
    pb.encode_hook('pbtest.common.Point', nil)
    assert(pb.encode('pbtest.common.Point', {x = 1}) == '\8\1')
    assert(not pcall(pb.hook, 'pbtest.common.Point', 42))
  )");
}

// Under encode_order equal maps give equal bytes, entries in key order, however their tables
// were built.
TEST_F(PbApiTest, EncodeOrderWritesMapsByKey) {
  Run(R"(
    local a, b = {}, {}
    for i = 1, 20 do a['k' .. i] = i end
    for i = 60, 1, -1 do b['k' .. i] = i end
    for i = 21, 60 do b['k' .. i] = nil end
    local keys = {}
    for k in pairs(a) do keys[#keys + 1] = k end
    table.sort(keys)
    local want = {}
    for _, k in ipairs(keys) do want[#want + 1] = pb.encode('pbtest.Node', {counts = {[k] = a[k]}}) end
    pb.option('encode_order')
    assert(pb.encode('pbtest.Node', {counts = a}) == table.concat(want))
    assert(pb.encode('pbtest.Node', {counts = b}) == table.concat(want))
    local points = pb.encode('pbtest.Node', {points = {[10] = {x = 1}, [-5] = {x = 2}, [2] = {}}})
    assert(points == pb.encode('pbtest.Node', {points = {[-5] = {x = 2}}}) ..
                     pb.encode('pbtest.Node', {points = {[2] = {}}}) ..
                     pb.encode('pbtest.Node', {points = {[10] = {x = 1}}}))
    assert(pb.decode('pbtest.Node', points).points[-5].x == 2)
    pb.option('no_encode_order')
    assert(#pb.encode('pbtest.Node', {counts = b}) == #table.concat(want))
  )");
}

// Scripts match on these texts.
TEST_F(PbApiTest, UnknownTypeErrorTexts) {
  Run(R"(
    for _, case in ipairs {
      {function() return pb.encode('nope.Type', {}) end, "type 'nope.Type' does not exists"},
      {function() return pb.decode('nope.Type', '') end, "type 'nope.Type' does not exists"},
      {function() return pb.defaults('nope.Type') end, "type not found: 'nope.Type'"},
      {function() return pb.hook('nope.Type') end, "type not found: 'nope.Type'"},
      {function() return pb.encode_hook('nope.Type') end, "type not found: 'nope.Type'"},
    } do
      local ok, err = pcall(case[1])
      assert(not ok and err:find(case[2], 1, true), err)
    end
    local ok, err = pcall(pb.encode, '', {})
    assert(not ok and err:find("type '' does not exists", 1, true), err)
  )");
}

// pb.typefmt both ways: field type names and wire type names to format letters, letters to the
// field type they read; loaded type names give "message" or the enum letter; anything else "!".
TEST_F(PbApiTest, TypeFormats) {
  Run(R"(
    local letters = {double = 'F', float = 'f', int64 = 'I', uint64 = 'U', int32 = 'i',
                     fixed64 = 'X', fixed32 = 'x', bool = 'b', string = 't', group = 'g',
                     message = 'S', bytes = 's', uint32 = 'u', enum = 'v', sfixed32 = 'y',
                     sfixed64 = 'Y', sint32 = 'j', sint64 = 'J'}
    for name, fmt in pairs(letters) do
      assert(pb.typefmt(name) == fmt, name)
      assert(pb.typefmt(fmt) == name, fmt .. ' -> ' .. tostring(pb.typefmt(fmt)))
    end
    local wire = {varint = 'v', ['64bit'] = 'q', ['32bit'] = 'd', gstart = '!', gend = '!'}
    for name, fmt in pairs(wire) do assert(pb.typefmt(name) == fmt, name) end
    local loaded = {['pbtest.common.Point'] = 'message', ['.pbtest.common.Point'] = 'message',
                    ['pbtest.common.Color'] = 'v'}
    for name, fmt in pairs(loaded) do assert(pb.typefmt(name) == fmt, name) end
    for _, other in ipairs { 'nonsense', 'z', '', 'ii', '(', 'nope.Type' } do
      assert(pb.typefmt(other) == '!', other)
    end
    -- every scalar field of a message packs and unpacks with its type's letter
    for name, _, ftype in pb.fields('pbtest.Scalars') do
      local fmt = letters[ftype]
      if fmt and ('iujIUJxyXYv'):find(fmt, 1, true) then
        assert(pb.unpack(pb.pack(fmt, 7), fmt) == 7, name)
      end
    end
    local slice = require 'pb.slice'
    assert(slice.unpack(pb.pack('t', 'abc'), pb.typefmt('string')) == 'abc')
  )");
}

TEST_F(PbApiTest, HexAndRanges) {
  Run(R"(
    assert(pb.tohex('\1\171\255') == '01 AB FF')
    assert(pb.tohex('\1\2\3\4', 2, 3) == '02 03' and pb.tohex('\1\2', 3) == '')
    assert(pb.tohex('') == '')
    assert(pb.fromhex('01ab FF') == '\1\171\255' and pb.fromhex('0a:0B\n') == '\10\11')
    assert(pb.fromhex('') == '' and pb.fromhex('zz') == '')
    local slice, buffer = require 'pb.slice', require 'pb.buffer'
    local s = slice('\1\2\3')
    assert(s:unpack('v') == 1 and s:tohex() == '02 03' and s:tohex(1) == '01 02 03')
    assert(buffer('\5'):tohex() == '05' and pb.tohex(buffer('\6')) == '06')
    assert(pb.unpack(s, 'v') == 2)  -- a slice's current view
  )");
}

// pb.fields and pb.field over an enumeration give its values' names and numbers.
TEST_F(PbApiTest, EnumValuesThroughFieldQueries) {
  Run(R"(
    local got = {}
    for name, number in pb.fields('pbtest.common.Color') do got[#got + 1] = name .. '=' .. number end
    assert(table.concat(got, ',') == 'RED=1,GREEN=2,BLUE=3', table.concat(got, ','))
    local name, number = pb.field('pbtest.common.Color', 'GREEN')
    assert(name == 'GREEN' and number == 2)
    assert(pb.field('pbtest.common.Color', 3) == 'BLUE')
    assert(pb.field('pbtest.common.Color', 'PINK') == nil and pb.field('pbtest.common.Color', 7) == nil)
  )");
}

// Decoded oneofs name their present member; both codecs agree.
TEST_F(PbApiTest, OneofCaseNames) {
  pbtest::Node a, b;
  a.set_choice_a(0);
  b.set_choice_b("x");
  SetBytes("a", a.SerializeAsString());
  SetBytes("b", b.SerializeAsString());
  Run(R"(
    local t = decode_both('pbtest.Node', a)
    assert(t.choice == 'choice_a' and t.choice_a == 0)
    t = decode_both('pbtest.Node', b)
    assert(t.choice == 'choice_b' and t.choice_b == 'x')
    t = decode_both('pbtest.Node', '')
    assert(t.choice == nil)
    -- the name is no field: the table encodes as before
    assert(encode_both('pbtest.Node', {choice = 'choice_b', choice_b = 'x'}))
    assert(pb.encode('pbtest.Node', {choice = 'choice_b', choice_b = 'x'}) == b)
  )");
}

// 64-bit values past the signed range under each representation switch, in both codecs.
TEST_F(PbApiTest, UnsignedExtremesFollowTheInt64Switches) {
  pbtest::Scalars m;
  m.set_f_uint64(UINT64_MAX);
  m.set_f_fixed64(UINT64_C(9223372036854775808));
  SetBytes("bytes", m.SerializeAsString());
  const struct {
    const char* option;
    const char* uint64;
    const char* fixed64;
  } cases[] = {
      {"int64_as_string", "#18446744073709551615", "#9223372036854775808"},
      {"int64_as_hexstring", "#0xFFFFFFFFFFFFFFFF", "#0x8000000000000000"},
  };
  for (const auto& c : cases) {
    Run(std::string("pb.option('") + c.option + "')\n" +
        "local t = decode_both('pbtest.Scalars', bytes)\n" + "assert(t.f_uint64 == '" + c.uint64 +
        "', t.f_uint64)\n" + "assert(t.f_fixed64 == '" + c.fixed64 + "', t.f_fixed64)\n" +
        "assert(pb.encode('pbtest.Scalars', t) == bytes)");
  }
  Run(R"(
    pb.option('int64_as_number')
    local t = decode_both('pbtest.Scalars', bytes)
    assert(t.f_uint64 == 2^64 and t.f_fixed64 == 2^63, tostring(t.f_uint64))
  )");
}

// By default 64-bit values past 2^53 reach Lua as numbers (the nearest double) and numbers that
// large are taken back; only the string switches give "#" texts. An enum value without a name
// reads like a 64-bit integer under them.
TEST_F(PbApiTest, WideIntegersAreNumbersByDefault) {
  pbtest::Scalars m;
  m.set_f_int64(-(INT64_C(1) << 60) - 1);
  m.set_f_uint64(UINT64_C(1) << 63);
  m.set_f_sint64((INT64_C(1) << 54) + 1);
  m.set_f_fixed64(UINT64_C(1) << 62);
  m.set_f_sfixed64(INT64_MIN);
  SetBytes("bytes", m.SerializeAsString());
  pbtest::Scalars big;
  big.set_f_int64(INT64_C(1) << 60);
  big.set_f_uint64(UINT64_C(3) << 62);
  big.set_f_sint64(-(INT64_C(1) << 55));
  big.set_f_fixed64(UINT64_C(1) << 63);
  big.set_f_sfixed64(-(INT64_C(1) << 58));
  SetBytes("big", big.SerializeAsString());
  // The enum field holding values its enum does not name, as a peer writes them (libprotobuf's
  // setter refuses them: checked builds assert).
  const auto enumField = [](std::int64_t value) {
    std::string out;
    {
      google::protobuf::io::StringOutputStream raw(&out);
      google::protobuf::io::CodedOutputStream os(&raw);
      const int number = pbtest::Scalars::descriptor()->FindFieldByName("f_enum")->number();
      os.WriteTag(static_cast<std::uint32_t>(number) << 3);  // wire type 0, a varint
      os.WriteVarint64(static_cast<std::uint64_t>(value));
    }
    return out;
  };
  SetBytes("minus_one", enumField(-1));
  SetBytes("seven", enumField(7));
  Run(R"(
    local t = decode_both('pbtest.Scalars', bytes)
    assert(t.f_int64 == -2^60 and t.f_uint64 == 2^63 and t.f_sint64 == 2^54, tostring(t.f_int64))
    assert(t.f_fixed64 == 2^62 and t.f_sfixed64 == -2^63, tostring(t.f_sfixed64))
    assert(t.f_uint64 + 1 == 2^63)  -- a number a script does arithmetic with
    local ok, out = encode_both('pbtest.Scalars', {f_int64 = 2^60, f_uint64 = 3 * 2^62,
      f_sint64 = -2^55, f_fixed64 = 2^63, f_sfixed64 = -2^58})
    assert(ok and out == big, out)
    local slice, conv = require 'pb.slice', require 'pb.conv'
    assert(slice.unpack(pb.pack('U', '#18446744073709551615'), 'U') == 2^64)
    assert(conv.decode_sint64(2^63) == 2^62)
    assert(conv.encode_sint64(2^62) == '#9223372036854775808')  -- wire bits stay exact

    assert(decode_both('pbtest.Scalars', minus_one).f_enum == -1)
    pb.option('int64_as_string')
    assert(decode_both('pbtest.Scalars', bytes).f_uint64 == '#9223372036854775808')
    assert(decode_both('pbtest.Scalars', minus_one).f_enum == '#18446744073709551615')
    assert(decode_both('pbtest.Scalars', seven).f_enum == 7)
    assert(pb.encode('pbtest.Scalars', pb.decode('pbtest.Scalars', minus_one)) == minus_one)
    pb.option('int64_as_hexstring')
    assert(decode_both('pbtest.Scalars', minus_one).f_enum == '#0xFFFFFFFFFFFFFFFF')
    pb.option('enum_as_value')
    assert(decode_both('pbtest.Scalars', minus_one).f_enum == '#0xFFFFFFFFFFFFFFFF')
    pb.option('enum_as_name')
    pb.option('int64_as_number')
  )");
}

// Sets that protoc-free compilers write and the pool's own checks refuse load, and their types
// encode and decode: a default on a repeated or map field ("nil"), [packed=true] on a map field,
// defaults that do not parse (an unusable default is no default), a proto3 enum whose first value
// is not 0.
TEST_F(PbApiTest, LoadsSetsThePoolWouldRefuse) {
  using FDP = google::protobuf::FieldDescriptorProto;
  auto field = [](google::protobuf::DescriptorProto* m, const char* name, int number, FDP::Type t,
                  FDP::Label label) {
    FDP* f = m->add_field();
    f->set_name(name);
    f->set_number(number);
    f->set_type(t);
    f->set_label(label);
    return f;
  };
  google::protobuf::FileDescriptorProto loose;
  loose.set_name("loose.proto");
  loose.set_package("loose");
  auto* m = loose.add_message_type();
  m->set_name("M");
  FDP* nums = field(m, "nums", 1, FDP::TYPE_INT32, FDP::LABEL_REPEATED);
  nums->set_default_value("nil");
  nums->mutable_options()->set_packed(true);
  FDP* map = field(m, "m", 2, FDP::TYPE_MESSAGE, FDP::LABEL_REPEATED);
  map->set_type_name(".loose.M.MEntry");
  map->set_default_value("nil");
  map->mutable_options()->set_packed(true);
  field(m, "b", 3, FDP::TYPE_BOOL, FDP::LABEL_OPTIONAL)->set_default_value("foo");
  field(m, "i", 4, FDP::TYPE_INT32, FDP::LABEL_OPTIONAL)->set_default_value("nil");
  field(m, "k", 5, FDP::TYPE_INT32, FDP::LABEL_OPTIONAL)->set_default_value("7");
  auto* entry = m->add_nested_type();
  entry->set_name("MEntry");
  entry->mutable_options()->set_map_entry(true);
  field(entry, "key", 1, FDP::TYPE_STRING, FDP::LABEL_OPTIONAL);
  field(entry, "value", 2, FDP::TYPE_INT32, FDP::LABEL_OPTIONAL);

  google::protobuf::FileDescriptorProto loose3;
  loose3.set_name("loose3.proto");
  loose3.set_package("loose3");
  loose3.set_syntax("proto3");
  auto* e = loose3.add_enum_type();
  e->set_name("T");
  auto* home = e->add_value();
  home->set_name("HOME");
  home->set_number(1);
  auto* work = e->add_value();
  work->set_name("WORK");
  work->set_number(2);
  auto* p = loose3.add_message_type();
  p->set_name("P");
  field(p, "t", 1, FDP::TYPE_ENUM, FDP::LABEL_OPTIONAL)->set_type_name(".loose3.T");
  field(p, "n", 2, FDP::TYPE_INT32, FDP::LABEL_OPTIONAL)->set_default_value("nil");
  field(p, "r", 3, FDP::TYPE_INT32, FDP::LABEL_REPEATED);
  FDP* opt = field(p, "o", 4, FDP::TYPE_INT32, FDP::LABEL_OPTIONAL);
  opt->set_proto3_optional(true);
  opt->set_oneof_index(0);
  p->add_oneof_decl()->set_name("_o");
  google::protobuf::FileDescriptorProto plain3;  // proto3 with a default and a required field
  plain3.set_name("plain3.proto");
  plain3.set_package("plain3");
  plain3.set_syntax("proto3");
  auto* q = plain3.add_message_type();
  q->set_name("Q");
  field(q, "a", 1, FDP::TYPE_INT32, FDP::LABEL_OPTIONAL)->set_default_value("nil");
  field(q, "b", 2, FDP::TYPE_STRING, FDP::LABEL_REQUIRED);

  SetBytes("loose", SetOf({loose}));
  SetBytes("loose3", SetOf({loose3}));
  SetBytes("plain3", SetOf({plain3}));
  Run(R"(
    assert(pb.load(loose))
    local ok, s = encode_both('loose.M', {nums = {1, 2}, m = {a = 1}, b = true, i = 5})
    assert(ok and pb.tohex(s) == '0A 02 01 02 12 05 0A 01 61 10 01 18 01 20 05', pb.tohex(s))
    local t = decode_both('loose.M', s)
    assert(t.nums[2] == 2 and t.m.a == 1 and t.b == true and t.i == 5)
    local d = pb.defaults('loose.M')
    assert(d.b == false and d.i == 0 and d.k == 7, tostring(d.b))  -- no default: the zero value

    assert(pb.load(loose3))
    ok, s = encode_both('loose3.P', {t = 'WORK', n = 0, r = {1}, o = 0})
    assert(ok and pb.tohex(s) == '08 02 1A 01 01 20 00', pb.tohex(s))
    t = decode_both('loose3.P', s)
    assert(t.t == 'WORK' and t.r[1] == 1 and t.o == 0 and t.n == 0)
    assert(decode_both('loose3.P', '\8\1').t == 'HOME' and decode_both('loose3.P', '').o == nil)
    assert(pb.enum('loose3.T', 1) == 'HOME' and pb.enum('loose3.T', 'WORK') == 2)
    assert(pb.load(plain3))
    ok, s = encode_both('plain3.Q', {a = 3, b = ''})
    assert(ok and s == '\8\3', pb.tohex(s))
    assert(same(decode_both('plain3.Q', s), {a = 3, b = ''}))

    local bad, at = pb.load('\10\5\10\1')
    assert(bad == false and type(at) == 'number', tostring(at))
  )");
}

// What protoc-free tools write loads: imports under other file names or missing, types named
// nowhere, extension ranges in proto3 messages.
TEST_F(PbApiTest, LoadsSetsOneAtATimeByTypeNames) {
  auto common = ProtoOf(pbtest::common::Point::descriptor()->file());
  auto main = ProtoOf(pbtest::Scalars::descriptor()->file());
  auto renamedImport = main;
  renamedImport.set_dependency(0, "elsewhere/common.proto");
  auto noImport = main;
  noImport.clear_dependency();
  google::protobuf::FileDescriptorProto unknownType;
  unknownType.set_name("unknown_type.proto");
  unknownType.set_package("lenient");
  auto* msg = unknownType.add_message_type();
  msg->set_name("Holder");
  auto* field = msg->add_field();
  field->set_name("thing");
  field->set_number(1);
  field->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
  field->set_type_name(".nowhere.Thing");
  auto* plain = msg->add_field();
  plain->set_name("n");
  plain->set_number(2);
  plain->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
  plain->set_type(google::protobuf::FieldDescriptorProto::TYPE_INT32);
  google::protobuf::FileDescriptorProto ranged;
  ranged.set_name("ranged3.proto");
  ranged.set_package("lenient3");
  ranged.set_syntax("proto3");
  auto* rmsg = ranged.add_message_type();
  rmsg->set_name("Ranged");
  rmsg->add_extension_range()->set_start(100);
  rmsg->mutable_extension_range(0)->set_end(200);
  auto* rf = rmsg->add_field();
  rf->set_name("v");
  rf->set_number(1);
  rf->set_label(google::protobuf::FieldDescriptorProto::LABEL_OPTIONAL);
  rf->set_type(google::protobuf::FieldDescriptorProto::TYPE_INT32);
  const struct {
    const char* what;
    std::string second;
    const char* check;
  } cases[] = {
      {"renamed_import", SetOf({renamedImport}),
       "pb.encode('pbtest.Scalars', {f_message = {x = 1}}) == '\\138\\1\\2\\8\\1'"},
      {"no_import", SetOf({noImport}),
       "pb.decode('pbtest.Scalars', '\\138\\1\\2\\8\\1').f_message.x == 1"},
      {"type_named_nowhere", SetOf({unknownType}),
       "pb.encode('lenient.Holder', {n = 3}) == '\\16\\3'"},
      {"proto3_extension_range", SetOf({ranged}), "pb.decode('lenient3.Ranged', '\\8\\4').v == 4"},
  };
  for (const auto& c : cases) {
    SetBytes("second", c.second);
    Run(std::string("pb.clear()\nassert(pb.load(common))\nassert(pb.load(second))\nassert(") +
        c.check + ", '" + c.what + "')");
  }
}

TEST_F(PbApiTest, UnsafeTakesOnlyAddressesItHandedOut) {
  static const char kForeign[16] = {8, 1};
  lua_pushlightuserdata(L, const_cast<char*>(kForeign));
  lua_setglobal(L, "foreign");
  Run(R"(
    local before = require 'pb'
    local unsafe = require 'pb.unsafe'
    assert(require 'pb' == before)
    local data = pb.encode('pbtest.common.Point', {x = 3, y = 4})
    local p, n = unsafe.touserdata(data)
    assert(type(p) == 'userdata' and n == #data)
    local t = unsafe.decode('pbtest.common.Point', p, n)
    assert(t.x == 3 and t.y == 4)
    local s = unsafe.slice(p, n)
    assert(s:unpack('v') == 8 and s:unpack('v') == 3)
    -- a buffer is copied: its bytes move as it grows
    local b = require('pb.buffer')():pack('vv', 8, 9)
    local bp, bn = unsafe.touserdata(b)
    assert(unsafe.decode('pbtest.common.Point', bp, bn).x == 9)
    for _, bad in ipairs {
      function() return unsafe.decode('pbtest.common.Point', p, n + 1) end,
      function() return unsafe.slice(p, -1) end,
      function() return unsafe.decode('pbtest.common.Point', 'not an address', 1) end,
    } do
      assert(not pcall(bad))
    end
    -- addresses from elsewhere are refused
    local ok, err = pcall(unsafe.decode, 'pbtest.common.Point', foreign, 2)
    assert(not ok and err:find('touserdata', 1, true), err)
  )");
}

}  // namespace
}  // namespace bridge::pb
