// ChattingInlineSprite and ChattingInlineSprite_new: the chat screen that comes with the inline
// picture texts (the first over InlieText, the second over InlieSpriteText). The send button, or
// the Return key with a non-empty input, posts the trimmed input as a bubble: each "<#name>"
// becomes the picture tag of that name, the bubble is sized to its text and stacked below the
// earlier ones, the input is emptied and the view scrolls to the end at the next change of the
// scroll bar. F1 posts a left-side message with a random picture; the emoji button shows or hides
// the emoji panel, whose buttons append "<#" + their object name + ">" to the input.
//
// Only plain picture names (IsSheetPictureName) become tags: a "<#...>" whose name reads as a
// path, an address or more markup stays as typed, so chat from other players cannot steer a
// picture lookup or a tag's size.
//
// Main thread only. Owned by its game object; the input, buttons, content, templates, panel and
// scroll bar are borrowed (set on the layout). Bubbles are children of the content.
#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object_template.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class RectTransform;
class Scrollbar;
}  // namespace engine

namespace widgets {

// Each "<#name>" of `message` (within one line) replaced by "<quad name=name size=56 width=1 />"
// when the name is a plain picture name; others are left as they are.
std::string ReplaceEmojiTags(std::string_view message);

// The screen's behaviour over the text class `TextT` of the bubbles' child "Text".
template <class TextT>
class ChattingScreen : public engine::MonoBehaviour {
 public:
  engine::Handle<engine::InputField> m_InputText;
  engine::Handle<engine::Button> m_SendButton;
  engine::Handle<engine::Button> m_EmojiButton;
  engine::Handle<engine::GameObject> m_EmojiPanel;
  // Where bubbles go, and the bubble templates (own messages, and the left side).
  engine::Handle<engine::RectTransform> m_ChatContent;
  engine::Handle<engine::GameObject> m_PreChatItem;
  engine::Handle<engine::GameObject> m_PreChatItemLeft;
  engine::Handle<engine::Scrollbar> m_VerticalScrollbar;

  // The F1 message's pictures; one is chosen with the engine's random numbers.
  static constexpr const char* kF1Pictures[] = {"sick",  "watermelon", "run",       "die",
                                                "angry", "bleeding",   "nurturing", "idle"};

  void Start() override;
  void Update() override;

  // The send button's action: the trimmed input as an own bubble, then the input emptied.
  void ClickSendMessageBtn();
  // Posts `message` (tags replaced) as a bubble from the left template (else the own one) or
  // the own template.
  void AddChatItem(std::string_view message, bool leftSide);

  // Height taken by the bubbles so far, 10 before the first.
  float chatAddHeight() const { return m_ChatAddHeight; }
  int emojiButtonCount() const { return m_EmojiButtons; }

  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

 protected:
  // Whether Start logs the number of emoji buttons.
  virtual bool LogsEmojiButtons() const { return false; }

 private:
  float m_ChatAddHeight = 10;
  bool m_isAddNewItem = false;
  int m_EmojiButtons = 0;
};

class InlieText;
class InlieSpriteText;

class ChattingInlineSprite : public ChattingScreen<InlieText> {};

class ChattingInlineSprite_new : public ChattingScreen<InlieSpriteText> {
 protected:
  bool LogsEmojiButtons() const override { return true; }
};

extern template class ChattingScreen<InlieText>;
extern template class ChattingScreen<InlieSpriteText>;

}  // namespace widgets
