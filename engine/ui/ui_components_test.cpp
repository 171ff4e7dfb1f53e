#include "engine/ui/ui_components.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/object_template.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

class UIComponentsTest : public testing_support::EngineTest {
 protected:
  UIComponentsTest() { RegisterUIComponents(); }
};

TEST_F(UIComponentsTest, TemplatesSetTheWidgetsFieldsAndRectanglesFollowTheirAnchors) {
  Result<GameObject*> built = ObjectTemplate::BuildFromText(R"({
      "name": "root", "components": [{"type": "RectTransform", "data": {"sizeDelta": [800, 600]}}],
      "children": [
        {"name": "fill", "components": [
          {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-20, -10]}},
          {"type": "Image", "data": {"color": [1, 2, 3, 4], "sprite": "icon"}}]},
        {"name": "name", "components": [
          {"type": "InputField", "data": {"characterLimit": 3, "text": "abc"}}]},
        {"name": "pick", "components": [
          {"type": "Dropdown", "data": {"options": ["a", "b"], "value": 1}}]}]})",
                                                            nullptr);
  ASSERT_TRUE(built.ok()) << built.message();
  Transform* root = (*built)->transform();
  auto* fill = root->Find("fill")->GetComponent<RectTransform>();
  EXPECT_EQ(fill->size(), (Vector2{780, 590}));
  EXPECT_EQ(root->Find("fill")->GetComponent<Image>()->color, (Color32{1, 2, 3, 4}));
  EXPECT_EQ(root->Find("fill")->GetComponent<Image>()->spriteName, "icon");
  fill->set_offsetMin({10, 20});
  fill->set_offsetMax({-30, -40});
  EXPECT_EQ(fill->offsetMin(), (Vector2{10, 20}));
  EXPECT_EQ(fill->offsetMax(), (Vector2{-30, -40}));
  EXPECT_EQ(fill->size(), (Vector2{760, 540}));
  EXPECT_EQ(root->Find("name")->GetComponent<InputField>()->text(), "abc");
  EXPECT_EQ(root->Find("pick")->GetComponent<Dropdown>()->value(), 1);

  // A copy keeps the fields.
  GameObject* copy = Object::Instantiate(*built);
  EXPECT_EQ(copy->transform()->Find("fill")->GetComponent<RectTransform>()->offsetMin(),
            (Vector2{10, 20}));
  EXPECT_EQ(copy->transform()->Find("pick")->GetComponent<Dropdown>()->options.size(), 2u);
}

// A rectangle is the object's transform: it takes the plain one's place with its parent,
// children, sibling position and local values, is found as the transform, stays one through a
// copy and a template, and goes only with its object.
TEST_F(UIComponentsTest, ARectangleIsTheObjectsTransform) {
  GameObject* parent = GameObject::Create("parent");
  GameObject* before = GameObject::Create("before", parent->transform());
  GameObject* go = GameObject::Create("go", parent->transform());
  GameObject::Create("after", parent->transform());
  GameObject* child = GameObject::Create("child", go->transform());
  Transform* plain = go->transform();
  plain->set_localPosition({1, 2, 3});
  plain->set_localScale({2, 2, 2});
  Handle<Transform> oldHandle(plain);

  auto* rect = go->AddComponent<RectTransform>();
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(go->transform(), rect);
  EXPECT_EQ(go->GetComponent<Transform>(), rect);
  EXPECT_EQ(go->GetComponents<Transform>().size(), 1u);
  EXPECT_EQ(go->components().front(), rect);
  EXPECT_FALSE(oldHandle) << "the plain transform is gone";
  EXPECT_EQ(rect->parent(), parent->transform());
  EXPECT_EQ(rect->GetSiblingIndex(), 1);
  EXPECT_EQ(parent->transform()->Find("go"), rect);
  EXPECT_EQ(child->transform()->parent(), rect);
  EXPECT_EQ(rect->Find("child"), child->transform());
  EXPECT_EQ(rect->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(rect->localScale(), (Vector3{2, 2, 2}));
  EXPECT_EQ(before->transform()->GetSiblingIndex(), 0);

  // Adding it again keeps the one it has; it cannot be destroyed apart from its object.
  EXPECT_EQ(go->AddComponent<RectTransform>(), rect);
  Object::DestroyImmediate(rect);
  EXPECT_TRUE(rect->IsAlive());
  EXPECT_EQ(log().Count(LogType::Error,
                        "Destroying a transform is not permitted; destroy its game object 'go' "
                        "instead"),
            1);

  // Copies and templates have it as their transform.
  rect->sizeDelta = {30, 40};
  GameObject* copy = Object::Instantiate(go);
  auto* copied = dynamic_cast<RectTransform*>(copy->transform());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->sizeDelta, (Vector2{30, 40}));
  EXPECT_EQ(copied->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(copy->transform()->Find("child")->parent(), copied);
  Result<GameObject*> built = ObjectTemplate::BuildFromText(
      R"({"name": "t", "components": [{"type": "RectTransform", "data": {"sizeDelta": [5, 6]}}],
          "children": [{"name": "c", "components": [{"type": "RectTransform"}]}]})",
      nullptr);
  ASSERT_TRUE(built.ok()) << built.message();
  auto* tr = dynamic_cast<RectTransform*>((*built)->transform());
  ASSERT_NE(tr, nullptr);
  EXPECT_EQ(tr->sizeDelta, (Vector2{5, 6}));
  EXPECT_EQ(tr->Find("c")->parent(), tr);
  EXPECT_NE(dynamic_cast<RectTransform*>(tr->Find("c")), nullptr);
}

