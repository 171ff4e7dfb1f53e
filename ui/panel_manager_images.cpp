// The widget operations on images (sprites by name, colours, grey, materials), icons (the
// runtime atlases and web pictures) and raw images (textures through the CDN manager).
#include <algorithm>
#include <cmath>
#include <exception>

#include "assets/asset_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "ui/cdn_down_load_manager.h"
#include "ui/load_web_image_mgr.h"
#include "ui/panel_manager.h"
#include "ui/ui_icon.h"
#include "ui/ui_res_mgr.h"
#include "ui/widget_components.h"

namespace ui {
namespace {

template <class T>
T* Widget(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviour<T>(compid) : nullptr;
}

std::uint8_t Byte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

UIResMgr* Res() { return UIResMgr::IsReleased() ? nullptr : UIResMgr::Instance(); }

// Sets the sprite by name; `resize` gives the image the sprite's native size once it is set.
void LoadImageSprite(LuaBehaviour* t_lua, int compid, const std::string& spriteName, bool resize) {
  engine::Image* image = Widget<engine::Image>(t_lua, compid);
  if (!t_lua || spriteName.empty() || !image) return;
  engine::Sprite* current = image->sprite.get();
  engine::Texture2D* tex = current ? current->texture() : nullptr;
  if (!tex) return;
  t_lua->SetImageSprite(image, spriteName);
  if (current->name() != spriteName) image->set_enabled(false);
  UIResMgr* res = Res();
  if (!res) return;
  engine::Handle<engine::Image> img(image);
  engine::Handle<LuaBehaviour> behaviour(t_lua);
  res->LoadSprite(
      tex->name(), spriteName,
      [img, behaviour, resize](engine::Sprite* sprite) {
        engine::Image* target = img.get();
        if (!target) return;
        target->set_enabled(true);
        PanelManager::OnImageLoadComplete(behaviour.get(), target, sprite);
        if (resize && sprite && target->sprite.get() == sprite) {
          if (auto* rect = target->GetComponent<engine::RectTransform>())
            rect->sizeDelta = {sprite->rect().width, sprite->rect().height};
        }
      },
      image);
}

}  // namespace

void PanelManager::SetImageValue(LuaBehaviour* t_lua, int compid, const std::string& spriteName) {
  LoadImageSprite(t_lua, compid, spriteName, false);
}

void PanelManager::SetImageValueAndResize(LuaBehaviour* t_lua, int compid,
                                          const std::string& spriteName) {
  LoadImageSprite(t_lua, compid, spriteName, true);
}

void PanelManager::OnImageLoadComplete(LuaBehaviour* t_lua, engine::Image* image,
                                       engine::Sprite* sprite) {
  if (!t_lua || !image || !sprite) return;
  if (!t_lua->IsImageSpriteCorrect(image, sprite->name())) return;
  image->sprite = sprite;
  image->spriteName = sprite->name();
}

void PanelManager::SetNativeSize(LuaBehaviour* t_lua, int compid) {
  engine::Image* image = Widget<engine::Image>(t_lua, compid);
  if (!image || !image->sprite) return;
  if (auto* rect = image->GetComponent<engine::RectTransform>())
    rect->sizeDelta = {image->sprite->rect().width, image->sprite->rect().height};
}

std::string PanelManager::GetImageAtlas(LuaBehaviour* t_lua, int compid) {
  engine::Image* image = Widget<engine::Image>(t_lua, compid);
  engine::Texture2D* tex = image && image->sprite ? image->sprite->texture() : nullptr;
  if (!tex) return std::string();
  const std::string& name = tex->name();
  auto dash = name.find('-');
  if (dash == std::string::npos) return name;
  auto next = name.find('-', dash + 1);
  return name.substr(dash + 1, next == std::string::npos ? next : next - dash - 1);
}

void PanelManager::SetImageFillAmount(LuaBehaviour* t_lua, int compid, float fillAmount) {
  if (auto* image = Widget<engine::Image>(t_lua, compid))
    image->fillAmount = std::clamp(fillAmount, 0.0f, 1.0f);
}

void PanelManager::SetImageColor(LuaBehaviour* t_lua, int compid, float r, float g, float b,
                                 float a) {
  if (auto* image = Widget<engine::Image>(t_lua, compid))
    image->color = {Byte(r), Byte(g), Byte(b), Byte(a)};
}

void PanelManager::SetImageColorHex(LuaBehaviour* t_lua, int compid, std::uint64_t hex) {
  if (auto* image = Widget<engine::Image>(t_lua, compid)) {
    auto byte = [hex](int shift) { return static_cast<std::uint8_t>((hex >> shift) & 0xFF); };
    image->color = {byte(24), byte(16), byte(8), byte(0)};
  }
}

void PanelManager::SetImageAlpha(LuaBehaviour* t_lua, int compid, float valua) {
  // (255, 255, 255, valua): the colour channels saturate to white.
  if (auto* image = Widget<engine::Image>(t_lua, compid))
    image->color = {255, 255, 255, Byte(valua)};
}

void PanelManager::SetImageRaycastTarget(LuaBehaviour* t_lua, int compid, bool is_select) {
  if (auto* image = Widget<engine::Image>(t_lua, compid)) image->raycastTarget = is_select;
}

void PanelManager::SetImageAlphaHitTestMinimumThreshold(LuaBehaviour* t_lua, int compid,
                                                        float threshold) {
  if (auto* image = Widget<engine::Image>(t_lua, compid))
    image->alphaHitTestMinimumThreshold = threshold;
}

void PanelManager::SetImageEnable(LuaBehaviour* t_lua, int compid, bool enable) {
  if (auto* image = Widget<engine::Image>(t_lua, compid)) image->set_enabled(enable);
}

void PanelManager::SetImageGray(LuaBehaviour* t_lua, int compid, bool value) {
  engine::Image* image = Widget<engine::Image>(t_lua, compid);
  if (!image) return;
  if (value) {
    const engine::Shader* shader = engine::Shaders::Find("Custom/grayShader");
    if (!shader) return;
    image->AdoptMaterial(std::make_unique<engine::Material>(shader));
  } else {
    image->AdoptMaterial(nullptr);
  }
  PushImageGrayNotice(image->transform(), value);
}

void PanelManager::SetMaterialAttributeValueByName(LuaBehaviour* t_lua, int compid,
                                                   const std::string& name, float value) {
  if (auto* image = Widget<engine::Image>(t_lua, compid))
    image->materialForRendering()->SetFloat(name, value);
}

void PanelManager::SetMaterial(LuaBehaviour* t_lua, int compid,
                               const std::string& /*MaterialName*/) {
  if (auto* image = Widget<engine::Image>(t_lua, compid))
    image->AdoptMaterial(std::make_unique<engine::Material>(*image->materialForRendering()));
}

void PanelManager::ClearImageRef(LuaBehaviour* t_lua, int compid) {
  engine::Image* image = Widget<engine::Image>(t_lua, compid);
  if (!image || !image->sprite) return;
  if (!assets::AssetManager::HasInstance() || assets::AssetManager::IsReleased()) return;
  // A sprite of an atlas is referenced through its atlas.
  UIResMgr* res = Res();
  const engine::Object* asset = res ? res->AssetOfSprite(image->sprite.get()) : image->sprite.get();
  assets::AssetManager::Instance()->RemoveAssetRef(image->gameObject(), asset);
}

void PanelManager::SetIcon(LuaBehaviour* t_lua, int compid, const std::string& iconName) {
  if (iconName.empty()) return;
  if (auto* icon = Widget<UIIcon>(t_lua, compid)) icon->SetIcon(iconName);
}

void PanelManager::SetGrey(LuaBehaviour* t_lua, int compid, bool isGrey) {
  if (auto* icon = Widget<UIIcon>(t_lua, compid)) icon->SetGrey(isGrey);
}

void PanelManager::SetWebTexture(LuaBehaviour* t_lua, int compid, const std::string& iconName) {
  try {
    UIIcon* icon = Widget<UIIcon>(t_lua, compid);
    if (!t_lua || iconName.empty() || !icon || icon->m_WebUrl == iconName) return;
    icon->m_WebUrl = iconName;
    if (LoadWebImageMgr::IsReleased()) return;
    engine::Handle<UIIcon> target(icon);
    LoadWebImageMgr::Instance()->LoadImage(
        iconName,
        [target, iconName](engine::Texture2D* tex) {
          UIIcon* shown = target.get();
          if (!shown || shown->m_WebUrl != iconName) {
            // Nobody shows it: hand the reference back.
            if (tex && !LoadWebImageMgr::IsReleased())
              LoadWebImageMgr::Instance()->ReleaseImage(tex);
            return;
          }
          if (shown->RawImage() && shown->RawImage()->texture) shown->ClearWebTexture();
          shown->SetWebTexture(tex);
        },
        icon);
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("SetWebTexture Exception e = ") + e.what());
  }
}

