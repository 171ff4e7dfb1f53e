// The chat screen: sending (button, Return with input), "<#name>" tags turned into picture tags
// (plain names only), bubbles sized to their text and stacked, the content grown, the scroll to
// the end at the next scroll-bar change, the F1 message and the emoji panel.
#include "widgets/text/chatting_inline_sprite.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/game_object.h"
#include "engine/keyboard.h"
#include "engine/random.h"
#include "engine/transform.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/ui_components.h"
#include "testing/log_capture.h"
#include "widgets/text/inlie_sprite_text.h"
#include "widgets/text/inlie_text.h"
#include "widgets/text/text_fixture_test.h"

namespace widgets {
namespace {

using testing_text::RichTextTest;

engine::RectTransform* Rect(engine::GameObject* go, engine::Vector2 size) {
  auto* r = go->AddComponent<engine::RectTransform>();
  r->sizeDelta = size;
  r->pivot = {0.5F, 1};
  return r;
}

template <class Screen, class TextT>
struct ChatScreen {
  explicit ChatScreen(SpriteAsset* sheet) {
    engine::GameObject* root = engine::GameObject::Create("chat");
    Rect(root, {600, 800});
    content = Rect(engine::GameObject::Create("content", root->transform()), {600, 300});
    auto makeBubble = [&](const char* name) {
      engine::GameObject* b = engine::GameObject::Create(name, root->transform());
      Rect(b, {100, 100})->anchoredPosition = {name[0] == 'l' ? -150.0F : 150.0F, 0};
      engine::GameObject* t = engine::GameObject::Create("Text", b->transform());
      Rect(t, {300, 60});
      auto* text = t->AddComponent<TextT>();
      text->fontSize = 20;
      text->m_spriteAsset = sheet;
      engine::GameObject* layer = engine::GameObject::Create("sprites", t->transform());
      Rect(layer, {300, 60});
      layer->AddComponent<SpriteGraphic>()->m_spriteAsset = sheet;
      b->SetActive(false);
      return b;
    };
    input =
        engine::GameObject::Create("input", root->transform())->AddComponent<engine::InputField>();
    send = engine::GameObject::Create("send", root->transform())->AddComponent<engine::Button>();
    emoji = engine::GameObject::Create("emoji", root->transform())->AddComponent<engine::Button>();
    panel = engine::GameObject::Create("panel", root->transform());
    for (const char* n : {"smile", "cat"})
      engine::GameObject::Create(n, panel->transform())->AddComponent<engine::Button>();
    panel->SetActive(false);
    bar = engine::GameObject::Create("bar", root->transform())->AddComponent<engine::Scrollbar>();
    screen = root->AddComponent<Screen>();
    screen->m_InputText = input;
    screen->m_SendButton = send;
    screen->m_EmojiButton = emoji;
    screen->m_EmojiPanel = panel;
    screen->m_ChatContent = content;
    screen->m_PreChatItem = makeBubble("right");
    screen->m_PreChatItemLeft = makeBubble("left");
    screen->m_VerticalScrollbar = bar;
  }
  // The bubbles under the content, in order.
  engine::GameObject* Bubble(int i) const {
    return content->transform()->GetChild(i)->gameObject();
  }
  TextT* BubbleText(int i) const {
    return Bubble(i)->transform()->Find("Text")->template GetComponent<TextT>();
  }

  engine::RectTransform* content = nullptr;
  engine::InputField* input = nullptr;
  engine::Button* send = nullptr;
  engine::Button* emoji = nullptr;
  engine::GameObject* panel = nullptr;
  engine::Scrollbar* bar = nullptr;
  Screen* screen = nullptr;
};

class ChattingInlineSpriteTest : public RichTextTest {
 protected:
  void Click(engine::Button* b) {
    engine::PointerEventData d;
    d.target = b->gameObject();
    b->OnPointer(engine::PointerEvent::Click, d);
  }
};

TEST(ReplaceEmojiTags, PlainNamesBecomePictureTagsOthersStayAsTyped) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"hi<#smile>", "hi<quad name=smile size=56 width=1 />"},
      {"<#a><#b_2>!", "<quad name=a size=56 width=1 /><quad name=b_2 size=56 width=1 />!"},
      {"no tags", "no tags"},
      {"<#>", "<#>"},
      // From other players: a path, an address or more markup never reaches a picture name.
      {"<#../secret>", "<#../secret>"},
      {"<#http://x/y>", "<#http://x/y>"},
      {"<#x size=999 width=9 />", "<#x size=999 width=9 />"},
      {"<#a\nb>", "<#a\nb>"},  // one line only
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceEmojiTags(c.in), c.out) << c.in;
}

