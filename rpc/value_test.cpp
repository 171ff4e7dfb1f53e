#include "rpc/value.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rpc/msg_packer.h"
#include "rpc/msg_unpacker.h"

namespace rpc {
namespace {

// Texts on both sides of the inline limit, and the kinds that own storage.
std::vector<Value> OwningSamples() {
  return {
      Value(std::string(Value::kInlineText, 'a')),
      Value(std::string(Value::kInlineText + 1, 'b')),
      Value(std::string(1000, 'c')),
      Value(Bytes(40, 7)),
      Value(List{Value(std::string(100, 'd')), Value(1)}),
      Value(Map{{Value(std::string(60, 'k')), Value(std::string(70, 'v'))}}),
  };
}

TEST(ValueTest, CopiesAndMovesKeepTheContent) {
  for (const Value& sample : OwningSamples()) {
    const Value& reference = sample;
    Value copy = sample;
    {
      Value source = sample;
      Value moved = std::move(source);
      EXPECT_EQ(moved, reference);
      Value assigned(1);
      assigned = moved;  // copy over a plain value
      EXPECT_EQ(assigned, reference);
      Value target(std::string(200, 'z'));
      target = std::move(moved);  // move over an owning value
      EXPECT_EQ(target, reference);
    }
    // Nothing the copy owns went with the values above.
    EXPECT_EQ(copy, reference);
    const Value& same = copy;
    copy = same;  // assignment to itself keeps the value
    EXPECT_EQ(copy, reference);
  }
}

TEST(ValueTest, TakesAValueFromItsOwnContent) {
  Value v(List{Value(std::string(100, 'x')), Value(2)});
  v = std::move(v.If<List>()->front());
  EXPECT_EQ(v, Value(std::string(100, 'x')));
  Value m(Map{{Value("k"), Value(List{Value(std::string(50, 'y'))})}});
  m = m.If<Map>()->at(Value("k"));
  EXPECT_EQ(m, Value(List{Value(std::string(50, 'y'))}));
}

TEST(ValueTest, TextComparesByContentWhereverItIsHeld) {
  const std::string inlineText(Value::kInlineText, 'm');
  const std::string longText = inlineText + "m";
  EXPECT_LT(Value::Compare(Value(inlineText), Value(longText)), 0);
  EXPECT_GT(Value::Compare(Value(longText), Value(inlineText)), 0);
  EXPECT_EQ(Value(std::string_view(longText)), Value(longText));
  EXPECT_LT(Value::Compare(Value(""), Value("a")), 0);
  // Bytes compare unsigned, as the wire carries them.
  EXPECT_LT(Value::Compare(Value("a"), Value("\xC3\xA9")), 0);
  EXPECT_EQ(ConvertTo<std::string>(Value(longText)), longText);
  EXPECT_EQ(ConvertTo<std::int32_t>(Value(" +42 ")), 42);
}

// Keys arriving out of order, inline and long, come back in key order; a key given twice in such
// a map is still refused.
TEST(ValueTest, DecodedMapsAreInKeyOrder) {
  const std::string longKey(40, 'b');
  Bytes wire = {0x83};
  const auto text = [&wire](const std::string& s) {
    Bytes one;
    MsgPacker::Pack(one, Value(s));
    wire.insert(wire.end(), one.begin(), one.end());
  };
  text("c"), wire.push_back(0x01);
  text(longKey), wire.push_back(0x02);
  text("a"), wire.push_back(0x03);
  auto m = MsgUnpacker::Unpack(wire);
  ASSERT_TRUE(m.ok()) << m.message();
  std::vector<std::string> keys;
  for (const auto& [k, v] : *m) keys.emplace_back(k.Text());
  EXPECT_EQ(keys, (std::vector<std::string>{"a", longKey, "c"}));
  EXPECT_EQ(m->at(Value(longKey)), Value(std::int8_t{2}));

  wire[0] = 0x84;
  text(longKey), wire.push_back(0x04);
  const auto twice = MsgUnpacker::Unpack(wire);
  EXPECT_EQ(engine::CodeOf<MsgPackCode>(twice.status()), MsgPackCode::kDuplicateKey);
}

}  // namespace
}  // namespace rpc