void PanelManager::ClearWebTexture(LuaBehaviour* t_lua, int compid) {
  if (auto* icon = Widget<UIIcon>(t_lua, compid)) icon->ClearWebTexture();
}

void PanelManager::SetRawImageValue(LuaBehaviour* t_lua, int compid,
                                    const std::string& textureName) {
  if (!t_lua) {
    engine::Debug::LogError("t_lua is null : " + textureName);
    return;
  }
  engine::RawImage* raw = Widget<engine::RawImage>(t_lua, compid);
  if (!raw || CdnDownLoadManager::IsReleased()) return;
  engine::Handle<engine::RawImage> image(raw);
  CdnDownLoadManager::Instance()->LoadAsset<engine::Texture2D>(
      textureName, [image](engine::Texture2D* tex) {
        if (tex && tex->width() > 0 && image) image->texture = tex;
      });
}

void PanelManager::SetTexture(LuaBehaviour* t_lua, int compid, const std::string& texName,
                              std::function<void()> func) {
  if (texName.empty()) return;
  if (auto* t = Widget<IUITexture>(t_lua, compid)) t->SetTexture(texName, std::move(func));
}

void PanelManager::SetGray(LuaBehaviour* t_lua, int compid, bool value) {
  if (auto* t = Widget<IUITexture>(t_lua, compid)) t->Lerp(value ? 0.0f : 1.0f);
}

