// The avatar shadow and the published projection matrix: the shadow's material writes, its
// command list on the UI camera (target, clear, the skeleton mesh drawn where the avatar stands),
// one buffer and one temporary texture however often it is rebuilt, nothing left once avatars go;
// and the view-projection matrix of the auxiliary camera in the device's convention.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/matrix4x4.h"
#include "engine/shader_globals.h"
#include "engine/skeleton.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "testing/live_render_objects.h"
#include "testing/log_capture.h"
#include "widgets/views/per_matrix.h"
#include "widgets/views/spineshadow.h"
#include "widgets/views/ui_spine.h"

namespace widgets {
namespace {

using engine::GameObject;
using engine::Material;
using engine::Matrix4x4;
using Kind = engine::CommandBuffer::Command::Kind;

void ExpectMatrixNear(const Matrix4x4& got, const std::vector<std::vector<float>>& rows) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(got(r, c), rows[static_cast<size_t>(r)][static_cast<size_t>(c)], 1e-5)
          << "row " << r << " column " << c;
}

// A UI camera "GuiCamera" and avatars: a skeleton graphic with a textured material, a shadow with
// its parameter asset and an inactive shadow image.
class SpineshadowTest : public testing_support::EngineTest {
 protected:
  SpineshadowTest() {
    camera = GameObject::Create("GuiCamera")->AddComponent<engine::Camera>();
    parameter.shadowColor = {0.1f, 0.2f, 0.3f, 0.5f};
    parameter.slop = 0.25f;
    parameter.shadowHeight = 3;
    parameter.offset = {1, 2, 3, 4};
    parameter.atten = 0.75f;
    parameter.falloff = 2;
    skin.mainTexture = &texture;
  }
  struct Avatar {
    GameObject* go = nullptr;
    engine::SkeletonGraphic* graphic = nullptr;
    Spineshadow* shadow = nullptr;
    engine::RawImage* bg = nullptr;
  };
  Avatar Make(bool withParameter = true) {
    Avatar a;
    a.go = GameObject::Create("avatar");
    a.go->SetActive(false);
    a.go->transform()->set_position({100, 50, 0});
    a.go->transform()->set_localScale({2, 2, 1});
    a.graphic = a.go->AddComponent<engine::SkeletonGraphic>();
    a.graphic->material = &skin;
    a.graphic->set_skeletonDataAsset(std::make_shared<engine::SkeletonDataAsset>("hero"));
    GameObject* bgObject = GameObject::Create("shadowbg");
    bgObject->SetActive(false);
    a.bg = bgObject->AddComponent<engine::RawImage>();
    a.shadow = a.go->AddComponent<Spineshadow>();
    if (withParameter) a.shadow->_Parameter = &parameter;
    a.shadow->shadowbg = a.bg;
    a.go->SetActive(true);  // created: camera, graphic, material, parameter
    return a;
  }
  engine::Camera* camera = nullptr;
  ShadowParameter parameter;
  engine::Texture2D texture{4, 4};
  Material skin{"skin"};
};

TEST_F(SpineshadowTest, TheParameterGoesToTheShadowMaterialAtCreation) {
  using W = Material::Write;
  for (bool withParameter : {true, false}) {
    SCOPED_TRACE(withParameter);
    testing_support::LogCapture log;
    Avatar a = Make(withParameter);
    ASSERT_NE(a.shadow->mat, nullptr);
    EXPECT_EQ(a.shadow->mat->shaderName(), "Hidden/SpineAvatarShadow");
    EXPECT_EQ(a.shadow->cam.get(), camera);
    EXPECT_EQ(a.shadow->render.get(), a.graphic);
    std::vector<W> expected;
    if (withParameter)
      expected = {{W::Kind::Color, "_ShadowColor", {0.1f, 0.2f, 0.3f, 0.5f}, 0},
                  {W::Kind::Float, "_Slope", {0.25f, 0, 0, 0}, 0},
                  {W::Kind::Float, "_Height", {3, 0, 0, 0}, 0},
                  {W::Kind::Vector, "_Offsets", {1, 2, 3, 4}, 0},
                  {W::Kind::Float, "_Atten", {0.75f, 0, 0, 0}, 0},
                  {W::Kind::Float, "_falloff", {2, 0, 0, 0}, 0}};
    EXPECT_EQ(std::vector<W>(a.shadow->mat->writes().begin(), a.shadow->mat->writes().end()),
              expected);
    EXPECT_EQ(log.Count(engine::LogType::Error, "the shadow param is null"), withParameter ? 0 : 1);
    // Flipped: the slope is mirrored.
    a.shadow->_flip = true;
    a.shadow->SetShadowParameter();
    if (withParameter) EXPECT_EQ(a.shadow->mat->GetFloat("_Slope"), -0.25f);
  }
}

TEST_F(SpineshadowTest, ResetShadowRecordsTheShadowPassOnTheUICamera) {
  for (bool flip : {false, true}) {
    SCOPED_TRACE(flip);
    Avatar a = Make();
    const int lent = engine::RenderTexture::TemporaryCount();
    a.shadow->ResetShadow(flip);
    EXPECT_TRUE(a.bg->gameObject()->activeSelf()) << "the image is switched on";
    engine::RenderTexture* temp = a.shadow->temp.get();
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(temp->isTemporary());
    EXPECT_EQ(engine::RenderTexture::TemporaryCount(), lent + 1);
    EXPECT_EQ(temp->width(), engine::Screen::width());
    EXPECT_EQ(temp->height(), engine::Screen::height());
    EXPECT_EQ(temp->depth(), 0);
    EXPECT_EQ(temp->format(), engine::RenderTextureFormat::ARGB32);
    EXPECT_EQ(temp->name(), "Spineshadow");
    EXPECT_EQ(a.bg->texture.get(), temp);

    engine::CommandBuffer* buffer = a.shadow->buffer1.get();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->name, "Shadow");
    EXPECT_EQ(camera->GetCommandBuffers(engine::CameraEvent::BeforeForwardAlpha),
              std::vector<engine::CommandBuffer*>{buffer});
    EXPECT_EQ(camera->commandBufferCount(), 1);
    const auto& cmds = buffer->commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].kind, Kind::SetRenderTarget);
    EXPECT_EQ(cmds[0].target.texture.get(), temp);
    EXPECT_EQ(cmds[1].kind, Kind::ClearRenderTarget);
    EXPECT_TRUE(cmds[1].clearDepth && cmds[1].clearColor);
    EXPECT_EQ(cmds[1].color, (Material::Vector4{0, 0, 0, 0}));
    EXPECT_EQ(cmds[2].kind, Kind::DrawMesh);
    ASSERT_NE(a.graphic->GetLastMesh(), nullptr);
    EXPECT_EQ(cmds[2].mesh.get(), a.graphic->GetLastMesh());
    EXPECT_EQ(a.shadow->mesh.get(), a.graphic->GetLastMesh());
    EXPECT_EQ(cmds[2].material.get(), a.shadow->mat.get());
    EXPECT_EQ(cmds[2].submesh, 0);
    EXPECT_EQ(cmds[2].pass, 0);
    ExpectMatrixNear(cmds[2].matrix, {{2, 0, 0, 100}, {0, 2, 0, 50}, {0, 0, 1, 0}, {0, 0, 0, 1}});

    Material* mat = a.shadow->mat.get();
    EXPECT_EQ(mat->GetTexture("_MainTex"), &texture);
    EXPECT_EQ(mat->GetTexture("_ShadowMap1"), temp);
    EXPECT_EQ(mat->GetFloat("_Slope"), flip ? -0.25f : 0.25f);

    // The camera runs it: the shadow texture is cleared to transparent, nothing stays lent.
    temp->SetPixel(0, 0, {255, 255, 255, 255});
    camera->Render();
    EXPECT_EQ(temp->GetPixel(0, 0), (engine::Color32{0, 0, 0, 0}));
    EXPECT_EQ(engine::RenderTexture::TemporaryCount(), lent + 1);
    engine::Object::Destroy(a.go);
    Step();
    EXPECT_EQ(engine::RenderTexture::TemporaryCount(), lent) << "given back when destroyed";
    EXPECT_EQ(camera->commandBufferCount(), 0);
  }
}

