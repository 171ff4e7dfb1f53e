#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/component.h"
#include "engine/event.h"
#include "engine/game_object.h"
#include "engine/layer_mask.h"
#include "engine/physics.h"
#include "foundation/crc32.h"
#include "foundation/math_utils.h"
#include "foundation/path_utility.h"
#include "foundation/time_helper.h"
#include "foundation/utils.h"
#include "testing/engine_fixture.h"

namespace foundation {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(CRC32Test, StandardValuesFedInPieces) {
  struct Case {
    std::vector<std::string> pieces;
    std::uint32_t crc;
  };
  for (const Case& c : {Case{{}, 0}, Case{{""}, 0}, Case{{"abc"}, 0x352441C2u},
                        Case{{"ab", "c"}, 0x352441C2u}, Case{{"123456789"}, 0xCBF43926u}}) {
    CRC32 crc;
    for (const std::string& p : c.pieces) crc.update(Bytes(p));
    EXPECT_EQ(crc.getValue(), c.crc) << testing::PrintToString(c.pieces);
  }
  CRC32 crc;
  const std::string text = "xxabcxx";
  EXPECT_TRUE(crc.update(Bytes(text), 2, 3));
  EXPECT_EQ(crc.getValue(), 0x352441C2u);
  EXPECT_FALSE(crc.update(Bytes(text), 5, 3));  // past the end: nothing folded
  EXPECT_FALSE(crc.update(Bytes(text), 8, 0));
  EXPECT_EQ(crc.getValue(), 0x352441C2u);
  crc.reset();
  EXPECT_EQ(crc.getValue(), 0u);
  EXPECT_EQ(CRC32::crcTable()[1], 0x77073096u);
  EXPECT_EQ(CRC32::crcTable()[255], 0x2D02EF8Du);
}

TEST(UtilsTest, Size2String) {
  struct Case {
    std::uint64_t size;
    const char* text;
  };
  for (const Case& c : {Case{0, "0.00MB"}, Case{1572864, "1.50MB"}, Case{1048576, "1.00MB"},
                        Case{10485, "0.01MB"}, Case{5368709120ull, "5120.00MB"}})
    EXPECT_EQ(Utils::Size2String(c.size), c.text) << c.size;
}

TEST(UtilsTest, EmojiSequencesAreFoundAndRemovedWhole) {
  struct Case {
    const char* text;
    bool has;
    const char* without;
  };
  const Case cases[] = {
      {"plain text", false, "plain text"},
      {"", false, ""},
      {"中文 ok", false, "中文 ok"},
      {"hi \xF0\x9F\x98\x80!", true, "hi !"},          // U+1F600
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", true, ""},  // thumbs up + skin tone
      {"a\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"
       "b",
       true, "ab"},
      {"\xE2\x9D\xA4\xEF\xB8\x8F", false, "\xE2\x9D\xA4\xEF\xB8\x8F"},  // BMP heart: not a pair
      {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3", true, ""},                   // regional indicators
      {"x\xF0\x9F\x98\x80\xE2\x80\x8Dy", true, "x\xE2\x80\x8Dy"},       // dangling joiner kept
      {"bad \xF0\x9F\x98 tail", false, "bad \xF0\x9F\x98 tail"},        // truncated sequence
      {"\xED\xA0\xBD\xED\xB8\x80", false, "\xED\xA0\xBD\xED\xB8\x80"},  // encoded surrogates
      {"\xF0\x9F\x84\xB0", false, "\xF0\x9F\x84\xB0"},                  // U+1F130, a squared letter
      {"\xF0\x9F\x85\xB0\xEF\xB8\x8F", true, ""},                       // U+1F170 with the selector
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utils::CheckEmoji(c.text), c.has) << c.text;
    EXPECT_EQ(Utils::ReplaceEmoji(c.text), c.without) << c.text;
  }
}

struct FakeMember {
  std::string name;
  int value;
};
struct FakeType {
  bool isEnum;
  std::vector<FakeMember> members;
  bool IsEnum() const { return isEnum; }
  const std::vector<FakeMember>& EnumMembers() const { return members; }
};

TEST(UtilsTest, EnumerationTables) {
  const FakeType lang{true, {{"Chinese", 2}, {"English", 1}}};
  EXPECT_EQ(Utils::GetEnumStringArray(lang), (std::vector<std::string>{"English", "Chinese"}));
  const FakeType signedValues{true, {{"Minus", -1}, {"Zero", 0}, {"Two", 2}, {"AlsoTwo", 2}}};
  EXPECT_EQ(Utils::GetEnumStringArray(signedValues),
            (std::vector<std::string>{"Zero", "Two", "AlsoTwo", "Minus"}));
  EXPECT_EQ(Utils::GetEnumValue(lang, "Chinese"), 2);
  EXPECT_THROW(Utils::GetEnumValue(lang, "French"), std::invalid_argument);
  const FakeType notEnum{false, {}};
  try {
    Utils::GetEnumStringArray(notEnum);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Enum type must be an enumeration type");
  }
}

class Tag : public engine::MonoBehaviour {};

class SceneHelpersTest : public testing_support::EngineTest {};

TEST_F(SceneHelpersTest, LookupsReplacementAndLayers) {
  auto* root = engine::GameObject::Create("root");
  auto* a = engine::GameObject::Create("a", root->transform());
  auto* b = engine::GameObject::Create("b", a->transform());
  auto* sib = engine::GameObject::Create("sib", root->transform());
  b->AddComponent<Tag>();
  b->SetActive(false);

  EXPECT_EQ(Utils::Child(root, "a/b"), b);
  EXPECT_EQ(Utils::TranChild(root->transform(), "a/b"), b->transform());
  EXPECT_EQ(Utils::Child(root, "missing"), nullptr);
  EXPECT_EQ(Utils::Child(static_cast<engine::GameObject*>(nullptr), "a"), nullptr);
  EXPECT_EQ(Utils::Peer(a, "sib"), sib);
  EXPECT_EQ(Utils::TranPeer(sib->transform(), "a/b"), b->transform());
  EXPECT_NE(Utils::Get<Tag>(root, "a/b"), nullptr);
  EXPECT_EQ(Utils::Get<Tag>(root, "a"), nullptr);
  EXPECT_EQ(Utils::GetComponents<Tag>(root->transform(), "a/b").size(), 1u);

  Tag* old = b->GetComponent<Tag>();
  Tag* fresh = Utils::Add<Tag>(b);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  Step();
  EXPECT_EQ(b->GetComponents<Tag>().size(), 1u);
  EXPECT_EQ(Utils::Add<Tag>(static_cast<engine::GameObject*>(nullptr)), nullptr);

  engine::Event<int> ev;
  ev.Add([](int) {});
  ev.Add([](int) {});
  EXPECT_EQ(Utils::GetListenerNumber(ev), 2);

  // Layers: a name the engine lacks reads -1 and is looked up again once it is named.
  EXPECT_EQ(LayerUtility::TerrainLayer(), -1);
  engine::LayerMask::SetLayerName(9, "Terrain");
  EXPECT_EQ(LayerUtility::TerrainLayer(), 9);
  LayerUtility::SetObjLayer(root->transform(), 9, true);
  EXPECT_EQ(b->layer(), 9);  // inactive descendants too
  LayerUtility::SetObjLayer(a->transform(), 3, false);
  EXPECT_EQ(a->layer(), 3);
  EXPECT_EQ(b->layer(), 9);
  engine::LayerMask::SetLayerName(9, "");
}

TEST_F(SceneHelpersTest, ConfigurationPaths) {
  const std::string conf = engine::Application::dataPath() + "/../conf";
  EXPECT_EQ(PathUtility::ConfDir(), conf);
  EXPECT_EQ(PathUtility::GetConfPath("a.txt"), conf + "/a.txt");
  EXPECT_EQ(PathUtility::GetXmlPath("hero"), conf + "/data_xml/hero.xml");
  struct Case {
    int language;
    const char* name;
  };
  for (const Case& c : {Case{1, "English"}, Case{2, "Chinese"}, Case{3, "English"}})
    EXPECT_EQ(PathUtility::GetDefaultLanguages(c.language),
              conf + "/data_language/" + c.name + "/language.xml");
}

TEST(MathUtilsTest, GroundPlaneHelpers) {
  struct Case {
    const char* text;
    engine::Vector3 expected;
  };
  const engine::Vector3 def{7, 8, 9};
  for (const Case& c :
       {Case{"1.5::x", {1.5f, 8, 9}}, Case{"", def}, Case{"1:2:3", {1, 2, 3}}, Case{"4", {4, 8, 9}},
        Case{"a:b:c:d", def}, Case{"1:2:3:4", {1, 2, 3}}, Case{"-2.5:1e1", {-2.5f, 10, 9}}}) {
    engine::Vector3 v = MathUtils::GetVector3ByString(c.text, def);
    EXPECT_TRUE(MathUtils::Vector3Equal(v, c.expected)) << c.text;
  }
  EXPECT_NEAR(MathUtils::Vector3ToAngle({0, 0, -1}), 4.712389f, 1e-5);
  EXPECT_NEAR(MathUtils::Vector3ToAngle({1, 0, 0}), 0.0f, 1e-6);
  engine::Vector3 r = MathUtils::Vector3Rotato({1, 5, 0}, 1.5707964f);
  EXPECT_TRUE(MathUtils::Vector3Equal(r, {0, 5, 1}));
  EXPECT_NEAR(MathUtils::GetAngle({1, 0, 0}, {0, 0, 1}), 90.0f, 0.01);
  EXPECT_EQ(MathUtils::GetAngle({1, 0, 0}, {2, 0, 0}), 0.0f);
  EXPECT_EQ(MathUtils::GetDistanceProx({0, 0, 0}, {3, 100, -4}), 4.0f);
  EXPECT_EQ(MathUtils::GetDistance({0, 0, 0}, {3, 100, -4}), 5.0f);
  EXPECT_TRUE(MathUtils::IsXZEqual({1, 0, 1}, {1.005f, 50, 1}));
  EXPECT_FALSE(MathUtils::IsXZEqual({1, 0, 1}, {1.02f, 0, 1}));
  EXPECT_TRUE(MathUtils::IsLessThen({0, 0, 0}, {3, 0, 4}, 25));
  EXPECT_FALSE(MathUtils::IfAngleChanged(1.0f, 1.005f));
  EXPECT_EQ(MathUtils::ComputePosHeight({1, 2.5f, 3}), 2.5f);
}

TEST_F(SceneHelpersTest, ComputePosHeightStandsOnTheHighestColliderBelow) {
  // The layer numbers cached here are forgotten at the end (the names go with the engine).
  engine::LayerMask::SetLayerName(9, "Terrain");
  engine::LayerMask::SetLayerName(10, "Object");
  engine::LayerMask::SetLayerName(11, "PointToObject");
  auto box = [](const char* name, engine::Vector3 pos, int layer, engine::Vector3 size) {
    engine::GameObject* go = engine::GameObject::Create(name);
    go->set_layer(layer);
    go->transform()->set_position(pos);
    go->AddComponent<engine::BoxCollider>()->size = size;
  };
  box("terrain", {0, 2, 0}, 9, {20, 2, 20});     // top at 3
  box("house", {5, 4, 5}, 10, {2, 4, 2});        // top at 6
  box("marker", {-5, 3.5f, -5}, 11, {2, 1, 2});  // top at 4
  box("ui", {5, 50, -5}, 0, {2, 2, 2});          // another layer
  box("pit", {30, -8, 30}, 9, {2, 2, 2});        // top at -7
  box("sky", {40, 1500, 40}, 9, {2, 2, 2});      // above the ray's start

  struct Case {
    engine::Vector3 pos;
    float height;
  };
  const Case cases[] = {
      {{0, 0, 0}, 3.01f},       // terrain
      {{5, -3, 5}, 6.01f},      // the house stands on the terrain: the higher top counts
      {{-5, 0, -5}, 4.01f},     // marker
      {{5, 0, -5}, 3.01f},      // the ui layer is not cast against
      {{30, 2.5f, 30}, 0.01f},  // a hit below zero counts from zero
      {{40, 7, 40}, 7},         // nothing below the ray's start: the point's own height
      {{80, 1.5f, 80}, 1.5f},   // nothing at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pos.x << "," << c.pos.z);
    EXPECT_FLOAT_EQ(MathUtils::ComputePosHeight(c.pos), c.height);
  }
  LayerUtility::ResetForTesting();
}

DateTime At(int y, unsigned mo, unsigned d, int h, int mi, int s) {
  using namespace std::chrono;
  return local_days{year{y} / month{mo} / day{d}} + hours{h} + minutes{mi} + seconds{s};
}

TEST(TimeHelperTest, FormatsAndRelativeTexts) {
  EXPECT_EQ(TimeHelper::FormatTime(At(2024, 3, 7, 9, 5, 1)), "2024-03-07 09:05:01");
  EXPECT_EQ(TimeHelper::FormatTime(At(1970, 1, 1, 0, 0, 0)), "1970-01-01 00:00:00");
  EXPECT_EQ(TimeHelper::FormatTime(At(1969, 12, 31, 23, 59, 59)), "1969-12-31 23:59:59");
  using namespace std::chrono;
  struct Case {
    milliseconds diff;
    const char* text;
  };
  const Case cases[] = {
      {hours{25}, "1日"},        {minutes{90}, "30分钟前"}, {hours{2} + minutes{5}, "2小时前"},
      {hours{49}, "2日"},        {seconds{59}, "0分钟前"},  {hours{23} + minutes{59}, "23小时前"},
      {minutes{-5}, "-5分钟前"},
  };
  const DateTime base = At(2024, 1, 1, 12, 0, 0);
  for (const Case& c : cases) {
    std::string result;
    EXPECT_TRUE(TimeHelper::TimeDiff(base + c.diff, base, result));
    EXPECT_EQ(result, c.text) << c.diff.count();
  }
}

}  // namespace
}  // namespace foundation
