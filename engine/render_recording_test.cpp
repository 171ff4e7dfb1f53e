// The renderer's recording: material copies and their writes, renderers' own instances,
// temporary render textures, blits, cameras with command lists and image effects, the software
// drawing of a camera's texture and of grey materials, and the UI images' meshes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera.h"
#include "engine/command_buffer.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/mesh_renderer.h"
#include "engine/renderer.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_renderer.h"
#include "testing/engine_fixture.h"
#include "testing/sanitizers.h"

namespace engine {
namespace {

using Write = Material::Write;
using testing_support::EngineTest;

class RenderRecordingTest : public EngineTest {
 protected:
  static Color32 At(const Texture2D& pic, int x, int yUp) {
    return pic.GetPixel(x, pic.height() - 1 - yUp);
  }
  // A root canvas filling the picture with an image of `color`, drawn by the camera named
  // `camera` (empty: the screen).
  GameObject* Panel(const char* name, const std::string& camera, Color32 color) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<Canvas>()->worldCamera = camera;
    auto* r = go->AddComponent<RectTransform>();
    r->anchorMin = {0, 0};
    r->anchorMax = {1, 1};
    r->sizeDelta = {0, 0};
    go->AddComponent<Image>()->color = color;
    return go;
  }
};

TEST_F(RenderRecordingTest, MaterialCopyLinksToItsSourceAndRecordsWritesInOrder) {
  const int before = Material::LiveCount();
  auto source = std::make_unique<Material>(Shaders::Find("UI/Default"));
  source->SetFloat("_A", 1);
  source->EnableKeyword("K");
  {
    Material copy(*source);
    EXPECT_EQ(copy.copiedFrom(), source.get());
    EXPECT_EQ(copy.copiedFromId(), source->GetInstanceID());
    EXPECT_EQ(copy.shaderName(), "UI/Default");
    EXPECT_EQ(copy.GetFloat("_A"), 1);
    EXPECT_TRUE(copy.IsKeywordEnabled("K"));
    EXPECT_TRUE(copy.writes().empty()) << "a copy starts its own record";
    Texture2D tex(2, 2);
    copy.SetColor("_Color", {1, 0, 0, 1});
    copy.SetTexture("_LightTex", &tex);
    copy.SetTextureOffset("_LightTex", {0.5f, 0});
    copy.DisableKeyword("K");
    const std::vector<Write> expected = {
        {Write::Kind::Color, "_Color", {1, 0, 0, 1}, 0},
        {Write::Kind::Texture, "_LightTex", {}, tex.GetInstanceID()},
        {Write::Kind::TextureOffset, "_LightTex", {0.5f, 0, 0, 0}, 0},
        {Write::Kind::KeywordOff, "K", {}, 0},
    };
    EXPECT_EQ(std::vector<Write>(copy.writes().begin(), copy.writes().end()), expected);
    EXPECT_FALSE(copy.IsKeywordEnabled("K"));
    EXPECT_TRUE(source->IsKeywordEnabled("K")) << "the source is untouched";
    EXPECT_EQ(Material::LiveCount(), before + 2);
  }
  EXPECT_EQ(Material::LiveCount(), before + 1);
  source.reset();
  EXPECT_EQ(Material::LiveCount(), before);
}

TEST_F(RenderRecordingTest, MaterialRecordKeepsTheMostRecentWrites) {
  Material m(std::string("m"));
  for (int i = 0; i < 300; ++i) m.SetFloat("_T", static_cast<float>(i));
  EXPECT_EQ(m.writeCount(), 300u);
  ASSERT_EQ(m.writes().size(), Material::kWriteRecordSize);
  EXPECT_EQ(m.writes().front().value[0], 300.0f - Material::kWriteRecordSize);
  EXPECT_EQ(m.writes().back().value[0], 299);
}

TEST_F(RenderRecordingTest, RendererInstanceIsMadeOnceOwnedAndFreedWithTheRenderer) {
  Material shared(Shaders::Find("UI/Default"));
  const int before = Material::LiveCount();
  GameObject* go = GameObject::Create("mesh");
  auto* r = go->AddComponent<MeshRenderer>();
  r->set_sharedMaterial(&shared);
  Material* own = r->material();
  ASSERT_NE(own, &shared);
  EXPECT_EQ(own->copiedFrom(), &shared);
  EXPECT_EQ(r->material(), own) << "asked again: the same instance";
  EXPECT_EQ(r->sharedMaterial(), own) << "the instance replaces the shared one";
  EXPECT_EQ(Material::LiveCount(), before + 1);
  Object::Destroy(go);
  Step();
  Step();
  EXPECT_EQ(Material::LiveCount(), before);
}

TEST_F(RenderRecordingTest, TemporariesBalanceAndAStrangerIsRefused) {
  const int lent = RenderTexture::TemporaryCount();
  const int live = RenderTexture::LiveCount();
  RenderTexture* a = RenderTexture::GetTemporary(480, 270, 0, RenderTextureFormat::RGB111110Float);
  RenderTexture* b = RenderTexture::GetTemporary(0, -3);
  EXPECT_EQ(a->width(), 480);
  EXPECT_EQ(a->format(), RenderTextureFormat::RGB111110Float);
  EXPECT_EQ(b->width(), 1);
  EXPECT_TRUE(a->isTemporary());
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent + 2);
  Handle<RenderTexture> ha(a);
  RenderTexture::ReleaseTemporary(a);
  EXPECT_FALSE(ha) << "a released temporary is gone";
  RenderTexture::ReleaseTemporary(b);
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent);
  EXPECT_EQ(RenderTexture::LiveCount(), live);

  RenderTexture mine(4, 4, 0);
  RenderTexture::ReleaseTemporary(&mine);
  EXPECT_EQ(log().Count(LogType::Error, "not a temporary render texture"), 1);
  EXPECT_TRUE(mine.IsAlive());
}

