#include "widgets/views/spineshadow.h"

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace widgets {

std::unique_ptr<engine::Object> ShadowParameter::CopyPlain() const {
  auto copy = std::make_unique<ShadowParameter>(name());
  copy->shadowColor = shadowColor;
  copy->slop = slop;
  copy->shadowHeight = shadowHeight;
  copy->offset = offset;
  copy->atten = atten;
  copy->falloff = falloff;
  return copy;
}

std::unique_ptr<engine::Material> Spineshadow::CreatMaterial() {
  return std::make_unique<engine::Material>(engine::Shaders::Find(kShaderName));
}

void Spineshadow::Awake() {
  if (engine::GameObject* gui = engine::GameObject::Find("GuiCamera"))
    cam = gui->GetComponent<engine::Camera>();
  render = GetComponent<engine::SkeletonGraphic>();
  mat = CreatMaterial();
  SetShadowParameter();
}

void Spineshadow::OnDestroy() { Clear(); }

void Spineshadow::SetShadowParameter() {
  const ShadowParameter* p = _Parameter.get();
  if (!p) {
    engine::Debug::LogError("the shadow param is null");
    return;
  }
  if (!mat) return;
  mat->SetColor("_ShadowColor", p->shadowColor);
  mat->SetFloat("_Slope", _flip ? -p->slop : p->slop);
  mat->SetFloat("_Height", p->shadowHeight);
  mat->SetVector("_Offsets", p->offset);
  mat->SetFloat("_Atten", p->atten);
  mat->SetFloat("_falloff", p->falloff);
}

void Spineshadow::Clear() {
  if (!buffer1) return;
  buffer1->Release();
  if (engine::Camera* c = cam.get()) c->RemoveAllCommandBuffers();
  buffer1.reset();
  engine::RenderTexture::ReleaseTemporary(temp.get());
  temp = nullptr;
}

void Spineshadow::ResetShadow(bool flip) {
  _flip = flip;
  engine::Camera* camera = cam.get();
  if (!camera) return;
  engine::RawImage* bg = shadowbg.get();
  if (bg && !bg->gameObject()->activeSelf()) bg->gameObject()->SetActive(true);
  Clear();
  // Also a first build takes every buffer off the camera (another avatar's shadow included), as
  // rebuilding does: the camera draws one shadow, the last built.
  camera->RemoveAllCommandBuffers();
  engine::SkeletonGraphic* graphic = render.get();
  mesh = graphic ? graphic->GetLastMesh() : nullptr;
  engine::RenderTexture* rt = engine::RenderTexture::GetTemporary(
      engine::Screen::width(), engine::Screen::height(), 0, engine::RenderTextureFormat::ARGB32);
  rt->set_name("Spineshadow");
  temp = rt;
  buffer1 = std::make_unique<engine::CommandBuffer>();
  buffer1->name = "Shadow";
  buffer1->SetRenderTarget(rt);
  buffer1->ClearRenderTarget(true, true, {0, 0, 0, 0});
  if (mat) {
    mat->SetTexture("_MainTex", graphic ? graphic->mainTexture() : nullptr);
    mat->SetTexture("_ShadowMap1", rt);
    // Without a parameter asset the slope keeps its shader default.
    if (const ShadowParameter* p = _Parameter.get())
      mat->SetFloat("_Slope", flip ? -p->slop : p->slop);
  }
  buffer1->DrawMesh(
      mesh.get(),
      graphic ? graphic->transform()->localToWorldMatrix() : engine::Matrix4x4::identity(),
      mat.get(), 0, 0);
  camera->AddCommandBuffer(engine::CameraEvent::BeforeForwardAlpha, buffer1.get());
  if (bg) bg->texture = rt;
}

}  // namespace widgets
