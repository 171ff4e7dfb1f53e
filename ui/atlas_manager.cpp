#include "ui/atlas_manager.h"

#include "engine/log.h"
#include "ui/ui_icon.h"
#include "ui/ui_res_mgr.h"

namespace ui {

void AtlasManager::OnInit() {
  m_RenderTextureAtlases.clear();
  UIIcon::loadRenderTextureAtlas.Fill([](const std::string& group, bool isurl) {
    AtlasManager* mgr = AtlasManager::IsReleased() ? nullptr : AtlasManager::Instance();
    return mgr ? mgr->LoadRenderTextureAtlas(group, isurl) : nullptr;
  });
  m_checker = std::make_unique<AtlasChecker>();
}

void AtlasManager::OnRelease() {
  ReleaseAllAtlas();
  m_checker.reset();
  UIIcon::loadRenderTextureAtlas.Reset();
}

void AtlasManager::Update() {
  if (m_checker) m_checker->Update();
}

RenderTextureAtlas* AtlasManager::LoadRenderTextureAtlas(const std::string& group, bool isurl) {
  if (group.empty()) return nullptr;
  return GetAtlas(group, isurl);
}

RenderTextureAtlas* AtlasManager::GetAtlas(const std::string& group, bool isurl) {
  if (auto it = m_RenderTextureAtlases.find(group); it != m_RenderTextureAtlases.end()) {
    for (auto& atlas : it->second)
      if (!atlas->IsFull()) return atlas.get();
  }
  std::shared_ptr<AtlasLevel> level = GetAtlasLevel(group);
  if (!level) return nullptr;
  RenderTextureAtlas::Loader loader;
  if (isurl) {
    loader = [this, group](const std::string& name, RenderTextureAtlas::TextureCallback cb) {
      LoadUrlIcon(group, name, std::move(cb));
    };
  } else {
    loader = [this](const std::string& name, RenderTextureAtlas::TextureCallback cb) {
      LoadIcon(name, std::move(cb));
    };
  }
  auto atlas =
      std::make_unique<RenderTextureAtlas>(level->atlasWidth, level->atlasHeight, level->iconWidth,
                                           level->iconHeight, 1, std::move(loader));
  RenderTextureAtlas* out = atlas.get();
  m_RenderTextureAtlases[group].push_back(std::move(atlas));
  return out;
}

std::shared_ptr<AtlasManager::AtlasLevel> AtlasManager::GetAtlasLevel(
    const std::string& group) const {
  std::shared_ptr<AtlasGroupConfig> config = atlasGroupConfig();
  if (!config) return nullptr;
  for (const auto& g : config->atlas_groups) {
    if (!g || g->key != group) continue;
    for (const auto& level : g->level)
      if (level && level->value == Level) return level;
  }
  return nullptr;
}

void AtlasManager::LoadIcon(const std::string& name, RenderTextureAtlas::TextureCallback callback) {
  UIResMgr* res = UIResMgr::IsReleased() ? nullptr : UIResMgr::Instance();
  if (!res) return;
  res->LoadIcon(name, gameObject(), [callback](engine::Texture2D* tex, bool isFinal) {
    if (callback) callback(tex, isFinal);
  });
}

void AtlasManager::LoadUrlIcon(const std::string& groupName, const std::string& url,
                               RenderTextureAtlas::TextureCallback callback) {
  UIResMgr* res = UIResMgr::IsReleased() ? nullptr : UIResMgr::Instance();
  if (!res) return;
  res->LoadUrlIcon(groupName, url, gameObject(), [callback](engine::Texture2D* tex, bool isFinal) {
    if (callback) callback(tex, isFinal);
  });
}

void AtlasManager::ReleaseAllAtlas() {
  auto table = std::move(m_RenderTextureAtlases);
  m_RenderTextureAtlases.clear();
  for (auto& [group, list] : table)
    for (auto& atlas : list) atlas->Dispose();
}

const std::vector<std::unique_ptr<RenderTextureAtlas>>* AtlasManager::AtlasesOf(
    const std::string& group) const {
  auto it = m_RenderTextureAtlases.find(group);
  return it == m_RenderTextureAtlases.end() ? nullptr : &it->second;
}

}  // namespace ui