TEST_F(SpineshadowTest, RebuildsKeepOneBufferAndOneTextureAndAvatarsLeaveNothing) {
  Step();
  const auto before = testing_support::LiveRenderObjects::Now();
  Avatar first = Make();
  first.shadow->ResetShadow(false);
  first.shadow->ResetShadow(false);
  EXPECT_EQ(camera->commandBufferCount(), 1);
  EXPECT_EQ(engine::RenderTexture::TemporaryCount(), before.temporaries + 1);

  // A second avatar on the same camera takes the first one's buffer off.
  Avatar second = Make();
  second.shadow->ResetShadow(true);
  EXPECT_EQ(camera->GetCommandBuffers(engine::CameraEvent::BeforeForwardAlpha),
            std::vector<engine::CommandBuffer*>{second.shadow->buffer1.get()});
  EXPECT_EQ(engine::RenderTexture::TemporaryCount(), before.temporaries + 2);

  for (int i = 0; i < 20; ++i) {
    Avatar a = Make();
    a.shadow->ResetShadow(i % 2 == 0);
    if (i % 5 == 0) camera->Render();
    engine::Object::Destroy(a.go);
    engine::Object::Destroy(a.bg->gameObject());
    Step();
  }
  for (const Avatar& a : {first, second}) {
    engine::Object::Destroy(a.go);
    engine::Object::Destroy(a.bg->gameObject());
  }
  Step();
  EXPECT_EQ(testing_support::LiveRenderObjects::Now(), before);
  EXPECT_EQ(camera->commandBufferCount(), 0);
}