void PanelManager::SetGrayValu(LuaBehaviour* t_lua, int compid, float value) {
  if (auto* t = Widget<IUITexture>(t_lua, compid)) t->Lerp(value);
}

void PanelManager::SetGrayColor(LuaBehaviour* t_lua, int compid, float r, float g, float b,
                                float a) {
  if (auto* t = Widget<IUITexture>(t_lua, compid)) t->SetGreyColor(r, g, b, a);
}

void PanelManager::SetMaterialAttributeByAttributeName(LuaBehaviour* t_lua, int compid,
                                                       const std::string& attributeName,
                                                       float value) {
  if (auto* t = Widget<IUITexture>(t_lua, compid))
    t->SetMaterialAttributeByAttributeName(attributeName, value);
}

void PanelManager::SetTextureMaterial(LuaBehaviour* t_lua, int compid,
                                      const std::string& MaterialName) {
  if (auto* t = Widget<IUITexture>(t_lua, compid)) t->SetTextureMaterial(MaterialName);
}

namespace {

engine::Texture* AvatarRenderTexture(const std::string& rtName) {
  engine::GameObject* go = engine::GameObject::Find(rtName);
  const IAvatarRtManager* avatar = go ? go->GetComponent<IAvatarRtManager>() : nullptr;
  return avatar ? avatar->renderTexture() : nullptr;
}

}  // namespace

void PanelManager::SetRT(LuaBehaviour* t_lua, int compid, const std::string& Rt_name) {
  auto* t = Widget<IUITexture>(t_lua, compid);
  engine::Texture* rt = t ? AvatarRenderTexture(Rt_name) : nullptr;
  if (rt) t->ShowTexture(rt);
}

void PanelManager::SetMatRT(LuaBehaviour* t_lua, int compid, const std::string& Rt_name) {
  auto* t = Widget<IUITexture>(t_lua, compid);
  engine::Texture* rt = t ? AvatarRenderTexture(Rt_name) : nullptr;
  if (rt) t->SetMaterialTexture(rt);
}

void PanelManager::ClearTexrueRef(LuaBehaviour* t_lua, int compid) {
  if (auto* t = Widget<IUITexture>(t_lua, compid)) t->ClearTexrueRef();
}

}  // namespace ui
