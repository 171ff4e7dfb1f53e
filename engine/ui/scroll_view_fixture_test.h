// A scroll view as layouts build one: the view (400 x 500 by default, pivot in the middle) whose
// viewport "Viewport" fills it with its pivot at the top left, and the content "Viewport/Content"
// stretched along the viewport's top, pivot at the top left, no height yet.
#pragma once

#include <string>

#include "engine/game_object.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"

namespace engine::testing_ui {

inline engine::RectTransform* Rect(engine::GameObject* parent, const std::string& name,
                                   engine::Vector2 anchorMin, engine::Vector2 anchorMax,
                                   engine::Vector2 pivot, engine::Vector2 sizeDelta) {
  engine::GameObject* go = engine::GameObject::Create(name, parent ? parent->transform() : nullptr);
  auto* rect = go->AddComponent<engine::RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->pivot = pivot;
  rect->sizeDelta = sizeDelta;
  return rect;
}

// The scroll view with its viewport and content (no list on it).
inline engine::ScrollRect* BuildScrollView(engine::GameObject* parent, const std::string& name,
                                           engine::Vector2 size = {400, 500}) {
  engine::RectTransform* view = Rect(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, size);
  engine::RectTransform* viewport =
      Rect(view->gameObject(), "Viewport", {0, 0}, {1, 1}, {0, 1}, {});
  Rect(viewport->gameObject(), "Content", {0, 1}, {1, 1}, {0, 1}, {0, 0});
  return view->gameObject()->AddComponent<engine::ScrollRect>();
}

}  // namespace engine::testing_ui