// The process's resident private memory, in KiB.
long RssAnonKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("RssAnon:", 0) == 0) return std::stol(line.substr(8));
  return -1;
}

TEST_F(RenderRecordingTest, ARenderTextureTakesMemoryOnlyWhereItIsDrawnOn) {
  if (testing_support::kUnderSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory";
  const long before = RssAnonKb();
  ASSERT_GT(before, 0);
  RenderTexture atlas(4096, 2048, 0);  // 32 MiB of pixels
  Texture2D cleared(2, 2);
  Material m(Shaders::Find("RenderTexture/IconRender"));
  m.SetVector("_DrawRect", {0, 0, 1, 1});
  Graphics::Blit(&cleared, &atlas, &m);
  atlas.DiscardContents();
  EXPECT_LT(RssAnonKb() - before, 8 * 1024) << "cleared, never drawn on";

  Texture2D icon(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) icon.SetPixel(x, y, {200, 10, 10, 255});
  m.SetVector("_DrawRect", {0, 0, 0.5f, 0.5f});
  Graphics::Blit(&icon, &atlas, &m);
  EXPECT_EQ(atlas.GetPixel(0, 2047), (Color32{200, 10, 10, 255}));
  EXPECT_EQ(atlas.GetPixel(2047, 1024), (Color32{200, 10, 10, 255}));
  EXPECT_EQ(atlas.GetPixel(2048, 1024), Color32{});
  EXPECT_EQ(atlas.GetPixel(4095, 0), Color32{});
  EXPECT_GT(RssAnonKb() - before, 6 * 1024) << "a quarter drawn on: 8 MiB";

  m.SetVector("_DrawRect", {0, 0, 1, 1});
  Graphics::Blit(&cleared, &atlas, &m);
  EXPECT_EQ(atlas.GetPixel(0, 2047), Color32{});
}

TEST_F(RenderRecordingTest, BlitRecordsPassAndTheMaterialAtThatMoment) {
  Texture2D src(8, 4);
  src.SetPixel(0, 0, {9, 9, 9, 255});
  RenderTexture dst(2, 2, 0);
  Material m(Shaders::Find("Hidden/BloomMobile"));
  const auto mark = Graphics::BlitMark();
  m.SetVector("_offsets", {0, 1, 0, 0});
  Graphics::Blit(&src, &dst, &m, 1);
  m.SetVector("_offsets", {1, 0, 0, 0});
  Graphics::Blit(&src, nullptr, &m, 2);
  Graphics::Blit(&src, &dst);
  const auto blits = Graphics::BlitsSince(mark);
  ASSERT_EQ(blits.size(), 3u);
  EXPECT_EQ(blits[0].pass, 1);
  EXPECT_EQ(blits[0].shader, "Hidden/BloomMobile");
  EXPECT_EQ(blits[0].targetWidth, 2);
  EXPECT_EQ(blits[0].properties.at("_offsets"), (Material::Vector4{0, 1, 0, 0}));
  EXPECT_EQ(blits[1].targetId, 0) << "the screen";
  EXPECT_EQ(blits[1].properties.at("_offsets"), (Material::Vector4{1, 0, 0, 0}));
  EXPECT_EQ(blits[2].materialId, 0);
  EXPECT_EQ(dst.GetPixel(0, 0), (Color32{9, 9, 9, 255})) << "a plain blit copies, scaled";
}

// An image effect that records what it was handed and passes the image on.
class PassThrough : public Behaviour, public IImageEffect {
 public:
  std::vector<std::pair<int, int>> calls;  // source, destination instance ids
  void OnRenderImage(RenderTexture* source, RenderTexture* destination) override {
    calls.emplace_back(source ? source->GetInstanceID() : 0,
                       destination ? destination->GetInstanceID() : 0);
    Graphics::Blit(source, destination);
  }
};

TEST_F(RenderRecordingTest, CameraFillsItsTextureThroughCommandListsAndImageEffects) {
  RenderTexture target(10, 10, 0);
  GameObject* camObj = GameObject::Create("AvatarCamera");
  auto* cam = camObj->AddComponent<Camera>();
  cam->targetTexture = &target;
  auto* first = camObj->AddComponent<PassThrough>();
  auto* second = camObj->AddComponent<PassThrough>();
  Panel("avatar", "AvatarCamera", {255, 0, 0, 255});

  CommandBuffer buffer;
  Material m(Shaders::Find("UI/Default"));
  buffer.SetRenderTarget(BuiltinRenderTextureType::CameraTarget);
  buffer.ClearRenderTarget(true, true, {0, 0, 1, 1});
  buffer.Blit(BuiltinRenderTextureType::CurrentActive, &target, &m, 3);
  cam->AddCommandBuffer(CameraEvent::AfterForwardAlpha, &buffer);
  cam->AddCommandBuffer(CameraEvent::AfterForwardAlpha, &buffer);
  EXPECT_EQ(cam->commandBufferCount(), 1) << "attached once";

  const int lent = RenderTexture::TemporaryCount();
  const auto mark = Graphics::BlitMark();
  cam->Render();
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent) << "work textures all given back";
  ASSERT_EQ(first->calls.size(), 1u);
  ASSERT_EQ(second->calls.size(), 1u);
  EXPECT_EQ(first->calls[0].second, second->calls[0].first) << "chained through a temporary";
  EXPECT_EQ(second->calls[0].second, target.GetInstanceID());
  const auto blits = Graphics::BlitsSince(mark);
  ASSERT_EQ(blits.size(), 3u);
  EXPECT_EQ(blits[0].pass, 3) << "the command list's blit";
  // The list cleared the camera's image to blue after the panel was drawn.
  EXPECT_EQ(target.GetPixel(5, 5), (Color32{0, 0, 255, 255}));

  cam->RemoveCommandBuffer(CameraEvent::AfterForwardAlpha, &buffer);
  EXPECT_EQ(cam->commandBufferCount(), 0);
  second->set_enabled(false);
  cam->Render();
  EXPECT_EQ(target.GetPixel(5, 5), (Color32{255, 0, 0, 255})) << "the camera's panel";
}

