// The encoder's reads of plain tables: the reader's word of set fields covers the first fields of
// a message, the encoder checks the others itself, and a value of another type than a field
// usually holds sends the whole table down the checked path. Bytes compared with libprotobuf's.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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

}  // namespace
}  // namespace bridge::pb
