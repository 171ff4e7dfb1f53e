// What scripts written for lua-protobuf meet in the pb modules: its error texts, the module-level
// forms of the buffer and slice functions, extensions loaded after the messages they extend,
// pb.pack/pb.unpack by message type, and clearing one field.
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <string>

#include "bridge/pb/pb_codec_check.h"
#include "bridge/pb/pb_test_fixture.h"

namespace bridge::pb {
namespace {

namespace gp = google::protobuf;

class PbCompatTest : public PbLuaTest {
 protected:
  void SetUp() override {
    PbLuaTest::SetUp();
    InstallCodecCheck(L);
    Run(std::string("compat_dir = '") + PB_COMPAT_DESCRIPTORS + "'\n" +
        "function load_set(stem) assert(pb.loadfile(compat_dir .. '/' .. stem .. '.pb')) end\n" +
        "buffer, slice, conv = require 'pb.buffer', require 'pb.slice', require 'pb.conv'\n" +
        "function fails(f, text)\n" + "  local ok, err = pcall(f)\n" +
        "  assert(not ok, 'no error, wanted: ' .. text)\n" +
        "  assert(tostring(err):find(text, 1, true), err .. ' / wanted: ' .. text)\n" + "end");
  }
};

// Scripts match on these texts, so they are lua-protobuf's word for word.
TEST_F(PbCompatTest, ErrorTextsScriptsMatch) {
  Run("load_set('compat') load_set('compat3')");
  const struct {
    const char* call;
    const char* text;
  } cases[] = {
      // encoding a table
      {"pb.encode('compat.Person', {name = true})",
       "string expected for field 'name', got boolean"},
      {"pb.encode('compat.Person', {age = 'abc'})", "number expected for field 'age', got string"},
      {"pb.encode('compat.Phone', {type = true})",
       "number/string expected at field 'type', got boolean"},
      {"pb.encode('compat.Phone', {type = 'foo'})",
       "can not encode unknown enum 'foo' at field 'type'"},
      {"pb.encode('compat.TestPacked', {packs = true})",
       "table expected at field 'packs', got boolean"},
      {"pb.encode('compat.Person', {contacts = {1}})",
       "table expected at field 'contacts', got number"},
      {"pb.encode('compat3.TestMap', {map = {one = 1, [true] = 1}})",
       "string expected for field 'key', got boolean"},
      {"pb.encode('Foo', {})", "type 'Foo' does not exists"},
      {"pb.decode('Foo', '')", "type 'Foo' does not exists"},
      {"pb.defaults('-invalid-type-')", "type not found"},
      {"pb.hook('-invalid-type-')", "type not found"},
      {"pb.encode_hook('-invalid-type-')", "type not found"},
      {"pb.hook('compat.Phone', true)", "function expected, got boolean"},
      // packing by format
      {"buffer.pack('(')", "unmatch '(' in format"},
      {"buffer.pack(')')", "unexpected ')' in format"},
      {"buffer.pack('i', 'foo')", "number/'#number' expected for type 'int32', got string"},
      {"buffer.pack('i', true)", "number/'#number' expected for type 'int32', got boolean"},
      {"buffer.pack('!')", "invalid formater: '!'"},
      {"buffer.pack('v', 'foo')", "integer format error: 'foo'"},
      {"buffer.pack('v', 1e308)", "number has no integer representation"},
      {"buffer.new():pack('#', 10)", "encode bytes fail"},
      // reading by format: a value cut short is an error; at the end of the view, nil
      {"slice.unpack('\\1', '!')", "invalid formater: '!'"},
      {"slice.unpack(('\\255'):rep(10), 'v')", "invalid varint value at offset 1"},
      {"slice.unpack('\\255\\255\\255', 'i')", "invalid varint value at offset 1"},
      {"slice.unpack('\\1\\3\\1\\2', 'vs')", "invalid bytes value at offset 2"},
      {"slice.unpack('\\1\\2\\3', 'd')", "invalid fixed32 value at offset 1"},
      {"slice.unpack('\\255\\255\\255', 'x')", "invalid fixed32 value at offset 1"},
      {"slice.unpack('\\1\\2\\3', 'q')", "invalid fixed64 value at offset 1"},
      {"slice.unpack('\\255\\255\\255', 'X')", "invalid fixed64 value at offset 1"},
      {"slice.unpack('\\3\\1\\2', 'c', 5)", "invalid sub string at offset 1"},
      {"slice.unpack(true, 'v')", "string/buffer/slice expected, got boolean"},
      {"slice '\\1':enter()", "bytes wireformat expected at offset 1"},
      {"local s = slice.new '\\1\\2\\3'; s:enter(); s:leave(3)", "level (3) exceed max level 2"},
      // conversions
      {"conv.encode_sint64(true)", "number/string expected, got boolean"},
      {"conv.encode_sint64('@xyz')", "integer format error: '@xyz'"},
      // packing by message type
      {"pb.pack('compat3.Person', nil, 'abc')", "number expected for field 'age', got string"},
      {"pb.pack('compat3.Person', true, 'abc')",
       "bad argument #2 to 'pack' (string expected for field 'name', got boolean)"},
  };
  for (const auto& c : cases) {
    Run(std::string("fails(function() ") + c.call + " end, \"" + c.text + "\")");
  }
}

// The buffer and slice functions are also called through their modules, on any data.
TEST_F(PbCompatTest, BufferAndSliceModuleForms) {
  Run(R"(
    assert(buffer.pack('vvv', 1, 2, 3) == '\1\2\3')
    assert(buffer.tohex(buffer.pack('d', 4294967295)) == 'FF FF FF FF')
    assert(buffer.tohex(buffer.pack('q', '#9223372036854775807')) == 'FF FF FF FF FF FF FF 7F')
    assert(buffer.pack('s', 'foo') == '\3foo' and buffer.pack('cc', 'foo', 'bar') == 'foobar')
    assert(buffer():pack('vvv', 1, 2, 3):result() == '\1\2\3')
    assert(buffer('foo', 'bar'):result() == 'foobar' and buffer.new('foo', 'bar'):result() == 'foobar')
    local b = buffer.new()
    for _, c in ipairs {
      {'b', true, 1, '01'}, {'f', 0.125, 4, '00 00 00 3E'}, {'F', 0.125, 8, '00 00 00 00 00 00 C0 3F'},
      {'i', 4294967295, 10, 'FF FF FF FF FF FF FF FF FF 01'}, {'j', 4294967295, 1, '01'},
      {'u', 4294967295, 5, 'FF FF FF FF 0F'}, {'x', 4294967295, 4, 'FF FF FF FF'},
      {'y', 4294967295, 4, 'FF FF FF FF'},
      {'I', '#9223372036854775807', 9, 'FF FF FF FF FF FF FF FF 7F'},
      {'J', '#9223372036854775807', 10, 'FE FF FF FF FF FF FF FF FF 01'},
      {'U', '#9223372036854775807', 9, 'FF FF FF FF FF FF FF FF 7F'},
      {'X', '#9223372036854775807', 8, 'FF FF FF FF FF FF FF 7F'},
      {'Y', '#9223372036854775807', 8, 'FF FF FF FF FF FF FF 7F'},
    } do
      b:pack(c[1], c[2])
      assert(b:tohex(-c[3]) == c[4], c[1] .. ': ' .. b:tohex(-c[3]))
    end
    assert(#b:reset('foo', 'bar') == 6)
    -- '#' puts the length of everything from an offset in front of it
    b = buffer.new()
    assert(pb.encode('pbtest.common.Point', {x = 1}, b) == b and #b == 2)
    assert(b:pack('#', 1):tohex() == '02 08 01')
    assert(buffer.new():pack('((vvv))', 1, 2, 3):tohex() == '04 03 01 02 03')

    assert(select('#', slice.unpack('\255\1', 'v@')) == 2)
    local v, at = slice.unpack('\255\1', 'v@')
    assert(v == 255 and at == 3)
    local a, again = slice.unpack('\1', 'v*v', 1)
    assert(a == 1 and again == 1)
    local foo, bar = slice.unpack('foobar', 'cc', 3, 3)
    assert(foo == 'foo' and bar == 'bar')
    assert(slice.unpack('\255\255\255\127\255', 'v') == 0xFFFFFFF)
    assert(slice.unpack('\3foo', 't') == 'foo')
    assert(slice.unpack(buffer('\5'), 'v') == 5)
    local s = slice.new '\3\1\2\3'
    assert(s:enter() == s and s:level() == 2)
    local x, y, z = s:unpack('vvv')
    assert(x == 1 and y == 2 and z == 3 and s:unpack('v') == nil)
    local same, level = s:leave()
    assert(same == s and level == 1)
    same, level = s:leave()  -- at the outermost view already
    assert(same == s and level == 1)
    assert(s:unpack('+s', -4) == '\1\2\3')
    assert(conv.encode_sint32('---1') == 1 and conv.encode_sint32('-1') == 1)
    assert(conv.encode_uint32(-1) == 0xFFFFFFFF and conv.decode_uint32(0xFFFFFFFF) == 0xFFFFFFFF)
    for _, c in ipairs { {0x12300000123, 0x123}, {0xFFFFFFFF, -1}, {0x123FFFFFFFE, -2} } do
      assert(conv.encode_int32(c[1]) == c[2] and conv.decode_int32(c[1]) == c[2], c[1])
    end
    pb.option('int64_as_string')
    assert(conv.encode_int32(-1) == '#18446744073709551615')
    assert(conv.decode_int32(conv.encode_int32(-1)) == -1)
    pb.option('int64_as_hexstring')
    assert(conv.decode_sint64(conv.encode_sint64('#0x1234567890abcdef')) == '#0x1234567890ABCDEF')
    assert(conv.encode_int32(-1) == '#0xFFFFFFFFFFFFFFFF')
    pb.option('int64_as_number')
    for _, c in ipairs { {0, 0}, {-1, 1}, {1, 2}, {-123, 245}, {123, 246} } do
      assert(conv.encode_sint32(c[1]) == c[2] and conv.decode_sint32(c[2]) == c[1], c[1])
      assert(conv.encode_sint64(c[1]) == c[2] and conv.decode_sint64(c[2]) == c[1], c[1])
    end
    assert(conv.decode_sint32(0xFFFFFFFF) == -0x80000000 and conv.decode_sint64(0xFFFFFFFE) == 0x7FFFFFFF)
    assert(conv.decode_float(conv.encode_float(123.125)) == 123.125)
    assert(conv.decode_double(conv.encode_double(123.125)) == 123.125)
    assert(conv.decode_sint64(conv.encode_sint64('#1311768467294899695')) == 1311768467294899695)
  )");
}

// A set loaded later extends messages loaded earlier: the extensions encode and decode as fields
// of the message, by their own names, in both codecs.
TEST_F(PbCompatTest, ExtensionsLoadedLaterAreFields) {
  Run(R"(
    load_set('compat')
    -- not yet loaded: the number is an unknown field
    assert(same(decode_both('compat.Extendable', '\8\10\162\6\3foo'), {id = 10}))
    load_set('compat_extend')
    local cases = {
      {'compat.Extendable', {id = 10, ext_name = 'foo'}, '\8\10\162\6\3foo'},
      {'compat.Extendable', {ext_list = {1, 2}}, '\168\6\1\168\6\2'},
      {'compat.NestExtend', {id = 10, ext_name = 'foo'}, '\8\10\162\6\3foo'},
    }
    for _, c in ipairs(cases) do
      local ok, bytes = encode_both(c[1], c[2])
      assert(ok and bytes == c[3], c[1] .. ': ' .. pb.tohex(tostring(bytes)))
      assert(same(decode_both(c[1], bytes), c[2]), c[1])
    end
    local name, number, ftype = pb.field('compat.Extendable', 'ext_name')
    assert(name == 'ext_name' and number == 100 and ftype == 'string')
    assert(pb.field('compat.Extendable', 101) == 'ext_list')
    local names = {}
    for n in pb.fields('compat.Extendable') do names[#names + 1] = n end
    assert(table.concat(names, ',') == 'id,ext_name,ext_list', table.concat(names, ','))
  )");
}

// Extensions are fields of the message they extend by their own names wherever they are
// declared: beside it, in the scope of another message, or in a set loaded before it.
TEST_F(PbCompatTest, ExtensionsByNameWhereverDeclared) {
  using FDP = gp::FieldDescriptorProto;
  auto ext = [](google::protobuf::RepeatedPtrField<FDP>* to, const char* name, int number,
                FDP::Type t, FDP::Label label, const char* extendee) {
    FDP* f = to->Add();
    f->set_name(name);
    f->set_number(number);
    f->set_type(t);
    f->set_label(label);
    f->set_extendee(extendee);
    return f;
  };
  gp::FileDescriptorProto base;
  base.set_name("ext_base.proto");
  base.set_package("eb");
  auto* m = base.add_message_type();
  m->set_name("Base");
  auto* id = m->add_field();
  id->set_name("id");
  id->set_number(1);
  id->set_type(FDP::TYPE_INT32);
  id->set_label(FDP::LABEL_OPTIONAL);
  auto* range = m->add_extension_range();
  range->set_start(100);
  range->set_end(1000);
  ext(base.mutable_extension(), "beside", 100, FDP::TYPE_INT64, FDP::LABEL_OPTIONAL, ".eb.Base");
  auto* scope = base.add_message_type();
  scope->set_name("Scope");
  ext(scope->mutable_extension(), "scoped", 101, FDP::TYPE_MESSAGE, FDP::LABEL_OPTIONAL, ".eb.Base")
      ->set_type_name(".eb.Scope");
  auto* v = scope->add_field();
  v->set_name("v");
  v->set_number(1);
  v->set_type(FDP::TYPE_STRING);
  v->set_label(FDP::LABEL_OPTIONAL);
  gp::FileDescriptorProto early;
  early.set_name("ext_early.proto");
  early.set_package("ee");
  early.add_dependency("ext_base.proto");
  ext(early.mutable_extension(), "early", 102, FDP::TYPE_STRING, FDP::LABEL_REPEATED, ".eb.Base");
  gp::FileDescriptorSet a, b;
  *a.add_file() = early;
  *b.add_file() = base;
  SetBytes("early_set", a.SerializeAsString());
  SetBytes("base_set", b.SerializeAsString());
  Run(R"(
    assert(pb.load(early_set))
    assert(pb.load(base_set))
    local t = {id = 1, beside = 5, scoped = {v = 'x'}, early = {'a', 'b'}}
    local ok, bytes = encode_both('eb.Base', t)
    assert(ok and pb.tohex(bytes) == '08 01 A0 06 05 AA 06 03 0A 01 78 B2 06 01 61 B2 06 01 62',
           pb.tohex(tostring(bytes)))
    assert(same(decode_both('eb.Base', bytes), t))
    assert(pb.field('eb.Base', 'scoped') == 'scoped' and pb.field('eb.Base', 102) == 'early')
  )");
}

// proto3 files declare extensions too (libprotobuf's own checks refuse them): they load, and
// packed stays the default of their repeated numbers.
TEST_F(PbCompatTest, Proto3ExtensionsOfAMessageWithExtensionRanges) {
  gp::FileDescriptorProto base;
  base.set_name("extend_pack_test.proto");
  base.set_syntax("proto3");
  auto* msg = base.add_message_type();
  msg->set_name("ExtendPackTest");
  auto* id = msg->add_field();
  id->set_name("id");
  id->set_number(200);
  id->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
  id->set_type(gp::FieldDescriptorProto::TYPE_INT32);
  auto* range = msg->add_extension_range();
  range->set_start(100);
  range->set_end(200);
  gp::FileDescriptorProto ext;
  ext.set_name("extend_pack_ext.proto");
  ext.set_syntax("proto3");
  ext.add_dependency("extend_pack_test.proto");
  auto* name = ext.add_extension();
  name->set_name("ext_name");
  name->set_number(100);
  name->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
  name->set_type(gp::FieldDescriptorProto::TYPE_STRING);
  name->set_extendee(".ExtendPackTest");
  auto* nums = ext.add_extension();
  nums->set_name("nums");
  nums->set_number(101);
  nums->set_label(gp::FieldDescriptorProto::LABEL_REPEATED);
  nums->set_type(gp::FieldDescriptorProto::TYPE_INT32);
  nums->set_extendee(".ExtendPackTest");
  auto* note = ext.add_extension();  // `optional`: absent stays absent
  note->set_name("note");
  note->set_number(102);
  note->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
  note->set_type(gp::FieldDescriptorProto::TYPE_INT32);
  note->set_extendee(".ExtendPackTest");
  note->set_proto3_optional(true);
  auto setOf = [](const gp::FileDescriptorProto& f) {
    gp::FileDescriptorSet set;
    *set.add_file() = f;
    return set.SerializeAsString();
  };
  SetBytes("base", setOf(base));
  SetBytes("ext", setOf(ext));
  Run(R"(
    assert(pb.load(base))
    local b = pb.pack('ExtendPackTest', 123456789)
    assert(pb.load(ext))
    local s1, n1, o1, i1 = pb.unpack('ExtendPackTest', b)
    assert(s1 == '' and same(n1, {}) and o1 == nil and i1 == 123456789, tostring(s1) .. tostring(i1))
    local ok0, zero = encode_both('ExtendPackTest', {ext_name = '', note = 0})
    assert(ok0 and zero == '\176\6\0', pb.tohex(tostring(zero)))
    local ok, bytes = encode_both('ExtendPackTest', {ext_name = 'ab', nums = {1, 2}, id = 1})
    assert(ok and bytes == '\162\6\2ab\170\6\2\1\2\192\12\1', pb.tohex(tostring(bytes)))
    assert(same(decode_both('ExtendPackTest', bytes), {ext_name = 'ab', nums = {1, 2}, id = 1}))
    -- a field cleared is gone from packing and unpacking
    local b2 = pb.pack('ExtendPackTest', 'abcdefghijklmn', nil, nil, 123456789)
    pb.clear('ExtendPackTest', 'ext_name')
    local v1, v2, v3, v4 = pb.unpack('ExtendPackTest', b2)
    assert(same(v1, {}) and v2 == nil and v3 == 123456789 and v4 == nil)
    assert(pb.type('ExtendPackTest') == '.ExtendPackTest')
    -- the extension file's own types stay out of sight
    for name in pb.types() do assert(not name:find('bridge_pb', 1, true), name) end
  )");
}

// pb.pack writes the values given in field number order as pb.encode writes that message;
// pb.unpack gives back the values pb.decode's table holds, in the same order. The message's
// own hooks do not run; those of the messages inside it do.
TEST_F(PbCompatTest, PackAndUnpackByMessageType) {
  Run(R"(
    load_set('compat3')
    local contacts = {{name = 'alice', phonenumber = 12312341234}, {name = 'bob', phonenumber = 45}}
    local map = {m1 = {name = 'x'}}
    local friends = {{name = 'f10', friends = {{name = 'f11'}}}}
    local b1 = pb.pack('compat3.Person', 'ilse', 18, 'earth', contacts, map, friends)
    local t = {name = 'ilse', age = 18, address = 'earth', contacts = contacts, map = map,
               friends = friends}
    assert(same(pb.decode('compat3.Person', b1), pb.decode('compat3.Person', pb.encode('compat3.Person', t))))
    local n, a, e, c, m, f = pb.unpack('compat3.Person', b1)
    local d = pb.decode('compat3.Person', b1)
    assert(n == 'ilse' and a == 18 and e == 'earth')
    assert(same(c, d.contacts) and same(m, d.map) and same(f, d.friends))
    -- absent fields: what the decoded table holds under the default switches
    local n2, a2, e2 = pb.unpack('compat3.Person', pb.pack('compat3.Person'))
    assert(n2 == '' and a2 == 0 and e2 == '')
    pb.option('no_default_values')
    n2, a2, e2 = pb.unpack('compat3.Person', '')
    assert(n2 == nil and a2 == nil and e2 == nil)
    pb.option('auto_default_values')
    -- into a buffer, and back from a slice
    local ub = buffer.new()
    assert(pb.pack('compat3.Person', ub, nil, 18, nil, contacts) == ub)
    local n5, a5, e5, c5 = pb.unpack('compat3.Person', slice.new(ub:result()))
    assert(n5 == '' and a5 == 18 and same(c5, d.contacts))
    -- hooks: the packed message's own are skipped
    pb.option('enable_hooks')
    pb.option('enable_enchooks')
    local calls = {}
    pb.encode_hook('compat3.Person', function() calls[#calls + 1] = 'enc Person' end)
    pb.encode_hook('compat3.Phone', function() calls[#calls + 1] = 'enc Phone' end)
    pb.hook('compat3.Person', function() calls[#calls + 1] = 'dec Person' end)
    pb.hook('compat3.Phone', function() calls[#calls + 1] = 'dec Phone' end)
    pb.unpack('compat3.Person', pb.pack('compat3.Person', nil, 18, nil, {{name = 'alice'}}))
    assert(table.concat(calls, ',') == 'enc Phone,dec Phone', table.concat(calls, ','))
    pb.option('disable_hooks')
    pb.option('disable_enchooks')
    -- a first argument naming no message type: the format forms
    assert(pb.pack('vv', 1, 2) == '\1\2')
    local one, two = pb.unpack('\1\2', 'vv')
    assert(one == 1 and two == 2)
  )");
}

// pb.clear(type, field) hides one field until its type is loaded again.
TEST_F(PbCompatTest, ClearOneField) {
  Run(R"(
    load_set('compat3')
    local bytes = pb.encode('compat3.TestOneof', {bar = 'x'})
    assert(pb.field('compat3.TestOneof', 'bar') == 'bar')
    pb.clear('compat3.TestOneof', 'bar')
    assert(pb.field('compat3.TestOneof', 'bar') == nil and pb.field('compat3.TestOneof', 2) == nil)
    assert(pb.type('compat3.TestOneof') == '.compat3.TestOneof')
    assert(same(decode_both('compat3.TestOneof', bytes), {}))
    local ok, written = encode_both('compat3.TestOneof', {bar = 'x', foo = 1})
    assert(ok and written == '\8\1')
    load_set('compat3')
    assert(same(decode_both('compat3.TestOneof', bytes), {bar = 'x', body = 'bar'}))
  )");
}

// pb.types() follows the name it is given; pb.defaults(type, "clear") rebuilds the table under
// the current switches; repeated 64-bit values past 32 bits come back as '#' strings.
TEST_F(PbCompatTest, TypeIterationDefaultsAndWideNumbers) {
  Run(R"(
    load_set('compat')
    local next_type = pb.types()
    local first = next_type(nil, nil)
    assert(first and next_type(nil, 'not-exists') == nil)
    assert(next_type(nil, first) ~= first)
    local count = 0
    for name in pb.types() do count = count + 1 end
    assert(count > 5)
    pb.defaults('pbtest.Defaults', {d_int = 1})
    assert(pb.defaults('pbtest.Defaults').d_int == 1)
    pb.defaults('pbtest.Defaults', 'clear')
    assert(pb.defaults('pbtest.Defaults').d_int == 777)
    assert(not pcall(pb.defaults, 'pbtest.Defaults', 'other'))
    pb.option('int64_as_string')
    local t = {r64 = {1231234123, '#45645674567', '#18446744073709551615'}}
    local ok, bytes = encode_both('compat.TestTypes', t)
    assert(ok and same(decode_both('compat.TestTypes', bytes), t))
    pb.option('int64_as_number')
  )");
}

// Oneof members that are empty messages still name their case; maps decode entries without a
// key or value as their defaults.
TEST_F(PbCompatTest, OneofAndMapEdges) {
  Run(R"(
    load_set('compat3')
    for _, t in ipairs {
      {}, {m1 = {}, body = 'm1'}, {m2 = {}, body = 'm2'}, {m3 = {value = 0}, body = 'm3'},
      {m3 = {value = 10}, body = 'm3'}, {foo = 0, body = 'foo'}, {bar = '', body = 'bar'},
    } do
      local ok, bytes = encode_both('compat3.TestOneof', t)
      assert(ok and same(decode_both('compat3.TestOneof', bytes), t), bytes)
    end
    assert(same(decode_both('compat3.TestMap', '\10\0'), {map = {[''] = 0}, msg_map = {}}))
    assert(same(decode_both('compat3.TestMap', '\26\0'), {map = {}, msg_map = {[''] = {}}}))
  )");
}

// Hooks of enumerations see each value; a message's encode hook sees its value whatever it is,
// so a script may write a message from a string. Decode hooks run inner first.
TEST_F(PbCompatTest, HooksOfEnumerationsAndOfAnyValue) {
  Run(R"(
    load_set('compat')
    pb.option('enable_hooks')
    pb.option('enable_enchooks')
    local seen = {}
    pb.hook('compat.Type', function(v) seen[#seen + 1] = 'Type ' .. v return {value = v} end)
    pb.hook('compat.Phone', function(t) seen[#seen + 1] = 'Phone ' .. t.name t.hooked = true end)
    pb.hook('compat.Person', function(t) seen[#seen + 1] = 'Person ' .. t.name end)
    pb.encode_hook('compat.Phone', function(text)
      local name, kind, number = text:match('(%w+)|(%w+)|(%d+)')
      return {name = name, type = kind, phonenumber = tonumber(number)}
    end)
    pb.encode_hook('compat.Type', function(v) return v:lower() == v and 'HOME' or 'WORK' end)
    local bytes = pb.encode('compat.Person', {name = 'ilse', contacts = {'alice|zzz|123', 'bob|Grr|45'}})
    local t = pb.decode('compat.Person', bytes)
    assert(table.concat(seen, ',') == 'Type HOME,Phone alice,Type WORK,Phone bob,Person ilse',
           table.concat(seen, ','))
    assert(t.contacts[1].hooked and t.contacts[1].type.value == 'HOME' and t.contacts[2].phonenumber == 45)
    assert(pb.hook('compat.Type', nil) and pb.hook('compat.Type') == nil)
    -- without the switches the hooks stay quiet, and the general codec and the fast path agree
    pb.option('disable_hooks')
    pb.option('disable_enchooks')
    local ok, plain = encode_both('compat.Phone', {name = 'x', type = 'WORK'})
    assert(ok and same(decode_both('compat.Phone', plain), {name = 'x', type = 'WORK'}))
  )");
}

// A type cleared takes the fields holding it out of the messages that have them; loading it again
// brings them back.
TEST_F(PbCompatTest, ClearedTypeLeavesTheMessagesHoldingIt) {
  Run(R"(
    load_set('compat')
    local t = {contacts = {{name = 'a', type = 'HOME'}}, age = 2}
    local ok, bytes = encode_both('compat.Person', t)
    assert(ok)
    pb.clear('compat.Phone')
    assert(pb.field('compat.Person', 'contacts') == nil)
    assert(same(decode_both('compat.Person', bytes), {age = 2}))
    local ok2, without = encode_both('compat.Person', t)
    assert(ok2 and without == '\16\2')
    load_set('compat')
    assert(same(decode_both('compat.Person', bytes), t))
    -- a hook that clears types while the message holding them is decoded or encoded
    pb.option('enable_hooks')
    pb.option('enable_enchooks')
    local two = {age = 3, contacts = {{name = 'a'}, {name = 'b'}}}
    pb.hook('compat.Phone', function() pb.clear('compat.Type') pb.clear('compat.Person', 'name') end)
    local back = pb.decode('compat.Person', pb.encode('compat.Person', two))
    assert(back.age == 3 and #back.contacts == 2)
    load_set('compat')
    pb.encode_hook('compat.Phone', function() pb.clear('compat.Type') end)
    assert(pb.encode('compat.Person', two) == pb.encode('compat.Person', two))
  )");
}

TEST_F(PbCompatTest, UnsafeUseNamesBothModes) {
  Run(R"(
    local unsafe = require 'pb.unsafe'
    assert(unsafe.use('global') == true and unsafe.use('local') == true)
    assert(not pcall(unsafe.use, 'elsewhere'))
  )");
}

}  // namespace
}  // namespace bridge::pb
