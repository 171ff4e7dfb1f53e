#include "engine/object_template.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

class Labelled : public MonoBehaviour, public ITemplateData {
 public:
  void ReadTemplateData(const nlohmann::json& data) override { label = data.value("label", ""); }
  std::string label;
};

class ObjectTemplateTest : public EngineTest {
 protected:
  ObjectTemplateTest() { ComponentRegistry::Register<Labelled>("Labelled"); }
};

TEST_F(ObjectTemplateTest, BuildsTheTreeWithComponentsByTypeName) {
  std::string error;
  GameObject* go = ObjectTemplate::BuildFromText(
      R"({"name":"root","layer":5,"components":[{"type":"Transform"},
          {"type":"Labelled","data":{"label":"hi"}}],
          "children":[{"name":"a","active":false,"children":[{"name":"b"}]},{}]})",
      nullptr, &error);
  ASSERT_NE(go, nullptr) << error;
  EXPECT_EQ(go->layer(), 5);
  EXPECT_EQ(go->GetComponent<Labelled>()->label, "hi");
  ASSERT_NE(go->transform()->Find("a/b"), nullptr);
  EXPECT_FALSE(go->transform()->Find("a")->gameObject()->activeSelf());
  EXPECT_EQ(go->transform()->GetChild(1)->gameObject()->name(), "GameObject");
}

TEST_F(ObjectTemplateTest, BadTemplatesLeaveNothingBehind) {
  std::string deep = R"({"name":"x"})";
  for (int i = 0; i <= ObjectTemplate::kMaxDepth; ++i) deep = R"({"children":[)" + deep + "]}";
  struct Case {
    std::string json;
    const char* error;
  } cases[] = {{"[1]", "not a JSON object"},
               {"{", "not valid JSON"},
               {R"({"name":"p","children":[{"components":[{"type":"Missing"}]}]})",
                "unknown component type \"Missing\""},
               {R"({"components":[{"data":{}}]})", "without a \"type\""},
               {R"({"name":3})", "name is not a text"},
               {deep, "nests deeper"}};
  int before = engine().gameObjectCount();
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ObjectTemplate::BuildFromText(c.json, nullptr, &error), nullptr) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  EXPECT_EQ(engine().gameObjectCount(), before);
}

}  // namespace
}  // namespace engine
