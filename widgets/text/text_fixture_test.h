// The rich-text tests' fixture: a sprite sheet of 64 × 32 pixels whose pictures are smile_0,
// smile_1, smile_2, bar, cat (16 × 16 each, left to right on the lower row, then cat above
// smile_0) and icons/coin.png (the upper row's second cell), smile_0's cell red and every other
// pixel green; and a text object "text" (400 × 100, pivot at the upper left) of font size 20
// with a picture layer "text/sprites" that shows the sheet.
#pragma once

#include <memory>
#include <string>

#include "engine/game_object.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "widgets/text/sprite_asset.h"
#include "widgets/text/sprite_graphic.h"

namespace widgets::testing_text {

class RichTextTest : public testing_support::EngineTest {
 protected:
  RichTextTest() : sheetTexture(64, 32, "sheet") {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool red = x < 16 && y < 16;  // y counted from the bottom
        sheetTexture.SetPixel(
            x, 31 - y, red ? engine::Color32{255, 0, 0, 255} : engine::Color32{0, 255, 0, 255});
      }
    sheet.texSource = &sheetTexture;
    const char* names[] = {"smile_0", "smile_1", "smile_2", "bar"};
    for (int i = 0; i < 4; ++i)
      sheet.listSpriteInfor.push_back(
          {i + 1, names[i], {}, {16.0f * static_cast<float>(i), 0, 16, 16}, {}});
    sheet.listSpriteInfor.push_back({5, "cat", {}, {0, 16, 16, 16}, {}});
    sheet.listSpriteInfor.push_back({6, "icons/coin.png", {}, {16, 16, 16, 16}, {}});
  }

  // The text object with its picture layer; `T` is the text class.
  template <class T>
  T* MakeText(const std::string& str, bool withLayer = true) {
    root = engine::GameObject::Create("text");
    auto* rt = root->AddComponent<engine::RectTransform>();
    rt->sizeDelta = {400, 100};
    rt->pivot = {0, 1};
    if (withLayer) {
      engine::GameObject* layer = engine::GameObject::Create("sprites", root->transform());
      auto* lr = layer->AddComponent<engine::RectTransform>();  // over the text, same pivot
      lr->anchorMin = {0, 0};
      lr->anchorMax = {1, 1};
      lr->sizeDelta = {0, 0};
      lr->pivot = {0, 1};
      graphic = layer->AddComponent<SpriteGraphic>();
      graphic->m_spriteAsset = &sheet;
    }
    T* text = root->AddComponent<T>();
    text->fontSize = 20;
    text->text = str;
    text->SetVerticesDirty();
    return text;
  }

  static float Advance(char c) { return engine::TextGenerator::Advance(c, 20); }

  engine::Texture2D sheetTexture;
  SpriteAsset sheet;
  engine::GameObject* root = nullptr;
  SpriteGraphic* graphic = nullptr;
};

}  // namespace widgets::testing_text
