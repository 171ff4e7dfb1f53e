// The encoder's reads of plain tables: the reader's word of set fields covers the first fields of
// a message, the encoder checks the others itself, and a value of another type than a field
// usually holds sends the whole table down the checked path. Bytes compared with libprotobuf's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include <google/protobuf/descriptor.pb.h>

#include "bridge/pb/pb_codec_check.h"
#include "bridge/pb/pb_test_fixture.h"
#include "pb_test.pb.h"
#include "testing/hex.h"

namespace bridge::pb {
namespace {

namespace gp = google::protobuf;
using testing_support::Hex;

// Every field of a Wide set, in the types its fields usually hold; `wN` pattern by N % 6: int32,
// string, bool, double, enum, message.
std::string FullTable() {
  std::string t = "{";
  for (int i = 1; i <= 60; ++i) {
    std::string v;
    switch (i % 6) {
      case 1:
        v = std::to_string(i * 1000);
        break;
      case 2:
        v = "'s" + std::to_string(i) + "'";
        break;
      case 3:
        v = i % 4 == 1 ? "false" : "true";
        break;
      case 4:
        v = std::to_string(i) + ".25";
        break;
      case 5:
        v = "'BLUE'";
        break;
      default:
        v = "{x = " + std::to_string(i) + "}";
        break;
    }
    t += "w" + std::to_string(i) + " = " + v + ", ";
  }
  return t + "list = {1, 2, 300}, w62 = -5}";
}

void FillFull(pbtest::Wide& m) {
  const gp::Descriptor* d = m.GetDescriptor();
  const gp::Reflection* r = m.GetReflection();
  for (int i = 1; i <= 60; ++i) {
    const gp::FieldDescriptor* f = d->FindFieldByNumber(i);
    switch (i % 6) {
      case 1:
        r->SetInt32(&m, f, i * 1000);
        break;
      case 2:
        r->SetString(&m, f, "s" + std::to_string(i));
        break;
      case 3:
        r->SetBool(&m, f, i % 4 != 1);
        break;
      case 4:
        r->SetDouble(&m, f, i + 0.25);
        break;
      case 5:
        r->SetEnumValue(&m, f, pbtest::common::BLUE);
        break;
      default:
        static_cast<pbtest::common::Point*>(r->MutableMessage(&m, f))->set_x(i);
        break;
    }
  }
  for (int v : {1, 2, 300}) m.add_list(v);
  m.set_w62(-5);
}

struct WideCase {
  const char* name;
  std::string lua;  // a chunk returning the table
  std::function<void(pbtest::Wide&)> fill;
};

const WideCase kWideCases[] = {
    {"every_field_in_its_usual_type", "return " + FullTable(), FillFull},
    {"fields_set_around_the_words_end",
     "return {w1 = 0, w52 = 0.5, w53 = 'RED', w54 = {}, w55 = 7, w60 = {y = 1}, list = {}}",
     [](pbtest::Wide& m) {
       m.set_w1(0);
       m.set_w52(0.5);
       m.set_w53(pbtest::common::RED);
       m.set_w55(7);
       m.mutable_w54();
       m.mutable_w60()->set_y(1);
     }},
    {"other_types_inside_the_word_take_the_checked_path",
     "return {w1 = '#12', w2 = 34, w3 = 1, w52 = '1.5', w59 = 2}",
     [](pbtest::Wide& m) {
       m.set_w1(12);
       m.set_w2("34");
       m.set_w3(true);
       m.set_w52(1.5);
       m.set_w59(pbtest::common::GREEN);
     }},
    {"other_types_past_the_word",
     "return {w55 = '0x10', w56 = 25, w57 = 0, w58 = '2.5', w62 = '#-9'}",
     [](pbtest::Wide& m) {
       m.set_w55(16);
       m.set_w56("25");
       m.set_w57(false);
       m.set_w58(2.5);
       m.set_w62(-9);
     }},
    {"every_field_with_the_last_in_the_word_changed",
     "local t = " + FullTable() + " t.w52 = '52.25' return t", FillFull},
};

// A descriptor set of `count` message types filler.F0, ... of four int32 fields a, b, c, d.
std::string FillerTypes(int count) {
  gp::FileDescriptorSet set;
  gp::FileDescriptorProto* file = set.add_file();
  file->set_name("filler.proto");
  file->set_package("filler");
  for (int i = 0; i < count; ++i) {
    gp::DescriptorProto* m = file->add_message_type();
    m->set_name("F" + std::to_string(i));
    int number = 0;
    for (const char* name : {"a", "b", "c", "d"}) {
      gp::FieldDescriptorProto* f = m->add_field();
      f->set_name(name);
      f->set_number(++number);
      f->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
      f->set_type(gp::FieldDescriptorProto::TYPE_INT32);
    }
  }
  return set.SerializeAsString();
}

class PbWideEncodeTest : public PbLuaTest, public ::testing::WithParamInterface<WideCase> {};

// Both with the reader that marks number fields (the first types read in a state) and with the
// one that does not (once enough other types were read).
TEST_P(PbWideEncodeTest, MatchesLibprotobuf) {
  const WideCase& c = GetParam();
  pbtest::Wide m;
  c.fill(m);
  InstallCodecCheck(L);
  std::string chunk = "local t = (function() " + c.lua +
                      " end)() local ok, s = encode_both('pbtest.Wide', t) assert(ok, s) "
                      "local again = pb.encode('pbtest.Wide', assert(pb.decode('pbtest.Wide', s))) "
                      "assert(again == s, 'decoded table encodes differently') return s";
  EXPECT_EQ(Hex(Eval(chunk)), Hex(m.SerializeAsString())) << "marking reader";
  SetBytes("filler", FillerTypes(static_cast<int>(kMaxFastTypes) + 1));
  Run("assert(pb.load(filler)) for i = 0, " + std::to_string(kMaxFastTypes) +
      " do assert(pb.encode('filler.F' .. i, {a = i}) ~= nil) "
      "end");
  EXPECT_EQ(Hex(Eval(chunk)), Hex(m.SerializeAsString())) << "reader without marks";
}

INSTANTIATE_TEST_SUITE_P(Cases, PbWideEncodeTest, ::testing::ValuesIn(kWideCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct WideError {
  const char* name;
  const char* set;    // Lua statements on `t`, a full table
  const char* field;  // the field the error names
};

const WideError kWideErrors[] = {
    {"in_the_word", "t.w3 = 'yes'", "w3"},          {"last_in_the_word", "t.w52 = {}", "w52"},
    {"first_past_the_word", "t.w53 = {}", "w53"},   {"message_past_the_word", "t.w54 = 5", "w54"},
    {"array_element", "t.list = {1, 'x'}", "list"},
};

class PbWideErrorTest : public PbLuaTest, public ::testing::WithParamInterface<WideError> {};

TEST_P(PbWideErrorTest, EncodeRaisesErrorNamingField) {
  const WideError& c = GetParam();
  Run("local t = " + FullTable() + " " + c.set +
      " local ok, err = pcall(pb.encode, 'pbtest.Wide', t) assert(not ok, 'encoded')"
      " assert(err:find(\"'" +
      c.field + "'\", 1, true), err)");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbWideErrorTest, ::testing::ValuesIn(kWideErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// The readers that take numbers, strings, short arrays, enum names and small nested messages
// into slots (with the JIT on), against libprotobuf and the reader of the interpreter (JIT off):
// values of other types and what those slots cannot hold come from the table as before.
struct SlotCase {
  const char* name;
  const char* set;  // Lua statements on `t`, a table of BenchMessage
  std::function<void(pbtest::BenchMessage&)> fill;
};

const SlotCase kSlotCases[] = {
    {"every_kind_in_its_usual_type",
     "t.id = 1 t.nick_name = 'n' t.ready = true t.win_rate = 0.5 t.score = 1.5 t.flags = 7 "
     "t.cards = {1, -2, 3} t.position = {x = 4, y = -5} t.color = 'RED' t.total_bet = -6",
     [](pbtest::BenchMessage& m) {
       m.set_id(1);
       m.set_nick_name("n");
       m.set_ready(true);
       m.set_win_rate(0.5);
       m.set_score(1.5f);
       m.set_flags(7);
       for (int c : {1, -2, 3}) m.add_cards(c);
       m.mutable_position()->set_x(4);
       m.mutable_position()->set_y(-5);
       m.set_color(pbtest::common::RED);
       m.set_total_bet(-6);
     }},
    {"arrays_of_the_longest_taken_and_one_more",
     "t.cards = {1, 2, 3, 4, 5, 6, 7, 8} t.position = {} t.ready = false",
     [](pbtest::BenchMessage& m) {
       for (int c = 1; c <= 8; ++c) m.add_cards(c);
       m.mutable_position();
       m.set_ready(false);
     }},
    {"array_past_the_longest_taken", "t.cards = {1, 2, 3, 4, 5, 6, 7, 8, 9}",
     [](pbtest::BenchMessage& m) {
       for (int c = 1; c <= 9; ++c) m.add_cards(c);
     }},
    {"other_types_in_arrays_and_nested_fields",
     "t.cards = {1, '#2', 3} t.position = {x = '0x10', y = 2, z = 'unknown key'} t.ready = 0",
     [](pbtest::BenchMessage& m) {
       for (int c : {1, 2, 3}) m.add_cards(c);
       m.mutable_position()->set_x(16);
       m.mutable_position()->set_y(2);
       m.set_ready(false);
     }},
    {"strings_empty_with_zero_bytes_and_from_numbers",
     "t.nick_name = '' t.avatar = 'a\\0b' t.city = 12 t.color = 2 t.account_id = '#-7'",
     [](pbtest::BenchMessage& m) {
       m.set_nick_name("");
       m.set_avatar(std::string("a\0b", 3));
       m.set_city("12");
       m.set_color(pbtest::common::GREEN);
       m.set_account_id(-7);
     }},
    {"numbers_past_the_plain_range_of_int64", "t.chips = '#9007199254740993' t.id = -2147483648",
     [](pbtest::BenchMessage& m) {
       m.set_chips(9007199254740993LL);
       m.set_id(-2147483648);
     }},
    {"nested_message_through_its_encode_hook",
     "pb.option('enable_enchooks') pb.encode_hook('pbtest.common.Point', function(p) "
     "return {x = p.x, y = 9} end) t.position = {x = 3} t.id = 1",
     [](pbtest::BenchMessage& m) {
       m.mutable_position()->set_x(3);
       m.mutable_position()->set_y(9);
       m.set_id(1);
     }},
    {"array_element_past_int64_after_others_taken", "t.cards = {1, 2^63, 3}",
     [](pbtest::BenchMessage& m) {
       for (int c : {1, 0, 3}) m.add_cards(c);
     }},
    // The output outgrows its buffer between values written from the slots (the first encode).
    {"strings_longer_than_the_buffer_between_numbers",
     "t.id = 1 t.account_id = 2 t.nick_name = ('n'):rep(300) t.level = 3 t.chips = 4 t.seat = 5 "
     "t.ready = true t.avatar = ('a'):rep(70000) t.win_rate = 6 t.table_id = 7 "
     "t.signature = ('s'):rep(200) t.total_bet = 8",
     [](pbtest::BenchMessage& m) {
       m.set_id(1);
       m.set_account_id(2);
       m.set_nick_name(std::string(300, 'n'));
       m.set_level(3);
       m.set_chips(4);
       m.set_seat(5);
       m.set_ready(true);
       m.set_avatar(std::string(70000, 'a'));
       m.set_win_rate(6);
       m.set_table_id(7);
       m.set_signature(std::string(200, 's'));
       m.set_total_bet(8);
     }},
};

class PbSlotReaderTest : public PbLuaTest,
                         public ::testing::WithParamInterface<std::tuple<SlotCase, bool>> {};

TEST_P(PbSlotReaderTest, MatchesLibprotobuf) {
  const auto& [c, jit] = GetParam();
  pbtest::BenchMessage m;
  c.fill(m);
  if (!jit) Run("jit.off()");
  // Repeated, so that the JIT compiles the reader (the first encode, in a fresh buffer, gives the
  // same bytes), and twice through a decode (64-bit values as "#" texts, which hold every bit).
  std::string chunk = std::string("local t = {} ") + c.set +
                      " local first = pb.encode('pbtest.BenchMessage', t)"
                      " local s for _ = 1, 60 do s = pb.encode('pbtest.BenchMessage', t) end"
                      " assert(first == s, 'the first encode differs')"
                      " pb.option('int64_as_string')"
                      " local decoded = assert(pb.decode('pbtest.BenchMessage', s))"
                      " pb.option('int64_as_number')"
                      " local again = pb.encode('pbtest.BenchMessage', decoded)"
                      " assert(again == s, 'decoded table encodes differently') return s";
  EXPECT_EQ(Hex(Eval(chunk)), Hex(m.SerializeAsString()));
}

INSTANTIATE_TEST_SUITE_P(Cases, PbSlotReaderTest,
                         ::testing::Combine(::testing::ValuesIn(kSlotCases), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_jit" : "_interpreted");
                         });

struct SlotError {
  const char* name;
  const char* set;   // Lua statements on `t`, a table of BenchMessage
  const char* text;  // a part of the error
};

const SlotError kSlotErrors[] = {
    {"array_element_out_of_range", "t.cards = {1, 2^64}", "'cards'"},
    {"array_element_of_another_type", "t.cards = {1, {}}", "'cards'"},
    {"nested_number_out_of_range", "t.position = {x = 1, y = -2^64}", "'y'"},
    {"nested_value_of_another_type", "t.position = {x = true}", "'x'"},
    {"unknown_enum_name", "t.color = 'PURPLE'", "unknown enum 'PURPLE' at field 'color'"},
    {"string_field_given_a_table", "t.city = {}", "'city'"},
};

class PbSlotErrorTest : public PbLuaTest, public ::testing::WithParamInterface<SlotError> {};

// Each error is raised after the same table encoded well, and the next good encode is intact.
TEST_P(PbSlotErrorTest, EncodeRaisesErrorNamingField) {
  const SlotError& c = GetParam();
  Run(std::string("local good = {id = 1, cards = {1, 2}, position = {x = 1}, city = 'c'} "
                  "local s for _ = 1, 60 do s = pb.encode('pbtest.BenchMessage', good) end "
                  "local t = {id = 1, cards = {1, 2}, position = {x = 1}, city = 'c'} ") +
      c.set +
      " for _ = 1, 3 do local ok, err = pcall(pb.encode, 'pbtest.BenchMessage', t)"
      " assert(not ok, 'encoded') assert(err:find(\"" +
      c.text +
      "\", 1, true), err) end"
      " assert(pb.encode('pbtest.BenchMessage', good) == s)");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbSlotErrorTest, ::testing::ValuesIn(kSlotErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// The slot of a message field that a reader takes whole keeps what an encode of another type left
// there (a negative number here, for Scalars.f_enum at the same index): it is never read as a
// count.
TEST_F(PbLuaTest, MessageFieldSlotLeftByAnotherTypeIsNoCount) {
  SetFastPathsEnabled(L, false);
  Run("assert(pb.encode('pbtest.Scalars', {f_int32 = 1, f_enum = -7})) "
      "assert(pb.encode('pbtest.BenchMessage', {position = {x = 1}}) == '\\130\\1\\2\\8\\1')");
}

}  // namespace
}  // namespace bridge::pb
