// AutoFitTextSize: fits a chat bubble's background (the rectangle of the text's parent) to the
// preferred size of its text. SetSize, once at creation and whenever the panel manager sets the
// text: when the preferred width moved by more than 0.01, the background becomes
//   width  m_min_size + m_offset_x for a short text, the text rectangle's width + m_offset_x for
//          a long one with m_multline, else the preferred width + m_offset_x;
//   height the preferred height + m_offset_y;
// with m_Lower_corner_alignment its lower edge stays put, and without m_iscenter the text sits
// m_offset_x / 2 in from the left (right with m_isFlip), m_text_offset up.
//
// Main thread only. Owned by its game object; the text and the background are borrowed.
#pragma once

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/ui_components.h"
#include "ui/widget_components.h"

namespace widgets {

class AutoFitTextSize : public engine::MonoBehaviour, public ui::IAutoFitTextSize {
 public:
  float m_offset_x = 102;
  float m_offset_y = 160;
  float m_min_size = 500;
  float m_text_offset = 25;
  bool m_iscenter = true;
  bool m_multline = true;
  bool m_isFlip = false;
  bool m_Lower_corner_alignment = false;
  engine::Handle<engine::Text> m_ChatText;
  engine::Handle<engine::RectTransform> m_bg_rect;
  float m_cur_size = 0;

  void SetSize() override;

  void Awake() override { SetSize(); }
};

}  // namespace widgets
