// The camera post effects: the quality gate, the bloom's passes and work textures, the depth of
// field's recorded command list, FXAA's passes and keywords and the one-shot blur, as the
// engine records them while a camera renders.
#include "widgets/effects/post_effects.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/spy_manager.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"

namespace widgets {
namespace {

using engine::BlitRecord;
using engine::Graphics;
using engine::RenderTexture;
using V4 = engine::Material::Vector4;

class PostEffectsTest : public testing_support::EngineTest {
 protected:
  PostEffectsTest() : target(1920, 1080, 0) {
    PostEffectHooks::screenEffect.Fill([this] { return screenEffect; });
    app::SpyManager::GetInstance()->spyDic.emplace();
    cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->SetActive(false);
    camera = cameraObject->AddComponent<engine::Camera>();
    camera->targetTexture = &target;
  }
  ~PostEffectsTest() override { app::SpyManager::GetInstance()->spyDic.reset(); }
  void Flag(const std::string& key) { (*app::SpyManager::GetInstance()->spyDic)[key] = "1"; }
  template <class T>
  T* Add() {
    T* t = cameraObject->AddComponent<T>();
    return t;
  }
  std::vector<BlitRecord> Render() {
    const auto mark = Graphics::BlitMark();
    camera->Render();
    return Graphics::BlitsSince(mark);
  }

  bool screenEffect = true;
  RenderTexture target;
  engine::GameObject* cameraObject = nullptr;
  engine::Camera* camera = nullptr;
};

TEST_F(PostEffectsTest, QualityGateAndDebugFlags) {
  struct Case {
    bool screenEffect;
    const char* flag;
    bool active;
  };
  const Case cases[] = {{true, nullptr, true},
                        {false, nullptr, false},
                        {true, "bloom_effect", false},
                        {true, "dof_effect", false}};
  for (const Case& c : cases) {
    screenEffect = c.screenEffect;
    app::SpyManager::GetInstance()->spyDic.emplace();
    if (c.flag) Flag(c.flag);
    engine::GameObject* go = engine::GameObject::Create("cam");
    go->AddComponent<engine::Camera>();
    auto* bloom = go->AddComponent<BloomMobile>();
    auto* dof = go->AddComponent<DepthOfFieldMobile>();
    const bool bloomOn = c.active || (c.flag && std::string(c.flag) == "dof_effect");
    const bool dofOn = c.active || (c.flag && std::string(c.flag) == "bloom_effect");
    EXPECT_EQ(bloom->m_active, bloomOn) << c.screenEffect << (c.flag ? c.flag : "");
    EXPECT_EQ(bloom->enabled(), bloomOn);
    EXPECT_EQ(dof->m_active, dofOn);
    EXPECT_EQ(dof->enabled(), dofOn);
    engine::Object::DestroyImmediate(go);
  }
}

TEST_F(PostEffectsTest, BloomAtLowQualityBlursAtAQuarterAndGivesItsTexturesBack) {
  auto* bloom = Add<BloomMobile>();
  bloom->quality = EffectQuality::low;
  bloom->samplerScale = 2;
  cameraObject->SetActive(true);
  const auto first = Render();
  ASSERT_EQ(first.size(), 1u) << "the frame that makes the material passes the image through";
  EXPECT_EQ(first[0].materialId, 0);

  const int lent = RenderTexture::TemporaryCount();
  const auto blits = Render();
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent);
  ASSERT_EQ(blits.size(), 4u);
  struct Want {
    int pass;
    int w, h;
  };
  const Want want[] = {{0, 480, 270}, {1, 480, 270}, {1, 480, 270}, {2, 1920, 1080}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(blits[i].shader, "Hidden/BloomMobile");
    EXPECT_EQ(blits[i].pass, want[i].pass) << i;
    EXPECT_EQ(blits[i].targetWidth, want[i].w) << i;
    EXPECT_EQ(blits[i].targetHeight, want[i].h) << i;
  }
  EXPECT_EQ(blits[0].properties.at("_colorThreshold"), (V4{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(blits[1].properties.at("_offsets"), (V4{0, 2, 0, 0})) << "vertical";
  EXPECT_EQ(blits[2].properties.at("_offsets"), (V4{2, 0, 0, 0})) << "horizontal";
  EXPECT_EQ(blits[2].sourceId, blits[1].targetId);
  EXPECT_EQ(blits[3].textures.at("_BlurTex"), blits[0].sourceId) << "the unblurred image";
  EXPECT_EQ(blits[3].sourceId, blits[0].targetId) << "the blurred one as main texture";
  EXPECT_EQ(blits[3].targetId, target.GetInstanceID());

  const int q[] = {1, 2, 4};
  for (int i = 0; i < 3; ++i) {
    bloom->quality = static_cast<EffectQuality>(i);
    EXPECT_EQ(bloom->GetQuality(), q[i]);
  }
}

TEST_F(PostEffectsTest, DepthOfFieldRecordsItsListOncePerEnablingAndReleasesIt) {
  auto* dof = Add<DepthOfFieldMobile>();
  dof->Intensity = 0;
  dof->Radius = 1.5f;
  dof->near = 0.1f;
  dof->far = 10;
  dof->focus = 3;
  dof->depthpow = 2;
  const int lent = RenderTexture::TemporaryCount();
  cameraObject->SetActive(true);
  EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::Depth);
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent + 3);
  EXPECT_EQ(dof->grapTex1()->width(), 480);
  EXPECT_EQ(dof->grapTex1()->height(), 270);
  EXPECT_EQ(dof->grapTex3()->width(), 1920);
  ASSERT_EQ(camera->GetCommandBuffers(engine::CameraEvent::AfterForwardOpaque).size(), 1u);
  using K = engine::CommandBuffer::Command::Kind;
  const auto& cmds = dof->buffer()->commands();
  ASSERT_EQ(cmds.size(), 7u) << "target, clear, two copies, one round trip, the combine";
  EXPECT_EQ(cmds[0].kind, K::SetRenderTarget);
  EXPECT_EQ(cmds[0].target.texture.get(), dof->grapTex1());
  EXPECT_EQ(cmds[1].kind, K::ClearRenderTarget);
  EXPECT_EQ(cmds[1].color, (V4{0, 0, 0, 0}));
  const std::vector<int> passes = {0, 1, 1, 1, 2};
  for (std::size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(cmds[2 + i].pass, passes[i]) << i;
  EXPECT_EQ(cmds[2].source.builtin, engine::BuiltinRenderTextureType::CameraTarget);
  EXPECT_EQ(cmds[4].source.texture.get(), dof->grapTex1());
  EXPECT_EQ(cmds[4].target.texture.get(), dof->grapTex2());
  EXPECT_EQ(cmds[6].target.builtin, engine::BuiltinRenderTextureType::CameraTarget);
  engine::Material* m = dof->material();
  EXPECT_EQ(m->GetFloat("_offset"), 1.5f);
  EXPECT_EQ(m->GetFloat("_depthpow"), 2);
  EXPECT_EQ(m->GetTexture("_FinalTex"), dof->grapTex1());

  const auto blits = Render();
  EXPECT_EQ(blits.size(), 6u) << "the list's five blits and the pass-through";

  dof->set_enabled(false);
  EXPECT_EQ(camera->commandBufferCount(), 0);
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent);
  EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::None);

