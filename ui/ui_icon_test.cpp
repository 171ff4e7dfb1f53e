/*
 * Builds a panel template from JSON text, copies it, and checks the icons and raw images of both
 * trees against one table of expected values. The children cover a web texture icon, an icon with
 * the other members set, one without data and one whose data has the wrong types.
 */
#include "ui/ui_icon.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/object.h"
#include "engine/object_template.h"
#include "engine/transform.h"
#include "ui/panel_fixture_test.h"

namespace ui {
namespace {

using IconTemplateTest = testing_ui::UITest;

// A panel template sets the icons' members; a copy of the template (as a panel is) keeps them,
// and a "webtexture" icon is invisible from the start.
TEST_F(IconTemplateTest, TemplatesSetTheIconsMembers) {
  // The "odd" child gives a number for a string, a string for a bool and null for a string. None
  // of them may replace a default, so its row in the table below equals the row of "plain".
  auto built = engine::ObjectTemplate::BuildFromText(R"({"name": "p_IconPanel", "children": [
      {"name": "web", "components": [{"type": "RawImage"},
          {"type": "UIIcon", "data": {"mGroup": "webtexture"}}]},
      {"name": "single", "components": [{"type": "RawImage"},
          {"type": "UIIcon", "data": {"mGroup": "head", "IsSingle": true, "m_isurl": true,
                                      "mLastIcon": "gold", "m_WebUrl": "https://cdn/a.png"}}]},
      {"name": "plain", "components": [{"type": "RawImage"}, {"type": "UIIcon"}]},
      {"name": "odd", "components": [{"type": "RawImage"},
          {"type": "UIIcon", "data": {"mGroup": 5, "IsSingle": "yes", "mLastIcon": null}}]}]})",
                                                     nullptr);
  ASSERT_TRUE(built) << built.message();
  engine::GameObject* tmpl = built.value();
  tmpl->SetActive(false);
  auto* copy = static_cast<engine::GameObject*>(engine::Object::Instantiate(tmpl));
  ASSERT_NE(copy, nullptr);

  struct Case {
    const char* child;
    const char* group;
    bool single;
    bool url;
    const char* last;
    const char* webUrl;
    int alpha;
  };
  const Case cases[] = {
      {"web", "webtexture", false, false, "", "", 0},
      {"single", "head", true, true, "gold", "https://cdn/a.png", 255},
      {"plain", "common", false, false, "", "", 255},
      {"odd", "common", false, false, "", "", 255},
  };
  // Template and copy run through the same rows, so a member that is read from the data but lost
  // in copying fails for the copy alone; the trace names the root and the child.
  for (engine::GameObject* root : {tmpl, copy}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(root->name() + "/" + c.child);
      engine::Transform* t = root->transform()->Find(c.child);
      ASSERT_NE(t, nullptr);
      auto* icon = t->GetComponent<UIIcon>();
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->mGroup, c.group);
      EXPECT_EQ(icon->IsSingle, c.single);
      EXPECT_EQ(icon->m_isurl, c.url);
      EXPECT_EQ(icon->mLastIcon, c.last);
      EXPECT_EQ(icon->m_WebUrl, c.webUrl);
      EXPECT_EQ(t->GetComponent<engine::RawImage>()->color.a, c.alpha);
    }
  }
}

}  // namespace
}  // namespace ui
