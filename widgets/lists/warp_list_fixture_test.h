// A recycled list as layouts build one: a scroll view `name` (400 x 500) whose viewport
// "Viewport" fills it (pivot at the top left), the content "Viewport/Content" stretched along the
// top with its pivot at the top left, and the item template "Viewport/Content/item" (400 x 100,
// anchored and pivoted at the top left), with a UIWarpContent on the view. Vertical with cells of
// 400 x 100 unless the caller changes them.
#pragma once

#include <string>

#include "engine/game_object.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/scroll_view_fixture_test.h"
#include "engine/ui/ui_components.h"
#include "widgets/lists/ui_warp_content.h"

namespace widgets::testing_lists {

using engine::testing_ui::BuildScrollView;
using engine::testing_ui::Rect;

inline UIWarpContent* BuildWarpList(engine::GameObject* parent, const std::string& name,
                                    int viewCount = 5) {
  engine::ScrollRect* scroll = BuildScrollView(parent, name);
  scroll->horizontal = false;
  engine::RectTransform* content = scroll->content();
  Rect(content->gameObject(), "item", {0, 1}, {0, 1}, {0, 1}, {400, 100});
  auto* list = scroll->gameObject()->AddComponent<UIWarpContent>();
  list->arrangement = UIWarpContent::Arrangement::Vertical;
  list->cellWidth = 400;
  list->cellHeight = 100;
  list->viewCount = viewCount;
  list->scrollRect = engine::Handle<engine::ScrollRect>(scroll);
  list->content = engine::Handle<engine::RectTransform>(content);
  list->goItemTemplate =
      engine::Handle<engine::GameObject>(content->transform()->Find("item")->gameObject());
  list->goItemTemplate->SetActive(false);
  return list;
}

}  // namespace widgets::testing_lists
