// The general decoder's scalars collected for a message's constructor, with the JIT on (compiled
// constructors) and off: bytes from libprotobuf, repeated values (the last kept), fields out of
// order, special numbers and nesting.
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "bridge/pb/pb_codec_check.h"
#include "bridge/pb/pb_fast.h"
#include "bridge/pb/pb_test_fixture.h"
#include "pb_test.pb.h"

namespace bridge::pb {
namespace {

struct SlotDecodeCase {
  const char* name;
  std::function<std::string()> bytes;
  const char* check;  // Lua assertions on `t`, the decoded table
};

std::string Serialized(const std::function<void(pbtest::BenchMessage&)>& fill) {
  pbtest::BenchMessage m;
  fill(m);
  return m.SerializeAsString();
}

const SlotDecodeCase kSlotDecodeCases[] = {
    {"every_kind_around_a_nested_message",
     [] {
       return Serialized([](pbtest::BenchMessage& m) {
         m.set_id(-5);
         m.set_nick_name("nick");
         m.set_ready(true);
         m.set_win_rate(0.25);
         m.set_score(-1.5f);
         m.set_flags(4000000000u);
         m.mutable_position()->set_x(7);
         m.set_signature("sig");
         m.set_table_id(9);
       });
     },
     "assert(t.id == -5 and t.nick_name == 'nick' and t.ready == true and t.win_rate == 0.25)"
     "assert(t.score == -1.5 and t.flags == 4000000000 and t.position.x == 7)"
     "assert(t.signature == 'sig' and t.table_id == 9 and t.level == nil and t.city == nil)"},
    {"values_met_twice_keep_the_last",
     [] {
       return Serialized([](pbtest::BenchMessage& m) {
                m.set_id(1);
                m.set_nick_name("first");
                m.set_ready(true);
              }) +
              Serialized([](pbtest::BenchMessage& m) {
                m.set_id(2);
                m.set_nick_name("second");
                m.set_ready(false);
              });
     },
     "assert(t.id == 2 and t.nick_name == 'second' and t.ready == false)"},
    {"fields_in_reverse_order",
     [] {
       pbtest::BenchMessage a, b;
       a.set_total_bet(3);
       a.set_signature("z");
       b.set_id(1);
       b.set_nick_name("a");
       return a.SerializeAsString() + b.SerializeAsString();
     },
     "assert(t.total_bet == 3 and t.signature == 'z' and t.id == 1 and t.nick_name == 'a')"},
    {"special_numbers_and_strings",
     [] {
       return Serialized([](pbtest::BenchMessage& m) {
         m.set_win_rate(std::numeric_limits<double>::quiet_NaN());
         m.set_score(-0.0f);
         m.set_avatar(std::string("a\0b", 3));
         m.set_city("");
       });
     },
     "assert(t.win_rate ~= t.win_rate and type(t.win_rate) == 'number')"
     "assert(t.score == 0 and 1 / t.score < 0)"
     "assert(t.avatar == 'a\\0b' and t.city == '')"},
    {"bool_from_a_varint_above_one", [] { return std::string("\x38\x02", 2); },
     "assert(t.ready == true)"},
};

class PbSlotDecodeTest : public PbLuaTest,
                         public ::testing::WithParamInterface<std::tuple<SlotDecodeCase, bool>> {};

TEST_P(PbSlotDecodeTest, DecodesAsTheInterpreter) {
  const auto& [c, jit] = GetParam();
  if (!jit) Run("jit.off()");
  SetBytes("data", c.bytes());
  // Repeated, so that the JIT compiles the constructor; each result checked.
  Run(std::string("for _ = 1, 60 do local t = assert(pb.decode('pbtest.BenchMessage', data)) ") +
      c.check + " end");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbSlotDecodeTest,
                         ::testing::Combine(::testing::ValuesIn(kSlotDecodeCases),
                                            ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_jit" : "_interpreted");
                         });

// A truncated value leaves no table, and the next decode is intact.
TEST_F(PbSlotDecodeTest, TruncatedValueFailsAndLeavesTheNextDecodeIntact) {
  pbtest::BenchMessage m;
  m.set_id(1);
  m.set_nick_name("nick");
  std::string good = m.SerializeAsString();
  SetBytes("good", good);
  SetBytes("bad", good.substr(0, good.size() - 1));
  Run("for _ = 1, 60 do assert(pb.decode('pbtest.BenchMessage', good)) end "
      "for _ = 1, 3 do local t, err = pb.decode('pbtest.BenchMessage', bad) "
      "assert(t == nil and err, 'decoded') end "
      "local t = assert(pb.decode('pbtest.BenchMessage', good)) "
      "assert(t.id == 1 and t.nick_name == 'nick')");
}

// Small plain sub-messages (BenchMessage.position) are made by their parent's constructor from
// its slots; with the decode hooks switched on (none set) each gets a table of its own. Both
// forms must give the same tables and errors.
struct FlatCase {
  const char* name;
  const char* bytes;  // a Lua string literal of a BenchMessage
};

const FlatCase kFlatCases[] = {
    {"present", R"('\130\1\4\8\120\16\45')"},
    {"empty", R"('\130\1\0')"},
    {"twice_merged", R"('\130\1\2\8\1\130\1\2\16\2')"},
    {"twice_the_later_value_wins", R"('\130\1\2\8\1\130\1\2\8\5')"},
    {"twice_around_other_fields", R"('\130\1\2\8\1\8\3\130\1\2\16\4\144\1\5')"},
    {"after_a_later_field", R"('\144\1\9\130\1\2\8\1')"},
    {"before_an_earlier_field", R"('\130\1\2\8\1\8\7')"},
    {"unknown_and_mismatched_fields_inside", R"('\130\1\9\8\1\24\9\13\1\0\0\0')"},
    {"fields_reversed_inside", R"('\130\1\4\16\2\8\1')"},
    {"truncated_message", R"('\130\1\5\8\1')"},
    {"truncated_value_inside", R"('\130\1\1\8')"},
};

class PbFlatDecodeTest : public PbLuaTest, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(PbFlatDecodeTest, SameAsATablePerMessage) {
  InstallCodecCheck(L);
  SetFastPathsEnabled(L, false);
  Run(std::string("data = ") + GetParam().bytes + R"(
    for _ = 1, 30 do
      local t, err = pb.decode('pbtest.BenchMessage', data)
      pb.option('enable_hooks')
      local h, herr = pb.decode('pbtest.BenchMessage', data)
      pb.option('disable_hooks')
      assert(same(t, h) and err == herr, tostring(err) .. ' / ' .. tostring(herr))
    end
  )");
}

INSTANTIATE_TEST_SUITE_P(Cases, PbFlatDecodeTest, ::testing::ValuesIn(kFlatCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Enum values that reach a constructor as numbers are named by it: the names, a number without
// a name, the last of two values, enum_as_value, an enum too large to be named there, a small
// sub-message's enum taken into its parent, a oneof and a repeated enum must all come out as
// the fast path and the decoder with hooks switched on (which names them itself) give them.
class PbEnumSlotTest : public PbLuaTest {
 protected:
  void SetUp() override {
    PbLuaTest::SetUp();
    namespace gp = google::protobuf;
    gp::FileDescriptorProto file;
    file.set_name("tint.proto");
    file.set_package("tint");
    auto* wide = file.add_enum_type();  // more values than a constructor names
    wide->set_name("Wide");
    for (int i = 0; i < 70; ++i) {
      auto* v = wide->add_value();
      v->set_name("W" + std::to_string(i));
      v->set_number(i);
    }
    auto field = [](gp::DescriptorProto* m, const char* name, int number, const char* type,
                    bool repeated = false, int oneof = -1) {
      auto* f = m->add_field();
      f->set_name(name);
      f->set_number(number);
      f->set_label(repeated ? gp::FieldDescriptorProto::LABEL_REPEATED
                            : gp::FieldDescriptorProto::LABEL_OPTIONAL);
      if (*type == '.') {
        f->set_type_name(type);
      } else {
        f->set_type(gp::FieldDescriptorProto::TYPE_INT32);
      }
      if (oneof >= 0) f->set_oneof_index(oneof);
    };
    auto* shade = file.add_message_type();
    shade->set_name("Shade");
    field(shade, "c", 1, ".pbtest.common.Color");
    field(shade, "n", 2, "");
    auto* holder = file.add_message_type();
    holder->set_name("Holder");
    holder->add_oneof_decl()->set_name("pick");
    field(holder, "s", 1, ".tint.Shade");
    field(holder, "c", 2, ".pbtest.common.Color");
    field(holder, "w", 3, ".tint.Wide");
    field(holder, "pc", 4, ".pbtest.common.Color", false, 0);
    field(holder, "pn", 5, "", false, 0);
    field(holder, "rc", 6, ".pbtest.common.Color", true);
    field(holder, "d", 7, ".pbtest.common.Color");
    for (auto& m : *file.mutable_message_type()) {
      for (auto& f : *m.mutable_field()) {
        if (f.has_type_name()) {
          f.set_type(f.type_name() == ".tint.Shade" ? gp::FieldDescriptorProto::TYPE_MESSAGE
                                                    : gp::FieldDescriptorProto::TYPE_ENUM);
        }
      }
    }
    file.add_dependency("pb_test_common.proto");
    gp::FileDescriptorSet set;
    *set.add_file() = file;
    SetBytes("tint", set.SerializeAsString());
    Run("assert(pb.load(tint))");
    InstallCodecCheck(L);
  }
};

TEST_F(PbEnumSlotTest, NamedAsTheOtherDecoders) {
  const struct {
    const char* name;
    const char* bytes;  // a Lua string literal of a tint.Holder
    const char* check;  // Lua assertions on `t`, decoded with enum names
  } cases[] = {
      {"names", R"('\16\3\24\69\56\1')", "t.c == 'BLUE' and t.w == 'W69' and t.d == 'RED'"},
      {"numbers_without_a_name", R"('\16\9\24\70\56\255\255\255\255\15')",
       "t.c == 9 and t.w == 70 and t.d == -1"},
      {"the_last_of_two", R"('\16\9\16\2')", "t.c == 'GREEN'"},
      {"in_a_sub_message", R"('\10\4\8\2\16\5')", "t.s.c == 'GREEN' and t.s.n == 5"},
      {"unnamed_in_a_sub_message", R"('\10\2\8\0')", "t.s.c == 0 and t.s.n == nil"},
      {"in_a_oneof", R"('\32\3')", "t.pc == 'BLUE' and t.pick == 'pc'"},
      {"oneof_replaced", R"('\32\3\40\7')", "t.pc == nil and t.pn == 7 and t.pick == 'pn'"},
      {"repeated", R"('\48\1\48\8\50\2\3\2')",
       "t.rc[1] == 'RED' and t.rc[2] == 8 and "
       "t.rc[3] == 'BLUE' and t.rc[4] == 'GREEN'"},
      {"absent", R"('')", "next(t) == nil"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Run(std::string("data = ") + c.bytes + R"(
      for _, option in ipairs { 'enum_as_name', 'enum_as_value' } do
        pb.option(option)
        for _ = 1, 30 do
          local t = assert(decode_both('tint.Holder', data))
          pb.option('enable_hooks')
          local h = assert(general_decode('tint.Holder', data))
          pb.option('disable_hooks')
          assert(same(t, h), option)
          if option == 'enum_as_name' then
            assert()" +
        c.check + R"(, option)
          else
            for k, v in pairs(t) do
              assert(type(v) ~= 'string' or k == 'pick', option)
            end
          end
        end
      end
      pb.option('enum_as_name')
    )");
  }
}

}  // namespace
}  // namespace bridge::pb
