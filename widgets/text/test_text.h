// TestText: a UI text with clickable, underlined links ("<a href=NAME>TEXT</a>", shown blue):
// a click on a link writes "!!!!!!!!!!!!!!!!!!!!!!!OnPointerClick  " and the link's name to the
// engine log. The stored text keeps the link markup; only the laid-out text is rewritten. Its
// underlines hang below the link boxes.
//
// Main thread only. Owned by its game object.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/ui/canvas_renderer.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/ui_components.h"
#include "widgets/text/inline_text_base.h"

namespace widgets {

class TestText : public engine::Text, public engine::IPointerHandler {
 public:
  using HrefInfo = TextHrefInfo;
  using HrefClickEvent = engine::UIEvent<std::string>;
  std::vector<HrefInfo> m_HrefInfos;
  std::array<engine::UIVertex, 4> m_TempVerts{};
  HrefClickEvent& onHrefClick() { return m_OnHrefClick; }

  void OnPopulateMesh(engine::VertexHelper& vh) override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
  // The click test at a point of the text's local space; false when no box holds it.
  bool ClickAt(engine::Vector2 local);

 private:
  HrefClickEvent m_OnHrefClick;
  engine::TextGenerator m_underline;
};

}  // namespace widgets
