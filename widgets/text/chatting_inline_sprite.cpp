#include "widgets/text/chatting_inline_sprite.h"

#include <algorithm>
#include <regex>
#include <string>

#include "engine/game_object.h"
#include "engine/keyboard.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/transform.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/ui_components.h"
#include "widgets/text/inlie_sprite_text.h"
#include "widgets/text/inlie_text.h"
#include "widgets/text/sprite_asset.h"

namespace widgets {
namespace {

std::string Trim(std::string_view s) {
  const char* ws = " \t\r\n\v\f";
  const auto b = s.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(ws);
  return std::string(s.substr(b, e - b + 1));
}

}  // namespace

std::string ReplaceEmojiTags(std::string_view message) {
  // '.' stops at line ends: a tag lies within one line.
  static const std::regex kTag("<#(.+?)>");
  std::string out;
  std::string input(message);
  auto begin = std::sregex_iterator(input.begin(), input.end(), kTag);
  std::size_t last = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    const auto pos = static_cast<std::size_t>(m.position(0));
    out.append(input, last, pos - last);
    const std::string name = m.str(1);
    if (IsSheetPictureName(name))
      out += "<quad name=" + name + " size=56 width=1 />";
    else
      out += m.str(0);
    last = pos + static_cast<std::size_t>(m.length(0));
  }
  out.append(input, last, std::string::npos);
  return out;
}

template <class TextT>
void ChattingScreen<TextT>::Start() {
  engine::Handle<ChattingScreen> self = this;
  if (engine::Button* send = m_SendButton.get())
    send->onClick.AddListener([self] {
      if (self) self->ClickSendMessageBtn();
    });
  if (engine::Scrollbar* bar = m_VerticalScrollbar.get())
    bar->onValueChanged.AddListener([self](float) {
      if (!self || !self->m_isAddNewItem) return;
      self->m_isAddNewItem = false;
      if (engine::Scrollbar* b = self->m_VerticalScrollbar.get()) b->set_value(0);
    });
  if (engine::Button* emoji = m_EmojiButton.get())
    emoji->onClick.AddListener([self] {
      if (!self) return;
      if (engine::GameObject* panel = self->m_EmojiPanel.get())
        panel->SetActive(!panel->activeSelf());
    });
  m_EmojiButtons = 0;
  if (engine::GameObject* panel = m_EmojiPanel.get()) {
    for (engine::Button* b : panel->GetComponentsInChildren<engine::Button>(true)) {
      const std::string tag = "<#" + b->gameObject()->name() + ">";
      b->onClick.AddListener([self, tag] {
        if (!self) return;
        if (engine::InputField* input = self->m_InputText.get())
          input->set_text(input->text() + tag);
      });
      ++m_EmojiButtons;
    }
  }
  if (LogsEmojiButtons()) engine::Debug::Log(std::to_string(m_EmojiButtons));
}

template <class TextT>
void ChattingScreen<TextT>::Update() {
  engine::InputField* input = m_InputText.get();
  if (engine::Keyboard::GetKeyDown(engine::KeyCode::Return) && input && !input->text().empty())
    ClickSendMessageBtn();
  if (engine::Keyboard::GetKeyDown(engine::KeyCode::F1)) {
    const int pick = engine::Random::Range(0, static_cast<int>(std::size(kF1Pictures)));
    AddChatItem(std::string("按下F1,我会自动说话:<quad name=") + kF1Pictures[pick] +
                    " size=56 width=1 />,show一个emoji",
                true);
  }
}

template <class TextT>
void ChattingScreen<TextT>::ClickSendMessageBtn() {
  engine::InputField* input = m_InputText.get();
  if (!input) return;
  AddChatItem(ReplaceEmojiTags(Trim(input->text())), false);
  input->set_text("");
}

template <class TextT>
void ChattingScreen<TextT>::AddChatItem(std::string_view message, bool leftSide) {
  engine::GameObject* tmpl =
      leftSide && m_PreChatItemLeft ? m_PreChatItemLeft.get() : m_PreChatItem.get();
  engine::RectTransform* content = m_ChatContent.get();
  if (!tmpl || !content) return;
  engine::GameObject* bubble = engine::Object::Instantiate(tmpl, content);
  bubble->SetActive(true);
  auto* rect = bubble->GetComponent<engine::RectTransform>();
  engine::Transform* textTf = bubble->transform()->Find("Text");
  TextT* text = textTf ? textTf->GetComponent<TextT>() : nullptr;
  if (!rect || !text) return;
  text->text = std::string(message);
  text->SetVerticesDirty();
  // Preferred sizes as the text generator lays the string out: one unwrapped line for the
  // width, wrapped at the text's width for the height.
  auto* textRect = text->template GetComponent<engine::RectTransform>();
  const float textWidth = textRect ? textRect->size().x : 0;
  engine::TextGenerator gen;
  const float preferredWidth = gen.GetPreferredWidth(text->text, text->GetGenerationSettings({}));
  const float preferredHeight =
      gen.GetPreferredHeight(text->text, text->GetGenerationSettings({textWidth, 0}));
  rect->sizeDelta = {std::max(std::min(preferredWidth + 20, textWidth), 105.0F),
                     preferredHeight + 50};
  rect->anchoredPosition = {rect->anchoredPosition.x, -m_ChatAddHeight};
  m_ChatAddHeight += rect->sizeDelta.y + 64 + 10;
  if (m_ChatAddHeight > content->sizeDelta.y)
    content->sizeDelta = {content->sizeDelta.x, m_ChatAddHeight};
  m_isAddNewItem = true;
}

template <class TextT>
void ChattingScreen<TextT>::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const ChattingScreen&>(source);
  m_InputText = map.Map(s.m_InputText);
  m_SendButton = map.Map(s.m_SendButton);
  m_EmojiButton = map.Map(s.m_EmojiButton);
  m_EmojiPanel = map.Map(s.m_EmojiPanel);
  m_ChatContent = map.Map(s.m_ChatContent);
  m_PreChatItem = map.Map(s.m_PreChatItem);
  m_PreChatItemLeft = map.Map(s.m_PreChatItemLeft);
  m_VerticalScrollbar = map.Map(s.m_VerticalScrollbar);
}

template class ChattingScreen<InlieText>;
template class ChattingScreen<InlieSpriteText>;

}  // namespace widgets
