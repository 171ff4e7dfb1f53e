#include "app/engine_component_bindings.h"

#include <memory>
#include <string>
#include <vector>

#include "bridge/binder.h"
#include "engine/animator.h"
#include "engine/application.h"
#include "engine/camera.h"
#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/math.h"
#include "engine/media_clip.h"
#include "engine/mesh_renderer.h"
#include "engine/particle_system.h"
#include "engine/physics.h"
#include "engine/sprite_atlas.h"
#include "engine/texture.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"

namespace app {

using engine::Behaviour;
using engine::Component;
using engine::Vector2;
using engine::Vector3;

void RegisterEngineAnimator(bridge::Binder& b) {
  using engine::Animator;
  b.BeginClass<Animator, Behaviour>("Animator")
      .Property("runtimeAnimatorController",
                [](const Animator& a) { return a.runtimeAnimatorController().get(); })
      .Property(
          "speed", [](const Animator& a) { return a.speed(); },
          [](Animator& a, float speed) { a.set_speed(speed); })
      .Method("HasState", [](const Animator& a, int layer,
                             const std::string& name) { return a.HasState(layer, name); })
      .Method("CrossFade", [](Animator& a, const std::string& name,
                              float duration) { a.CrossFade(name, duration); })
      .Method("CrossFadeInFixedTime",
              [](Animator& a, const std::string& name, float duration) {
                a.CrossFadeInFixedTime(name, duration);
              })
      .EndClass();
}

void RegisterEngineAnimationClip(bridge::Binder& b) {
  using engine::AnimationClip;
  b.BeginClass<AnimationClip, engine::Object>("AnimationClip")
      .Property("length", &AnimationClip::length)
      .Property("isLooping", &AnimationClip::isLooping)
      .EndClass();
}

void RegisterEngineAnimatorController(bridge::Binder& b) {
  using engine::AnimatorController;
  b.BeginClass<AnimatorController, engine::Object>("AnimatorController")
      .Property("animationClips", &AnimatorController::animationClips)
      .EndClass();
}

void RegisterEngineRenderer(bridge::Binder& b) {
  using engine::Renderer;
  b.BeginClass<Renderer, Component>("Renderer")
      .Property(
          "sortingOrder", [](const Renderer& r) { return r.sortingOrder(); },
          [](Renderer& r, int order) { r.set_sortingOrder(order); })
      .EndClass();
}

void RegisterEngineMeshRenderer(bridge::Binder& b) {
  using engine::MeshRenderer;
  b.BeginClass<MeshRenderer, Component>("MeshRenderer")
      .Method("SetFloat", [](MeshRenderer& r, const std::string& name,
                             float value) { r.SetFloat(name, value); })
      .Method("GetFloat",
              [](const MeshRenderer& r, const std::string& name) { return r.GetFloat(name); })
      .Method("HasProperty",
              [](const MeshRenderer& r, const std::string& name) { return r.HasProperty(name); })
      .EndClass();
}

void RegisterEngineParticleSystem(bridge::Binder& b) {
  using engine::ParticleSystem;
  b.BeginClass<ParticleSystem, Component>("ParticleSystem")
      .Property("duration", &ParticleSystem::duration)
      .Property(
          "loop", [](const ParticleSystem& p) { return p.loop(); },
          [](ParticleSystem& p, bool loop) { p.set_loop(loop); })
      .Property("isPlaying", &ParticleSystem::isPlaying)
      .Method("Play", [](ParticleSystem& p) { p.Play(); })
      .Method("Stop", [](ParticleSystem& p) { p.Stop(); })
      .EndClass();
}

void RegisterEngineMaterial(bridge::Binder& b) {
  using engine::Material;
  b.BeginClass<Material, engine::Object>("Material")
      .Property("shaderName", [](const Material& m) { return m.shaderName(); })
      .Method("HasProperty",
              [](const Material& m, const std::string& name) { return m.HasProperty(name); })
      .Method("SetFloat",
              [](Material& m, const std::string& name, float value) { m.SetFloat(name, value); })
      .Method("GetFloat",
              [](const Material& m, const std::string& name) { return m.GetFloat(name); })
      .EndClass();
}

void RegisterEngineRenderTexture(bridge::Binder& b) {
  using engine::RenderTexture;
  b.BeginClass<RenderTexture, engine::Texture2D>("RenderTexture")
      .Property("depth", &RenderTexture::depth)
      .Method("IsCreated", [](const RenderTexture& t) { return t.IsCreated(); })
      .Method("Create", [](RenderTexture& t) { t.Create(); })
      .Method("Release", [](RenderTexture& t) { t.Release(); })
      .Method("DiscardContents", [](RenderTexture& t) { t.DiscardContents(); })
      .EndClass();
}

void RegisterEngineSpriteAtlas(bridge::Binder& b) {
  using engine::SpriteAtlas;
  b.BeginClass<SpriteAtlas, engine::Object>("SpriteAtlas")
      .Property("tag", [](const SpriteAtlas& a) { return a.tag(); })
      .Property("spriteCount", &SpriteAtlas::spriteCount)
      .Method("GetSprite",
              [](const SpriteAtlas& a, const std::string& name) { return a.GetSprite(name); })
      .EndClass();
}

void RegisterEngineScreen(bridge::Binder& b) {
  using engine::Screen;
  b.BeginStaticLib("Screen")
      .StaticProperty("width", &Screen::width)
      .StaticProperty("height", &Screen::height)
      .StaticProperty("safeArea", &Screen::safeArea)
      .StaticProperty("sleepTimeout", &Screen::sleepTimeout, &Screen::set_sleepTimeout)
      .EndStaticLib();
}

void RegisterEngineCanvas(bridge::Binder& b) {
  using engine::Canvas;
  b.BeginClass<Canvas, Behaviour>("Canvas")
      .Field("sortingOrder", &Canvas::sortingOrder)
      .Field("overrideSorting", &Canvas::overrideSorting)
      .EndClass();
}

void RegisterEngineCanvasGroup(bridge::Binder& b) {
  using engine::CanvasGroup;
  b.BeginClass<CanvasGroup, Component>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .EndClass();
}

void RegisterEngineBoxCollider(bridge::Binder& b) {
  using engine::BoxCollider;
  b.BeginClass<BoxCollider, Behaviour>("BoxCollider")
      .Field("center", &BoxCollider::center)
      .Field("size", &BoxCollider::size)
      .EndClass();
}

void RegisterEngineRaycastHit(bridge::Binder& b) {
  using engine::RaycastHit;
  b.BeginClass<RaycastHit>("RaycastHit")
      .Field("point", &RaycastHit::point)
      .Field("distance", &RaycastHit::distance)
      .Property("collider", [](const RaycastHit& h) { return h.collider; })
      .EndClass();
}

void RegisterEnginePhysics(bridge::Binder& b) {
  using engine::Physics;
  b.BeginStaticLib("Physics")
      .Function(
          "RaycastAll",
          [](Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
            return Physics::RaycastAll(origin, direction, maxDistance, layerMask);
          },
          [](Vector3 origin, Vector3 direction, float maxDistance) {
            return Physics::RaycastAll(origin, direction, maxDistance);
          })
      .EndStaticLib();
}

void RegisterEngineCamera(bridge::Binder& b) {
  using engine::Camera;
  b.BeginClass<Camera, Behaviour>("Camera")
      .StaticProperty("main", &Camera::main)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("fieldOfView", &Camera::fieldOfView)
      .Method("WorldToScreenPoint",
              [](const Camera& c, Vector3 world) { return c.WorldToScreenPoint(world); })
      .Method("ScreenToWorldPoint",
              [](const Camera& c, Vector3 screen) { return c.ScreenToWorldPoint(screen); })
      .EndClass();
}

void RegisterEngineAudioClip(bridge::Binder& b) {
  b.BeginClass<engine::AudioClip, engine::Object>("AudioClip").EndClass();
}

// ---- Engine.UI ----

void RegisterEngineUIGraphic(bridge::Binder& b) {
  using engine::Graphic;
  b.BeginClass<Graphic, Behaviour>("Graphic")
      .Field("color", &Graphic::color)
      .Field("raycastTarget", &Graphic::raycastTarget)
      .Property("materialForRendering", &Graphic::materialForRendering)
      .EndClass();
}

void RegisterEngineUIImage(bridge::Binder& b) {
  using engine::Image;
  b.BeginClass<Image, engine::Graphic>("Image")
      .Property(
          "sprite", [](const Image& i) { return i.sprite.get(); },
          [](Image& i, engine::Sprite* s) { i.sprite = s; })
      .Field("fillAmount", &Image::fillAmount)
      .EndClass();
}

void RegisterEngineUIRawImage(bridge::Binder& b) {
  using engine::RawImage;
  b.BeginClass<RawImage, engine::Graphic>("RawImage")
      .Property(
          "texture", [](const RawImage& i) { return i.texture.get(); },
          [](RawImage& i, engine::Texture* t) { i.texture = t; })
      .Field("uvRect", &RawImage::uvRect)
      .EndClass();
}

void RegisterEngineUIText(bridge::Binder& b) {
  using engine::Text;
  b.BeginClass<Text, engine::Graphic>("Text")
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Property("preferredWidth", &Text::preferredWidth)
      .EndClass();
}

void RegisterEngineUIOutline(bridge::Binder& b) {
  using engine::Outline;
  b.BeginClass<Outline, Behaviour>("Outline")
      .Field("effectColor", &Outline::effectColor)
      .Field("effectDistance", &Outline::effectDistance)
      .EndClass();
}

void RegisterEngineUISelectable(bridge::Binder& b) {
  using engine::Selectable;
  b.BeginClass<Selectable, Behaviour>("Selectable")
      .Field("interactable", &Selectable::interactable)
      .Method("IsInteractable", [](const Selectable& s) { return s.IsInteractable(); })
      .EndClass();
}

void RegisterEngineUIButton(bridge::Binder& b) {
  b.BeginClass<engine::Button, engine::Selectable>("Button").EndClass();
}

void RegisterEngineUIToggle(bridge::Binder& b) {
  using engine::Toggle;
  b.BeginClass<Toggle, engine::Selectable>("Toggle")
      .Property(
          "isOn", [](const Toggle& t) { return t.isOn(); },
          [](Toggle& t, bool on) { t.set_isOn(on); })
      .EndClass();
}

void RegisterEngineUIDropdown(bridge::Binder& b) {
  using engine::Dropdown;
  b.BeginClass<Dropdown, engine::Selectable>("Dropdown")
      .Field("options", &Dropdown::options)
      .Property(
          "value", [](const Dropdown& d) { return d.value(); },
          [](Dropdown& d, int v) { d.set_value(v); })
      .Method("RefreshShownValue", [](Dropdown& d) { d.RefreshShownValue(); })
      .EndClass();
}

void RegisterEngineUISlider(bridge::Binder& b) {
  using engine::Slider;
  b.BeginClass<Slider, engine::Selectable>("Slider")
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Property(
          "value", [](const Slider& s) { return s.value(); },
          [](Slider& s, float v) { s.set_value(v); })
      .EndClass();
}

void RegisterEngineUIInputField(bridge::Binder& b) {
  using engine::InputField;
  b.BeginClass<InputField, engine::Selectable>("InputField")
      .Field("characterLimit", &InputField::characterLimit)
      .Property(
          "text", [](const InputField& f) { return f.text(); },
          [](InputField& f, std::string text) { f.set_text(std::move(text)); })
      .EndClass();
}

void RegisterEngineUIScrollRect(bridge::Binder& b) {
  using engine::ScrollRect;
  b.BeginClass<ScrollRect, Behaviour>("ScrollRect")
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("vertical", &ScrollRect::vertical)
      .Field("velocity", &ScrollRect::velocity)
      .Property(
          "normalizedPosition", [](const ScrollRect& s) { return s.normalizedPosition(); },
          [](ScrollRect& s, Vector2 p) { s.set_normalizedPosition(p); })
      .Method("StopMovement", [](ScrollRect& s) { s.StopMovement(); })
      .Method("OnBeginDrag",
              [](ScrollRect& s, const engine::PointerEventData& d) { s.OnBeginDrag(d); })
      .Method("OnDrag", [](ScrollRect& s, const engine::PointerEventData& d) { s.OnDrag(d); })
      .Method("OnEndDrag", [](ScrollRect& s, const engine::PointerEventData& d) { s.OnEndDrag(d); })
      .EndClass();
}

void RegisterEngineUIGridLayoutGroup(bridge::Binder& b) {
  using engine::GridLayoutGroup;
  b.BeginClass<GridLayoutGroup, Behaviour>("GridLayoutGroup")
      .Field("cellSize", &GridLayoutGroup::cellSize)
      .Field("spacing", &GridLayoutGroup::gridSpacing)
      .EndClass();
}

void RegisterEngineUIMask(bridge::Binder& b) {
  using engine::Mask;
  b.BeginClass<Mask, Behaviour>("Mask").Field("showMaskGraphic", &Mask::showMaskGraphic).EndClass();
}

void RegisterEnginePointerEventData(bridge::Binder& b) {
  using engine::PointerEventData;
  b.BeginClass<PointerEventData>("PointerEventData")
      .Constructor<>()
      .Property("target", [](const PointerEventData& d) { return d.target; })
      .Field("position", &PointerEventData::position)
      .Field("delta", &PointerEventData::delta)
      .EndClass();
}

}  // namespace app