TEST_F(RenderRecordingTest, ScreenShowsTheTextureACameraFillsAndGreyMaterials) {
  RenderTexture target(4, 4, 0);
  auto* cam = GameObject::Create("AvatarCamera")->AddComponent<Camera>();
  cam->targetTexture = &target;
  Panel("avatar", "AvatarCamera", {200, 40, 40, 255});
  GameObject* screen = Panel("screen", "", {0, 0, 0, 255});
  // Left half: a raw image showing the camera's texture; right half: a grey image.
  auto half = [&](const char* name, float x0, float x1) {
    GameObject* go = GameObject::Create(name, screen->transform());
    auto* r = go->AddComponent<RectTransform>();
    r->anchorMin = {x0, 0};
    r->anchorMax = {x1, 1};
    r->sizeDelta = {0, 0};
    return go;
  };
  half("avatar view", 0, 0.5f)->AddComponent<RawImage>()->texture = &target;
  auto* grey = half("grey", 0.5f, 1)->AddComponent<Image>();
  grey->color = {200, 40, 40, 255};
  Material* m = grey->AdoptMaterial(std::make_unique<Material>(Shaders::Find("UI/Default")));

  struct Case {
    float lerp;
    Color32 right;
  };
  // Luminance of (200, 40, 40): 0.299·200 + 0.587·40 + 0.114·40 = 87.84.
  const Case cases[] = {
      {1, {200, 40, 40, 255}}, {0, {88, 88, 88, 255}}, {0.5f, {144, 64, 64, 255}}};
  for (const Case& c : cases) {
    m->SetFloat("_GrayLerp", c.lerp);
    auto pic = UIRenderer::Render(20, 10);
    EXPECT_EQ(At(*pic, 5, 5), (Color32{200, 40, 40, 255})) << "the camera's panel, not on screen";
    EXPECT_EQ(At(*pic, 15, 5), c.right) << c.lerp;
  }
}

