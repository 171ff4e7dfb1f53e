#include "engine/ui/ui_renderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

class UIRendererTest : public testing_support::EngineTest {
 protected:
  // A rectangle under `parent` from anchor corners and offsets, with an image of `color`.
  GameObject* Box(const char* name, Transform* parent, Vector2 amin, Vector2 amax, Vector2 omin,
                  Vector2 omax, Color32 color) {
    GameObject* go = GameObject::Create(name, parent);
    auto* r = go->AddComponent<RectTransform>();
    r->anchorMin = amin;
    r->anchorMax = amax;
    r->sizeDelta = {0, 0};
    r->anchoredPosition = {0, 0};
    r->set_offsetMin(omin);
    r->set_offsetMax(omax);
    go->AddComponent<Image>()->color = color;
    return go;
  }
  static Color32 At(const Texture2D& pic, int x, int yUp) {
    return pic.GetPixel(x, pic.height() - 1 - yUp);
  }
};

TEST_F(UIRendererTest, RectanglesImagesMasksAndGroupsAreDrawnInSiblingOrder) {
  const Color32 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  GameObject* root = Box("root", nullptr, {0, 0}, {1, 1}, {0, 0}, {0, 0}, red);
  GameObject* clipper = Box("clip", root->transform(), {0, 0}, {0.5f, 0.5f}, {0, 0}, {0, 0}, red);
  clipper->AddComponent<Mask>()->showMaskGraphic = false;
  // Reaches beyond its masked parent: only the part inside is drawn.
  Box("wide", clipper->transform(), {0, 0}, {1, 1}, {10, 10}, {40, 40}, green);
  GameObject* faded = Box("faded", root->transform(), {1, 1}, {1, 1}, {-20, -20}, {0, 0}, blue);
  faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
  GameObject* hidden = Box("hidden", root->transform(), {0, 1}, {0, 1}, {0, -20}, {20, 0}, blue);
  hidden->SetActive(false);

  std::unique_ptr<Texture2D> pic = UIRenderer::Render(100, 80);
  ASSERT_EQ(pic->width(), 100);
  struct Case {
    int x, y;
    Color32 expected;
    const char* what;
  };
  const Case cases[] = {
      {5, 5, red, "mask graphic not shown: the root shows through"},
      {20, 20, green, "child inside its mask"},
      {49, 39, green, "child at the mask's corner"},
      {60, 45, red, "child clipped by the mask"},
      {95, 75, {128, 0, 128, 255}, "half-transparent group over red"},
      {5, 75, red, "inactive object not drawn"},
  };
  for (const Case& c : cases) EXPECT_EQ(At(*pic, c.x, c.y), c.expected) << c.what;
}

TEST_F(UIRendererTest, TextsAreDrawnWithTheFont) {
  if (!UIRenderer::LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "no DejaVu font";
  EXPECT_FALSE(UIRenderer::LoadFont("/nonexistent.ttf"));
  ASSERT_TRUE(UIRenderer::LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  GameObject* go = GameObject::Create("label");
  auto* r = go->AddComponent<RectTransform>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  r->sizeDelta = {0, 0};
  auto* text = go->AddComponent<Text>();
  text->text = "Hold'em";
  text->fontSize = 24;
  std::unique_ptr<Texture2D> pic = UIRenderer::Render(120, 40);
  int lit = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; ++x) lit += pic->GetPixel(x, y).r > 128;
  EXPECT_GT(lit, 50);
  EXPECT_EQ(pic->GetPixel(2, 2), (Color32{0, 0, 0, 255}));  // the corner stays clear
}

// Line feeds start new lines stacked around the middle; carriage returns draw nothing.
// The program's private memory (resident anonymous pages), in kB; -1 when it cannot be read.
long PrivateMemoryKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "RssAnon:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 10, '\n');
  }
  return -1;
}

// The font's file (DejaVu Sans is about 740 KiB) is read through the file's own pages: a loaded
// and used font adds nothing to the program's private memory.
TEST_F(UIRendererTest, TheFontIsNotCopiedIntoPrivateMemory) {
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  const long before = PrivateMemoryKb();
  if (before < 0) GTEST_SKIP() << "no RssAnon in /proc/self/status";
  if (!UIRenderer::LoadFont(font)) GTEST_SKIP() << "no DejaVu font";
  ASSERT_GT(UIRenderer::MeasureText("Lobby 0123456789", 24), 0);
  EXPECT_LT(PrivateMemoryKb() - before, 256);
  // Loading it again replaces the first load; the texts are still measured.
  ASSERT_TRUE(UIRenderer::LoadFont(font));
  EXPECT_GT(UIRenderer::MeasureText("Lobby", 24), 0);
  EXPECT_LT(PrivateMemoryKb() - before, 256);
}

TEST_F(UIRendererTest, TextLinesAreStackedAndLineBreaksAreNotDrawn) {
  if (!UIRenderer::LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
    GTEST_SKIP() << "no DejaVu font";
  GameObject* go = GameObject::Create("label");
  auto* r = go->AddComponent<RectTransform>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  r->sizeDelta = {0, 0};
  auto* text = go->AddComponent<Text>();
  text->fontSize = 20;
  // Lit pixels of the whole picture, and of its upper and lower halves.
  auto lit = [&](const std::string& s, int* upper = nullptr, int* lower = nullptr) {
    text->text = s;
    std::unique_ptr<Texture2D> pic = UIRenderer::Render(60, 80);
    int all = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 60; ++x) {
        bool on = At(*pic, x, y).r > 128;
        all += on;
        if (on && upper && y >= 40) ++*upper;
        if (on && lower && y < 40) ++*lower;
      }
    return all;
  };
  const int one = lit("A");
  ASSERT_GT(one, 20);
  EXPECT_EQ(lit("A\r\n"), one);
  int upper = 0;
  int lower = 0;
  EXPECT_EQ(lit("A\r\nA", &upper, &lower), 2 * one);
  EXPECT_EQ(upper, one);
  EXPECT_EQ(lower, one);
}

}  // namespace
}  // namespace engine
