// Page views on an object that carries the engine's scroll view:
//
// UIPageView: a horizontal pager whose pages are the children of the scroll content. After a
// drag it turns at most one page (when the drag reached m_turnPageParam of one page's step),
// glides to the target page each frame (an exponential approach at m_speed) and tells the
// callback the new page index.
//
// PassCardScrollView: a vertical list of cards, children of the content named by their index
// ("0", "1", ...), laid out downwards from the content's top. It tells which card sits at the
// bottom of the visible area and scrolls smoothly to a card.
//
// Main thread only. Components belong to their game objects.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class UIPageView : public engine::MonoBehaviour, public engine::IPointerHandler {
 public:
  using TurnPageCallback = std::function<void(int)>;

  engine::Handle<engine::ScrollRect> m_scrollRect;
  // Normalised x of each page; empty with fewer than two pages.
  std::vector<float> m_listPos;
  float m_stepWidth = 0;
  int m_targetIndex = 0;
  bool m_isDraging = false;
  float m_beginDragPos = 0;
  float m_speed = 5;
  float m_turnPageParam = 0.1f;
  TurnPageCallback m_turnPageCallback;

  void Awake() override { Init(nullptr); }
  // Stores the callback and reads the pages anew.
  void Init(TurnPageCallback callback);
  // Sets the target page and tells the callback; an index outside the pages is ignored.
  void JumpTo(int index);
  void OnBeginDrag(const engine::PointerEventData& eventData);
  void OnEndDrag(const engine::PointerEventData& eventData);
  void Update() override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;

 private:
  bool HasPages() const;
};

class PassCardScrollView : public engine::MonoBehaviour {
 public:
  engine::Handle<engine::ScrollRect> m_scrollRect;
  engine::Handle<engine::RectTransform> m_rtScrollRect;

  void Start() override;
  // The name of the card whose bottom band holds the visible area's bottom edge, or none.
  std::optional<std::string> CalculateBottomIndex() const;
  // Tweens the content over `time` seconds so the card's centre sits at the viewport's centre
  // (never above the top); a missing card does nothing.
  void JumpTo(int index, float time);
};

}  // namespace widgets