TEST_F(UIComponentsTest, ValueListenersRunOnlyOnChangesAndInputIsCutByCharacters) {
  GameObject* go = GameObject::Create("w");
  auto* toggle = go->AddComponent<Toggle>();
  auto* slider = go->AddComponent<Slider>();
  auto* input = go->AddComponent<InputField>();
  std::vector<std::string> seen;
  toggle->onValueChanged.AddListener([&](bool v) { seen.push_back(v ? "on" : "off"); });
  slider->onValueChanged.AddListener([&](float v) { seen.push_back(std::to_string(v)); });
  input->onValueChanged.AddListener([&](std::string t) { seen.push_back(t); });
  toggle->set_isOn(false);  // unchanged
  toggle->set_isOn(true);
  slider->set_value(5);  // clamped to 1
  slider->set_value(1);  // unchanged
  input->characterLimit = 2;
  input->set_text("\xC3\xA9\xC3\xA9\xC3\xA9");  // three two-byte characters
  EXPECT_EQ(seen, (std::vector<std::string>{"on", std::to_string(1.0f), "\xC3\xA9\xC3\xA9"}));
}

TEST_F(UIComponentsTest, ClicksReachOnlyActiveInteractableWidgets) {
  GameObject* panel = GameObject::Create("panel");
  auto* group = panel->AddComponent<CanvasGroup>();
  GameObject* go = GameObject::Create("btn", panel->transform());
  auto* button = go->AddComponent<Button>();
  auto* trigger = go->AddComponent<EventTrigger>();
  int clicks = 0;
  std::vector<PointerEvent> pointer;
  button->onClick.AddListener([&] { ++clicks; });
  for (PointerEvent e : {PointerEvent::Down, PointerEvent::Up, PointerEvent::Click})
    trigger->On(e).AddListener([&pointer, e](const PointerEventData& d) {
      EXPECT_EQ(d.target->name(), "btn");
      pointer.push_back(e);
    });
  struct Case {
    const char* what;
    std::function<void()> set;
    int clicks;
  };
  const std::vector<Case> cases = {
      {"plain", [] {}, 1},
      {"not interactable", [&] { button->interactable = false; }, 1},
      {"group not interactable", [&] { button->interactable = true, group->interactable = false; },
       1},
      {"parent inactive", [&] { group->interactable = true, panel->SetActive(false); }, 1},
      {"active again", [&] { panel->SetActive(true); }, 2},
  };
  for (const Case& c : cases) {
    c.set();
    UIInput::Click(go);
    EXPECT_EQ(clicks, c.clicks) << c.what;
  }
  EXPECT_EQ(pointer.size(), 12u);  // every click but the one on the inactive object
  EXPECT_FALSE(UIInput::Click(nullptr));
}

}  // namespace
}  // namespace engine
