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
  Result<GameObject*> built = ObjectTemplate::BuildFromText(
      R"({"name":"root","layer":5,"components":[{"type":"Transform"},
          {"type":"Labelled","data":{"label":"hi"}}],
          "children":[{"name":"a","active":false,"children":[{"name":"b"}]},{}]})",
      nullptr);
  ASSERT_TRUE(built.ok()) << built.message();
  GameObject* go = *built;
  ASSERT_NE(go, nullptr);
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
    ContentCode code;
    const char* error;
  } cases[] = {
      {"[1]", ContentCode::kTemplateMalformed, "object template is not a JSON object"},
      {"{", ContentCode::kTemplateNotJson, "object template is not valid JSON"},
      {R"({"name":"p","children":[{"components":[{"type":"Missing"}]}]})",
       ContentCode::kTemplateUnknownComponent,
       "unknown component type \"Missing\" in object template \"GameObject\""},
      {R"({"components":[{"data":{}}]})", ContentCode::kTemplateMalformed,
       "object template component without a \"type\""},
      {R"({"name":3})", ContentCode::kTemplateMalformed, "object template name is not a text"},
      {R"({"components":{}})", ContentCode::kTemplateMalformed,
       "object template \"components\" is not a list"},
      {R"({"children":3})", ContentCode::kTemplateMalformed,
       "object template \"children\" is not a list"},
      {deep, ContentCode::kTemplateTooDeep, "object template nests deeper than 64"},
      {R"({"components":[{"type":"Labelled","data":)" + std::string(100000, '[') +
           std::string(100000, ']') + "}]}",
       ContentCode::kTemplateTooDeep, "object template nests deeper than 256 levels"}};
  int before = engine().gameObjectCount();
  for (const auto& c : cases) {
    Result<GameObject*> built = ObjectTemplate::BuildFromText(c.json, nullptr);
    EXPECT_FALSE(built.ok()) << c.json;
    EXPECT_EQ(CodeOf<ContentCode>(built.status()), c.code) << c.json;
    EXPECT_EQ(built.message(), c.error) << c.json;
  }
  EXPECT_EQ(engine().gameObjectCount(), before);
}

}  // namespace
}  // namespace engine