  dof->Intensity = 2;
  dof->set_enabled(true);
  EXPECT_EQ(dof->buffer()->commands().size(), 11u) << "three round trips";
}

TEST_F(PostEffectsTest, DepthDebugViewIsAttachedAndCleared) {
  auto* dof = Add<DepthOfFieldMobile>();
  cameraObject->SetActive(true);
  dof->SetDebug();
  EXPECT_EQ(log().Count(engine::LogType::Error, "set debug depth"), 1);
  ASSERT_NE(dof->debug_buffer(), nullptr);
  EXPECT_EQ(dof->debug_buffer()->name, "depth debug");
  EXPECT_EQ(camera->GetCommandBuffers(engine::CameraEvent::AfterForwardAlpha).size(), 1u);
  EXPECT_EQ(dof->debug_buffer()->commands().back().pass, 3);
  dof->ClearDebug();
  EXPECT_EQ(dof->debug_buffer(), nullptr);
  EXPECT_TRUE(camera->GetCommandBuffers(engine::CameraEvent::AfterForwardAlpha).empty());
}

TEST_F(PostEffectsTest, FxaaPassesAndKeywordsByLuminanceSource) {
  auto* fxaa = Add<FXAAEffect>();
  cameraObject->SetActive(true);
  struct Case {
    FXAAEffect::LuminanceMode mode;
    std::vector<int> passes;
    bool green;
  };
  const Case cases[] = {{FXAAEffect::LuminanceMode::Calculate, {0, 1}, false},
                        {FXAAEffect::LuminanceMode::Green, {1}, true},
                        {FXAAEffect::LuminanceMode::Alpha, {1}, false}};
  fxaa->lowQuality = true;
  for (const Case& c : cases) {
    fxaa->luminanceSource = c.mode;
    const int lent = RenderTexture::TemporaryCount();
    const auto blits = Render();
    EXPECT_EQ(RenderTexture::TemporaryCount(), lent);
    std::vector<int> passes;
    for (const auto& b : blits) passes.push_back(b.pass);
    EXPECT_EQ(passes, c.passes);
    engine::Material* m = fxaa->fxaaMaterial();
    EXPECT_EQ(m->IsKeywordEnabled("LUMINANCE_GREEN"), c.green);
    EXPECT_TRUE(m->IsKeywordEnabled("LOW_QUALITY"));
    EXPECT_FALSE(m->IsKeywordEnabled("GAMMA_BLENDING"));
    EXPECT_FLOAT_EQ(m->GetFloat("_ContrastThreshold"), 0.0312f);
    EXPECT_FLOAT_EQ(m->GetFloat("_RelativeThreshold"), 0.063f);
    EXPECT_EQ(blits.back().targetId, target.GetInstanceID());
  }
}

TEST_F(PostEffectsTest, GaussianBlurIsTakenOnceFrozenOnTheRawImageAndReleased) {
  engine::GameObject* shown = engine::GameObject::Create("backdrop");
  auto* raw = shown->AddComponent<engine::RawImage>();
  raw->color = {255, 128, 0, 10};
  engine::Material blurMat(std::string("blur"));
  auto* blur = Add<GaussianBlur>();
  blur->rImg = raw;
  blur->material = &blurMat;
  cameraObject->SetActive(true);
  const int lent = RenderTexture::TemporaryCount();
  const auto mark = Graphics::BlitMark();
  Step();  // Start, then the camera renders into its texture at the end of the frame
  const auto blits = Graphics::BlitsSince(mark);
  // The pass-through, the downsample, then three iterations of two passes.
  ASSERT_EQ(blits.size(), 8u);
  EXPECT_EQ(blits[0].materialId, 0);
  EXPECT_EQ(blits[1].pass, 0);
  EXPECT_EQ(blits[1].targetWidth, 480);
  EXPECT_EQ(blits[1].targetHeight, 270);
  const float expected[] = {0.75f, 0.75f, 0.75f, 1.75f, 1.75f, 2.75f, 2.75f};
  for (std::size_t i = 1; i < 8; ++i)
    EXPECT_FLOAT_EQ(blits[i].properties.at("_DownSampleValue")[0], expected[i - 1]) << i;
  EXPECT_EQ(blits[2].pass, 1);
  EXPECT_EQ(blits[3].pass, 2);
  ASSERT_NE(blur->m_rt(), nullptr);
  EXPECT_EQ(blur->m_rt()->format(), engine::RenderTextureFormat::RGB111110Float);
  EXPECT_EQ(raw->texture.get(), blur->m_rt());
  EXPECT_EQ(raw->color, (engine::Color32{255, 128, 0, 255}));
  EXPECT_FALSE(blur->enabled());
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent + 1) << "only the blurred texture is kept";
  EXPECT_EQ(Render().size(), 1u) << "disabled: the camera just copies";

  blur->set_enabled(true);  // the old blur goes; the next image is blurred again
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent);
  EXPECT_EQ(Render().size(), 8u);
  engine::Object::Destroy(cameraObject);
  Step();
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent);
}

TEST_F(PostEffectsTest, GaussianBlurGivesItsTextureBackWhenTheRawImageWentFirst) {
  engine::GameObject* shown = engine::GameObject::Create("backdrop");
  auto* blur = Add<GaussianBlur>();
  blur->rImg = shown->AddComponent<engine::RawImage>();
  cameraObject->SetActive(true);
  const int lent = RenderTexture::TemporaryCount();
  Render();
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent + 1);
  engine::Object::DestroyImmediate(shown);
  engine::Object::DestroyImmediate(cameraObject);
  EXPECT_EQ(RenderTexture::TemporaryCount(), lent);
}

}  // namespace
}  // namespace widgets