TEST_F(RenderRecordingTest, ImageMeshesBySpriteAndType) {
  Texture2D tex(64, 32);
  auto sprite = Sprite::Create(&tex, {0, 0, 40, 20});
  GameObject* go = GameObject::Create("img");
  auto* rect = go->AddComponent<RectTransform>();
  rect->sizeDelta = {100, 50};
  auto* img = go->AddComponent<Image>();
  img->sprite = sprite.get();
  VertexHelper vh;

  img->BuildMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 4);
  EXPECT_EQ(vh.vertex(0).position, (Vector3{-50, -25, 0}));
  EXPECT_EQ(vh.vertex(2).position, (Vector3{50, 25, 0}));
  EXPECT_EQ(vh.vertex(2).uv0, (Vector4f{40.0f / 64, 20.0f / 32}));
  EXPECT_EQ(vh.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));

  img->type = Image::Type::Sliced;
  sprite->border[0] = 8;  // left
  sprite->border[3] = 4;  // top
  img->BuildMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 36) << "nine quads";
  // The middle column starts 8 units in from the left; the top row is 4 units high.
  EXPECT_EQ(vh.vertex(12).position, (Vector3{-42, -25, 0}));
  EXPECT_EQ(vh.vertex(12).uv0, (Vector4f{8.0f / 64, 0}));
  EXPECT_EQ(vh.vertex(8 + 0).position, (Vector3{-50, 21, 0}));

  sprite->border[0] = sprite->border[3] = 0;
  img->type = Image::Type::Tiled;
  rect->sizeDelta = {100, 20};
  img->BuildMesh(vh);
  ASSERT_EQ(vh.currentVertCount(), 12) << "2.5 tiles of 40: three quads";
  EXPECT_EQ(vh.vertex(8).position, (Vector3{30, -10, 0}));
  EXPECT_EQ(vh.vertex(10).position, (Vector3{50, 10, 0}));
  EXPECT_FLOAT_EQ(vh.vertex(10).uv0.x, 20.0f / 64) << "the last tile is cut";

  sprite->pixelsPerUnit = 1e6f;  // tiles of 0.004 units: far more than a mesh holds
  img->BuildMesh(vh);
  EXPECT_EQ(vh.currentVertCount(), 4);
  EXPECT_EQ(log().Count(LogType::Warning, "too many sprite tiles"), 1);
}

}  // namespace
}  // namespace engine