TEST_F(SpineshadowTest, WithoutTheUICameraNoShadowIsBuilt) {
  engine::Object::DestroyImmediate(camera->gameObject());
  Avatar a = Make();
  EXPECT_EQ(a.shadow->cam.get(), nullptr);
  a.shadow->ResetShadow(true);
  EXPECT_TRUE(a.shadow->_flip);
  EXPECT_EQ(a.shadow->buffer1, nullptr);
  EXPECT_EQ(a.shadow->temp.get(), nullptr);
  EXPECT_FALSE(a.bg->gameObject()->activeSelf()) << "the image is left as it was";
  EXPECT_EQ(a.bg->texture.get(), nullptr);
}

TEST_F(SpineshadowTest, TheSkeletonViewRebuildsTheShadowAfterEachLoadFlippedWhenTurned) {
  struct Case {
    float yaw;
    float slope;
  };
  auto data = std::make_shared<engine::SkeletonDataAsset>("hero");
  data->AddAnimation("walk", 1);
  UISpine::loadSpineRes.Fill(
      [&](const std::string&, UISpine::SpineLoaded done, GameObject*) { done(data); });
  for (const Case& c : {Case{0, 0.25f}, Case{180, -0.25f}}) {
    SCOPED_TRACE(c.yaw);
    Avatar a = Make();
    a.go->transform()->set_localRotation(engine::Quaternion::Euler(0, c.yaw, 0));
    auto* spine = a.go->AddComponent<UISpine>();
    spine->Play("walk", true, nullptr);  // asked before the load
    spine->SetSpine("hero", nullptr);
    ASSERT_NE(a.shadow->buffer1, nullptr);
    EXPECT_EQ(a.shadow->_flip, c.yaw == 180);
    EXPECT_EQ(a.shadow->mat->GetFloat("_Slope"), c.slope);
    // The mesh is drawn where the turned avatar stands.
    const Matrix4x4& m = a.shadow->buffer1->commands().back().matrix;
    EXPECT_NEAR(m(0, 0), c.yaw == 180 ? -2 : 2, 1e-5);
    EXPECT_NEAR(m(2, 2), c.yaw == 180 ? -1 : 1, 1e-5);
    engine::Object::Destroy(a.go);
    Step();
  }
}

// --- PerMatrix ------------------------------------------------------------------------------

