// Budget of the inline-sprite rich text, beside its plain reference in the same run:
//   laying out a 200-character chat line with 5 picture tags (link rewriting, picture tags,
//   layout, placeholders, quads, picture mesh)  <= 3x
//     (reference: the text generator's plain layout of the same 200 characters).
#include <benchmark/benchmark.h>

#include <string>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/ui_components.h"
#include "widgets/text/inlie_text.h"
#include "widgets/text/sprite_asset.h"
#include "widgets/text/sprite_graphic.h"

namespace {

// 200 characters: words with 5 picture tags among them.
std::string ChatLine() {
  const std::string tag = "<quad name=smile size=24 width=1 />";
  std::string line;
  for (int i = 0; i < 5; ++i) line += "gg " + tag;
  while (line.size() < 200) line += 'x';
  line.resize(200);
  return line;
}

engine::TextGenerationSettings Settings() {
  engine::TextGenerationSettings s;
  s.fontSize = 20;
  s.generationExtents = {600, 200};
  s.pivot = {0, 1};
  return s;
}

void BM_PlainLayout200(benchmark::State& state) {
  engine::Engine e;
  const std::string line = ChatLine();
  engine::TextGenerator gen;
  for (auto _ : state) {
    gen.Populate(line, Settings());
    benchmark::DoNotOptimize(gen.verts().data());
  }
}
BENCHMARK(BM_PlainLayout200);

void BM_RichTextChatLine200With5Pictures(benchmark::State& state) {
  engine::Engine e;
  engine::Texture2D texture(64, 64, "sheet");
  widgets::SpriteAsset sheet;
  sheet.texSource = &texture;
  for (int i = 0; i < 8; ++i)
    sheet.listSpriteInfor.push_back(
        {i, "smile_" + std::to_string(i), {}, {8.0f * static_cast<float>(i), 0, 8, 8}, {}});
  engine::GameObject* go = engine::GameObject::Create("chat");
  auto* rt = go->AddComponent<engine::RectTransform>();
  rt->sizeDelta = {600, 200};
  rt->pivot = {0, 1};
  engine::GameObject* layer = engine::GameObject::Create("sprites", go->transform());
  layer->AddComponent<widgets::SpriteGraphic>()->m_spriteAsset = &sheet;
  auto* text = go->AddComponent<widgets::InlieText>();
  text->fontSize = 20;
  text->text = ChatLine();
  for (auto _ : state) {
    text->SetVerticesDirty();
    engine::RebuildGraphicMesh(*text);
    benchmark::DoNotOptimize(text->listSprite.data());
  }
  if (text->listSprite.size() != 5) state.SkipWithError("the line should show 5 pictures");
}
BENCHMARK(BM_RichTextChatLine200With5Pictures);

}  // namespace
