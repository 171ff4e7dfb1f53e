// UIIcon: shows one icon on the raw image of its object. In atlas mode (the default) it takes a
// cell of a runtime icon atlas of its group and points the image's material and texture rectangle
// at it; in single mode it loads the icon's own texture (from the icon folder or the web). It can
// show a web texture handed to it (group "webtexture": invisible until one arrives) and draw
// itself grey through the "_Lerp" of its material.
//
// Main thread only. Owned by its game object; the atlas is the atlas manager's, the grey
// material copy is the icon's.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/object_template.h"
#include "engine/seam.h"
#include "engine/ui/ui_components.h"
#include "ui/render_texture_atlas.h"

namespace ui {

class UIIcon : public engine::Behaviour, public engine::ITemplateData {
 public:
  static constexpr const char* kWebTextureGroup = "webtexture";
  static constexpr const char* kLerpShader = "Custom/UI/UIColorLerp";

  // The atlas provider (group, isurl) -> atlas, filled by the atlas manager while it lives.
  static inline engine::Seam<std::function<RenderTextureAtlas*(const std::string&, bool)>>
      loadRenderTextureAtlas{"UIIcon.loadRenderTextureAtlas"};

  std::string mGroup = "common";
  bool m_isurl = false;
  bool IsSingle = false;
  std::string mLastIcon;
  std::string m_WebUrl;

  engine::RawImage* RawImage();
  const std::string& Group() const { return mGroup; }
  void set_Group(const std::string& group);
  void SetIcon(const std::string& icon);
  void SetWebTexture(engine::Texture2D* texture2D);
  void ClearWebTexture();
  void SetGrey(bool isGrey);
  const std::string& WebUrl() const { return m_WebUrl; }
  void set_WebUrl(std::string url) { m_WebUrl = std::move(url); }
  // The atlas in use; null before the first need or once the manager disposed it.
  RenderTextureAtlas* atlas() const { return mAtlasAlive.expired() ? nullptr : mAtlas; }

  void LoadIcon(const std::string& name, engine::GameObject* obj,
                std::function<void(engine::Texture2D*, bool)> callback);
  void LoadUrlIcon(const std::string& groupName, const std::string& url, engine::GameObject* obj,
                   std::function<void(engine::Texture2D*, bool)> callback);

  void Awake() override { RawImage(); }
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
  // "mGroup", "m_isurl", "IsSingle", "mLastIcon" and "m_WebUrl" of a template entry; a member
  // of another type keeps its value. The raw image is looked up again with the group read.
  void ReadTemplateData(const nlohmann::json& data) override;

 private:
  RenderTextureAtlas* Atlas();
  // Hands back the one cell reference this icon holds, if any.
  void ReleaseShown();

  RenderTextureAtlas* mAtlas = nullptr;
  std::weak_ptr<bool> mAtlasAlive;
  // The icon whose cell reference this icon holds, and the atlas it holds it in: exactly one
  // reference is taken per shown icon and given back once.
  std::string m_heldIcon;
  RenderTextureAtlas* m_heldAtlas = nullptr;
  std::weak_ptr<bool> m_heldAlive;
  engine::Handle<engine::RawImage> m_RawImage;
  bool m_lookedUp = false;
  engine::Handle<engine::Material> m_oldMaterial;
  std::unique_ptr<engine::Material> m_newMaterial;
  // The material a "webtexture" icon is given for grey.
  std::unique_ptr<engine::Material> m_webGreyMaterial;
};

}  // namespace ui