TEST(Matrix4x4Test, InverseUndoesAPlacement) {
  const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, engine::Quaternion::Euler(10, 20, 30), {2, 3, 4});
  const engine::Vector3 p = m.inverse().MultiplyPoint(m.MultiplyPoint({5, -6, 7}));
  EXPECT_NEAR(p.x, 5, 1e-4);
  EXPECT_NEAR(p.y, -6, 1e-4);
  EXPECT_NEAR(p.z, 7, 1e-4);
  EXPECT_EQ(Matrix4x4::Scale({0, 1, 1}).inverse(), Matrix4x4{}) << "singular";
}

class PerMatrixTest : public testing_support::EngineTest {};

TEST_F(PerMatrixTest, PublishesTheAuxiliaryCamerasViewProjectionForTextures) {
  struct Case {
    float fov, zn, zf, aspect;
    // Rows of the device projection times the view of a camera at z -10: x and y scales, then
    // the depth row's z and w parts.
    float sx, sy, dz, dw;
  };
  const std::vector<Case> cases = {
      // cot 30 deg = 1.7320508; depth: (z + w) / 2 of -(f+n)/(f-n), -2fn/(f-n).
      {60, 0.3f, 1000, 2, 0.8660254f, -1.7320508f, 1.0003001f, 9.7029109f},
      {90, 1, 101, 1, 1, -1, 1.01f, 9.09f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fov);
    GameObject* go = GameObject::Create("ui");
    go->transform()->set_position({0, 0, -10});
    go->AddComponent<engine::Camera>()->set_aspect(c.aspect);
    auto* per = go->AddComponent<PerMatrix>();
    per->fov = c.fov;
    per->zn = c.zn;
    per->zf = c.zf;
    Step();  // starts
    engine::Transform* aux = go->transform()->Find("UICamera_fb");
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(per->cmObj.get(), aux->gameObject());
    EXPECT_EQ(aux->localPosition(), engine::Vector3::zero());
    EXPECT_EQ(aux->localScale(), engine::Vector3::one());
    ASSERT_EQ(per->cam.get(), aux->GetComponent<engine::Camera>());
    EXPECT_FALSE(per->cam->enabled()) << "never renders by itself";
    EXPECT_EQ(per->cam->fieldOfView, c.fov);
    EXPECT_EQ(per->cam->aspect(), c.aspect);
    ExpectMatrixNear(per->ss,
                     {{c.sx, 0, 0, 0}, {0, c.sy, 0, 0}, {0, 0, c.dz, c.dw}, {0, 0, 1, 10}});
    EXPECT_EQ(engine::ShaderGlobals::FindGlobalMatrix("_ProjectMatrix"), per->ss);
    // The near plane lands on depth 0 and the far plane on depth 1.
    EXPECT_NEAR(per->ss.MultiplyPoint({0, 0, -10 + c.zn}).z, 0, 1e-4);
    EXPECT_NEAR(per->ss.MultiplyPoint({0, 0, -10 + c.zf}).z, 1, 1e-4);
    engine::Object::DestroyImmediate(go);
  }
}

TEST_F(PerMatrixTest, ACameraSetBeforeCreationPublishesAtOnce) {
  GameObject* go = GameObject::Create("ui");
  go->SetActive(false);
  go->AddComponent<engine::Camera>()->set_aspect(1);
  auto* per = go->AddComponent<PerMatrix>();
  auto* given = GameObject::Create("given")->AddComponent<engine::Camera>();
  given->orthographic = false;
  per->cam = given;
  EXPECT_FALSE(engine::ShaderGlobals::FindGlobalMatrix("_ProjectMatrix"));
  go->SetActive(true);
  ASSERT_TRUE(engine::ShaderGlobals::FindGlobalMatrix("_ProjectMatrix"));
  EXPECT_EQ(given->aspect(), 1);
  EXPECT_NEAR(per->ss(0, 0), 1.7320508f, 1e-5);
  EXPECT_NEAR(per->ss(1, 1), -1.7320508f, 1e-5);
}

}  // namespace
}  // namespace widgets
