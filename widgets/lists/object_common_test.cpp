#include "widgets/lists/object_common.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

// Records the order in which objects of a tree are disabled.
class DisableOrder : public engine::MonoBehaviour {
 public:
  static inline std::vector<std::string>* order = nullptr;
  void OnDisable() override {
    if (order) order->push_back(gameObject()->name());
  }
};

// root ─ a ─ a1 (Text)
//      │   └ a2 (inactive)
//      └ b (Image)
class ObjectCommonTest : public testing_support::EngineTest {
 protected:
  ObjectCommonTest() {
    engine::RegisterUIComponents();
    root = engine::GameObject::Create("root");
    a = engine::GameObject::Create("a", root->transform());
    a1 = engine::GameObject::Create("a1", a->transform());
    a1->AddComponent<engine::Text>();
    a2 = engine::GameObject::Create("a2", a->transform());
    a2->SetActive(false);
    b = engine::GameObject::Create("b", root->transform());
    b->AddComponent<engine::Image>();
  }
  engine::GameObject *root, *a, *a1, *a2, *b;
};

TEST_F(ObjectCommonTest, ChildrenAndComponentsAreFoundByNameAndPath) {
  struct Case {
    const char* name;
    bool includeSelf;
    engine::GameObject* expected;
  };
  const Case cases[] = {
      {"a", false, a},      {"a/a1", false, a1},      {"a1", false, nullptr},
      {"root", true, root}, {"root", false, nullptr}, {"", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ObjectCommon::GetChild(root->transform(), c.name, c.includeSelf), c.expected);
  }
  EXPECT_EQ(ObjectCommon::GetChild(nullptr, "a", true), nullptr);
  EXPECT_EQ(ObjectCommon::GetChildComponent(root->transform(), "Text", "a/a1"),
            a1->GetComponent<engine::Text>());
  EXPECT_EQ(ObjectCommon::GetChildComponent(b->transform(), "Image", ""),
            b->GetComponent<engine::Image>());
  // A name that matches no child gives none even when the transform has the component.
  EXPECT_EQ(ObjectCommon::GetChildComponent<engine::Image>(b->transform(), "zz"), nullptr);
  EXPECT_EQ(ObjectCommon::GetChildComponent<engine::Image>(b->transform(), ""),
            b->GetComponent<engine::Image>());
  EXPECT_EQ(ObjectCommon::GetComponents<engine::Text>(root->transform(), "zz"), std::nullopt);
  EXPECT_EQ(ObjectCommon::GetComponents<engine::Text>(root->transform(), "a/a1")->size(), 1u);
  auto* added = ObjectCommon::AddChildComponent<engine::Image>(root, "a");
  EXPECT_EQ(added, a->GetComponent<engine::Image>());
  EXPECT_EQ(ObjectCommon::AddChildComponent<engine::Image>(root, "a"), added);
  EXPECT_EQ(ObjectCommon::AddChildComponent<engine::Image>(root, ""), nullptr);
  EXPECT_EQ(ObjectCommon::GetComponentAddIfNotExist<engine::Image>(b),
            b->GetComponent<engine::Image>());
  EXPECT_EQ(ObjectCommon::GetDirectChild(root, "b"), b);
  EXPECT_EQ(ObjectCommon::GetDirectChild(root, "a1"), nullptr);
  EXPECT_EQ(ObjectCommon::GetParentObject(a1, "root"), root);
  EXPECT_EQ(ObjectCommon::GetParentObject(a1, "a1"), nullptr);
}

TEST_F(ObjectCommonTest, ActiveStatesAndLayersReachTheWholeTree) {
  std::vector<std::string> order;
  DisableOrder::order = &order;
  for (engine::GameObject* go : {root, a, a1, a2, b}) go->AddComponent<DisableOrder>();
  ObjectCommon::SetActive(root, false);
  DisableOrder::order = nullptr;
  // Leaves before their parents; a2, already inactive, is not set again (it was never enabled).
  EXPECT_EQ(order, (std::vector<std::string>{"a1", "a", "b", "root"}));
  for (engine::GameObject* go : {root, a, a1, a2, b}) EXPECT_FALSE(go->activeSelf());
  ObjectCommon::SetChildrenActive(root, true);
  EXPECT_FALSE(root->activeSelf());
  for (engine::GameObject* go : {a, a1, a2, b}) EXPECT_TRUE(go->activeSelf());
  a2->SetActive(false);
  EXPECT_TRUE(ObjectCommon::SetObjAllChildLayer(root, 5));
  for (engine::GameObject* go : {root, a, a1, a2, b}) EXPECT_EQ(go->layer(), 5);
  ObjectCommon::SetObjectAndChildrenLayer(a, 7);
  EXPECT_EQ(a2->layer(), 7);
  EXPECT_EQ(b->layer(), 5);
  EXPECT_FALSE(ObjectCommon::SetObjAllChildLayer(nullptr, 1));
}

TEST_F(ObjectCommonTest, DestroyingChildrenDetachesThemAtOnce) {
  engine::Handle<engine::GameObject> gone(a1);
  ObjectCommon::DestoryChildren(root);
  EXPECT_EQ(root->transform()->childCount(), 0);
  EXPECT_EQ(a->transform()->childCount(), 0);
  EXPECT_TRUE(gone);
  Step();
  EXPECT_FALSE(gone);
}

TEST_F(ObjectCommonTest, ClonesKeepTheirWorldPlaceButGetScaleOne) {
  root->transform()->set_position({10, 0, 0});
  root->transform()->set_localScale({2, 2, 2});
  b->transform()->set_position({3, 4, 0});
  engine::GameObject* tmpl = engine::GameObject::Create("tmpl");
  tmpl->transform()->set_position({1, 2, 3});
  tmpl->SetActive(false);
  engine::GameObject* clone = ObjectCommon::CloneToParent(tmpl, b);
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->activeSelf());
  EXPECT_EQ(clone->transform()->parent(), b->transform());
  EXPECT_EQ(clone->transform()->position(), (engine::Vector3{1, 2, 3}));
  EXPECT_EQ(clone->transform()->localScale(), engine::Vector3::one());
  auto* text = ObjectCommon::CloneToParent(a1->GetComponent<engine::Text>(), root);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->transform()->parent(), root->transform());
}

}  // namespace
}  // namespace widgets
