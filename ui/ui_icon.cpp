#include "ui/ui_icon.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "assets/asset_manager.h"
#include "engine/log.h"
#include "ui/load_web_image_mgr.h"
#include "ui/ui_res_mgr.h"

namespace ui {
namespace {

UIResMgr* Res() { return UIResMgr::IsReleased() ? nullptr : UIResMgr::Instance(); }

}  // namespace

engine::RawImage* UIIcon::RawImage() {
  if (!m_lookedUp || !m_RawImage) {
    m_lookedUp = true;
    m_RawImage = GetComponent<engine::RawImage>();
    if (m_RawImage && mGroup == kWebTextureGroup) m_RawImage->color.a = 0;
  }
  return m_RawImage.get();
}

RenderTextureAtlas* UIIcon::Atlas() {
  if (mAtlasAlive.expired()) mAtlas = nullptr;
  if (!mAtlas && loadRenderTextureAtlas) {
    mAtlas = loadRenderTextureAtlas(mGroup, m_isurl);
    mAtlasAlive = mAtlas ? mAtlas->aliveToken() : std::weak_ptr<bool>();
  }
  return mAtlas;
}

void UIIcon::set_Group(const std::string& group) {
  if (group == mGroup) return;
  std::string last = mLastIcon;
  SetIcon(std::string());
  mGroup = group;
  mAtlas = nullptr;
  SetIcon(last);
}

void UIIcon::ReleaseShown() {
  if (mAtlasAlive.expired()) mAtlas = nullptr;
  RenderTextureAtlas* held = m_heldAlive.expired() ? nullptr : m_heldAtlas;
  const std::string icon = std::move(m_heldIcon);
  m_heldIcon.clear();
  m_heldAtlas = nullptr;
  m_heldAlive.reset();
  if (!held || icon.empty()) return;
  try {
    held->ReleaseIcon(icon);
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
  }
}

void UIIcon::SetIcon(const std::string& icon) {
  if (IsSingle) {
    engine::RawImage* raw = RawImage();
    if (!raw) return;
    mLastIcon = icon;
    engine::Handle<engine::RawImage> image(raw);
    if (m_isurl) {
      LoadUrlIcon(mGroup, icon, gameObject(), [image](engine::Texture2D* tex, bool) {
        if (image && tex) image->texture = tex;
      });
    } else {
      LoadIcon(icon, gameObject(), [image](engine::Texture2D* tex, bool) {
        if (!image || !tex) return;
        assets::AssetManager* mgr =
            assets::AssetManager::IsReleased() ? nullptr : assets::AssetManager::Instance();
        if (mgr && image->texture && image->texture.get() != tex)
          mgr->RemoveAssetRef(image->gameObject(), image->texture.get());
        image->texture = tex;
      });
    }
    return;
  }
  RenderTextureAtlas* atlas = Atlas();
  if (isActiveAndEnabled()) ReleaseShown();
  mLastIcon = icon;
  if (!atlas || !isActiveAndEnabled() || icon.empty()) return;
  engine::Material* material = nullptr;
  engine::Rect uv;
  if (atlas->GetIcon(icon, std::string(), &material, &uv)) {
    m_heldIcon = icon;
    m_heldAtlas = atlas;
    m_heldAlive = atlas->aliveToken();
    if (engine::RawImage* raw = RawImage()) {
      raw->material = material;
      raw->texture = atlas->renderTexture();
      raw->uvRect = uv;
    }
  }
}

void UIIcon::SetWebTexture(engine::Texture2D* texture2D) {
  engine::RawImage* raw = RawImage();
  if (!raw) {
    engine::Debug::LogWarning("m_RawImage is null");
    return;
  }
  raw->texture = texture2D;
  raw->color.a = 255;
}

void UIIcon::ClearWebTexture() {
  engine::RawImage* raw = RawImage();
  if (!raw || !raw->texture) {
    engine::Debug::LogWarning("m_RawImage is null");
    return;
  }
  if (auto* tex = dynamic_cast<engine::Texture2D*>(raw->texture.get());
      tex && !LoadWebImageMgr::IsReleased() && LoadWebImageMgr::HasInstance())
    LoadWebImageMgr::Instance()->ReleaseImage(tex);
  raw->texture = nullptr;
  raw->color.a = 0;
}

void UIIcon::SetGrey(bool isGrey) {
  engine::RawImage* raw = RawImage();
  if (!raw) return;
  if (mGroup == kWebTextureGroup) {
    if (!isGrey) {
      raw->material = nullptr;
      return;
    }
    const engine::Shader* shader = engine::Shaders::Find(kLerpShader);
    if (!shader) return;
    m_webGreyMaterial = std::make_unique<engine::Material>(shader);
    m_webGreyMaterial->SetFloat("_Lerp", 0.3f);
    raw->material = m_webGreyMaterial.get();
    return;
  }
  if (isGrey) {
    if (!m_oldMaterial) m_oldMaterial = raw->materialForRendering();
    if (!m_newMaterial && m_oldMaterial)
      m_newMaterial = std::make_unique<engine::Material>(*m_oldMaterial);
    raw->material = m_newMaterial.get();
    if (m_newMaterial) m_newMaterial->SetFloat("_Lerp", 0.3f);
  } else {
    if (m_oldMaterial) {
      raw->material = m_oldMaterial;
      m_oldMaterial = nullptr;
    }
    raw->materialForRendering()->SetFloat("_Lerp", 1.0f);
  }
}

void UIIcon::LoadIcon(const std::string& name, engine::GameObject* obj,
                      std::function<void(engine::Texture2D*, bool)> callback) {
  if (UIResMgr* res = Res()) res->LoadIcon(name, obj, std::move(callback));
}

void UIIcon::LoadUrlIcon(const std::string& groupName, const std::string& url,
                         engine::GameObject* obj,
                         std::function<void(engine::Texture2D*, bool)> callback) {
  if (UIResMgr* res = Res()) res->LoadUrlIcon(groupName, url, obj, std::move(callback));
}

void UIIcon::OnEnable() {
  if (!mLastIcon.empty()) SetIcon(mLastIcon);
}

void UIIcon::OnDisable() {
  if (mAtlasAlive.expired()) mAtlas = nullptr;
  if (mAtlas) m_WebUrl.clear();
  ReleaseShown();
  mAtlas = nullptr;
}

void UIIcon::OnDestroy() {
  if (RawImage() && m_RawImage->texture) ClearWebTexture();
  m_oldMaterial = nullptr;
  m_newMaterial.reset();
  mAtlas = nullptr;
}

void UIIcon::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const UIIcon&>(source);
  mGroup = s.mGroup;
  m_isurl = s.m_isurl;
  IsSingle = s.IsSingle;
  mLastIcon = s.mLastIcon;
  m_WebUrl = s.m_WebUrl;
}

void UIIcon::ReadTemplateData(const nlohmann::json& d) {
  auto text = [&d](const char* key, std::string& out) {
    if (auto it = d.find(key); it != d.end() && it->is_string()) out = it->get<std::string>();
  };
  auto flag = [&d](const char* key, bool& out) {
    if (auto it = d.find(key); it != d.end() && it->is_boolean()) out = it->get<bool>();
  };
  text("mGroup", mGroup);
  flag("m_isurl", m_isurl);
  flag("IsSingle", IsSingle);
  text("mLastIcon", mLastIcon);
  text("m_WebUrl", m_WebUrl);
  // As when it was made: a "webtexture" icon is invisible until a texture comes.
  m_lookedUp = false;
  RawImage();
}

}  // namespace ui