TEST_F(ChattingInlineSpriteTest, SendingPostsSizedStackedBubblesAndScrollsToTheEnd) {
  ChatScreen<ChattingInlineSprite, InlieText> chat(&sheet);
  Step();
  chat.input->set_text("  hello there<#smile>  ");
  Click(chat.send);
  ASSERT_EQ(chat.content->transform()->childCount(), 1);
  EXPECT_EQ(chat.input->text(), "");
  InlieText* text = chat.BubbleText(0);
  EXPECT_EQ(text->text, "hello there<quad name=smile size=56 width=1 />");
  EXPECT_TRUE(chat.Bubble(0)->activeSelf());
  engine::TextGenerator gen;
  const float w1 = gen.GetPreferredWidth(text->text, text->GetGenerationSettings({}));
  const float h1 = gen.GetPreferredHeight(text->text, text->GetGenerationSettings({300, 0}));
  ASSERT_GT(w1 + 20, 105);
  ASSERT_LT(w1 + 20, 300);
  auto* r1 = chat.Bubble(0)->GetComponent<engine::RectTransform>();
  EXPECT_EQ(r1->sizeDelta, (engine::Vector2{w1 + 20, h1 + 50}));
  EXPECT_EQ(r1->anchoredPosition, (engine::Vector2{150, -10})) << "the template's x kept";
  EXPECT_EQ(chat.screen->chatAddHeight(), 10 + h1 + 50 + 64 + 10);
  EXPECT_EQ(chat.content->sizeDelta.y, 300) << "still fits";

  // The next change of the scroll bar goes to the end, once.
  chat.bar->set_value(0.7F);
  EXPECT_EQ(chat.bar->value(), 0);
  chat.bar->set_value(0.4F);
  EXPECT_EQ(chat.bar->value(), 0.4F);

  // A short message: at least 105 wide; a long one: limited by the text's width.
  chat.input->set_text("a");
  Click(chat.send);
  chat.input->set_text(std::string(80, 'w'));
  Click(chat.send);
  ASSERT_EQ(chat.content->transform()->childCount(), 3);
  auto* r2 = chat.Bubble(1)->GetComponent<engine::RectTransform>();
  auto* r3 = chat.Bubble(2)->GetComponent<engine::RectTransform>();
  EXPECT_EQ(r2->sizeDelta.x, 105);
  EXPECT_EQ(r3->sizeDelta.x, 300);
  EXPECT_EQ(r2->anchoredPosition.y, -(10 + h1 + 50 + 74));
  EXPECT_EQ(r3->anchoredPosition.y, -(10 + h1 + 50 + 74 + r2->sizeDelta.y + 74));
  const float total = 10 + h1 + 50 + 74 + r2->sizeDelta.y + 74 + r3->sizeDelta.y + 74;
  EXPECT_EQ(chat.screen->chatAddHeight(), total);
  EXPECT_EQ(chat.content->sizeDelta, (engine::Vector2{600, total})) << "the content grew";
  // The picture in the bubble is found on the sheet.
  Step(0);
  EXPECT_EQ(text->listSprite.size(), 1U);
}

TEST_F(ChattingInlineSpriteTest, ReturnSendsOnlyANonEmptyInput) {
  ChatScreen<ChattingInlineSprite, InlieText> chat(&sheet);
  Step();
  engine::Keyboard::PressForTesting(engine::KeyCode::Return);
  Step();
  EXPECT_EQ(chat.content->transform()->childCount(), 0);
  chat.input->set_text("hello");
  engine::Keyboard::PressForTesting(engine::KeyCode::Return);
  Step();
  ASSERT_EQ(chat.content->transform()->childCount(), 1);
  EXPECT_EQ(chat.BubbleText(0)->text, "hello");
  EXPECT_EQ(chat.input->text(), "");
}

TEST_F(ChattingInlineSpriteTest, F1PostsALeftMessageWithARandomPicture) {
  ChatScreen<ChattingInlineSprite, InlieText> chat(&sheet);
  Step();
  chat.input->set_text("draft");
  engine::Random::InitState(7);
  const int pick = engine::Random::Range(0, 8);
  engine::Random::InitState(7);
  engine::Keyboard::PressForTesting(engine::KeyCode::F1);
  Step();
  ASSERT_EQ(chat.content->transform()->childCount(), 1);
  EXPECT_EQ(chat.Bubble(0)->GetComponent<engine::RectTransform>()->anchoredPosition.x, -150)
      << "the left-side bubble";
  EXPECT_EQ(chat.BubbleText(0)->text, std::string("按下F1,我会自动说话:<quad name=") +
                                          ChattingInlineSprite::kF1Pictures[pick] +
                                          " size=56 width=1 />,show一个emoji");
  EXPECT_EQ(chat.input->text(), "draft") << "the player's draft stays";
}

TEST_F(ChattingInlineSpriteTest, TheEmojiPanelTogglesAndItsButtonsAppendTags) {
  ChatScreen<ChattingInlineSprite, InlieText> chat(&sheet);
  Step();
  EXPECT_EQ(chat.screen->emojiButtonCount(), 2);
  Click(chat.emoji);
  EXPECT_TRUE(chat.panel->activeSelf());
  Click(chat.emoji);
  EXPECT_FALSE(chat.panel->activeSelf());
  Click(chat.emoji);
  chat.input->set_text("hey ");
  Click(chat.panel->transform()->GetChild(0)->gameObject()->GetComponent<engine::Button>());
  Click(chat.panel->transform()->GetChild(1)->gameObject()->GetComponent<engine::Button>());
  EXPECT_EQ(chat.input->text(), "hey <#smile><#cat>");
  Click(chat.send);
  EXPECT_EQ(chat.BubbleText(0)->text,
            "hey <quad name=smile size=56 width=1 /><quad name=cat size=56 width=1 />");
}

TEST_F(ChattingInlineSpriteTest, TheTwinPostsOverTheSharedLayerTextAndLogsItsButtons) {
  testing_support::LogCapture log;
  ChatScreen<ChattingInlineSprite_new, InlieSpriteText> chat(&sheet);
  Step();
  EXPECT_EQ(log.Count(engine::LogType::Log, "2"), 1);
  chat.input->set_text("<#cat>");
  Click(chat.send);
  ASSERT_EQ(chat.content->transform()->childCount(), 1);
  EXPECT_EQ(chat.BubbleText(0)->text, "<quad name=cat size=56 width=1 />");
  EXPECT_GE(chat.Bubble(0)->GetComponent<engine::RectTransform>()->sizeDelta.x, 105);
}

}  // namespace
}  // namespace widgets
