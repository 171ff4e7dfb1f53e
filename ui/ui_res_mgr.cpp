#include "ui/ui_res_mgr.h"

#include <typeinfo>

#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "engine/log.h"
#include "engine/transform.h"

namespace ui {
namespace {

bool PackageMode() {
  assets::AssetManager* mgr = assets::AssetManager::Instance();
  return mgr && !mgr->isEditorMode;
}

}  // namespace

void UIResMgr::LoadPanel(const std::string& panelName, PanelCallback callBack, int priority) {
  if (panelName.empty()) return;
  std::string path = app::ResourcesSetting::TemplateUIFolder + "/" + panelName;
  assets::AssetManager* mgr = assets::AssetManager::Instance();
  if (!mgr) return;
  if (priority <= 0) {
    assets::AssetHandle h = mgr->LoadAsset<engine::GameObject>(path);
    auto* tmpl = dynamic_cast<engine::GameObject*>(h.asset());
    if (!tmpl) {
      engine::Debug::LogWarning("load panel failed." + path);
      if (callBack) callBack(panelName, nullptr);
      return;
    }
    auto* clone = dynamic_cast<engine::GameObject*>(mgr->Clone(tmpl));
    if (clone) clone->set_name(panelName);
    if (callBack) callBack(panelName, clone);
    return;
  }
  if (loadingUIs.count(panelName)) return;
  assets::AssetLoadRequest* req = assets::AssetLoadRequest::Get(false);
  req->set_path(path);
  req->set_type(&typeid(engine::GameObject));
  req->set_priority(priority);
  req->AttachData("cb", std::move(callBack));
  req->AttachData("name", panelName);
  loadingUIs.insert(panelName);
  loadingQueue.Enqueue(priority, req);
  if (!loadUIProcess) loadUIProcess = StartCoroutine(LoadUIProcess());
}

engine::Routine UIResMgr::LoadUIProcess() {
  for (;;) {
    if (loadingQueue.IsEmpty()) {
      co_await engine::NextFrame{};
      continue;
    }
    assets::AssetManager* mgr = assets::AssetManager::Instance();
    if (!mgr) co_return;
    assets::AssetLoadRequest* req = loadingQueue.Dequeue();
    mgr->StartLoad(req);
    co_await req->Wait();

    auto cb = req->GetDataValue<PanelCallback>("cb", PanelCallback());
    std::string name = req->GetDataValue<std::string>("name", std::string());
    if (!loadingUIs.count(name)) continue;
    auto* loaded = dynamic_cast<engine::GameObject*>(req->asset());
    if (!loaded) {
      engine::Debug::LogWarning("load panel failed." + req->path());
      loadingUIs.erase(name);
      assets::AssetLoadRequest::Free(req);
      if (cb) cb(name, nullptr);
      continue;
    }
    bool packages = PackageMode();
    if (packages) loaded->SetActive(false);
    engine::Handle<engine::GameObject> tmpl(loaded);
    co_await engine::NextFrame{};

    mgr = assets::AssetManager::Instance();
    engine::Object* made = mgr && tmpl ? mgr->Clone(tmpl.get()) : nullptr;
    engine::Handle<engine::GameObject> copy(dynamic_cast<engine::GameObject*>(made));
    if (copy) copy->transform()->SetParent(transform(), false);
    if (packages) co_await engine::NextFrame{};

    engine::GameObject* go = copy.get();
    if (!go) {
      engine::Debug::LogWarning("instantiate panel failed." + req->path());
      loadingUIs.erase(name);
      assets::AssetLoadRequest::Free(req);
      if (cb) cb(name, nullptr);
      continue;
    }
    go->set_name(name);
    loadingUIs.erase(name);
    assets::AssetLoadRequest::Free(req);
    go->transform()->SetParent(nullptr, false);
    if (cb) cb(name, go);
    co_await engine::NextFrame{};
  }
}

std::string UIResMgr::GetTextureABPath(const std::string& name) {
  using RS = app::ResourcesSetting;
  for (const std::string* folder :
       {&RS::UITextureFolder_HeroIcon, &RS::UITextureFolder_Special, &RS::UITextureFolder_NoneAlpha,
        &RS::UITextureFolder_Alpha, &RS::UITextureFolder_Scene, &RS::UITextureFolder}) {
    std::string path = *folder + "/" + name;
    if (ContainsAsset(path)) return path;
  }
  engine::Debug::LogWarning("can not find any." + name);
  return std::string();
}

bool UIResMgr::ContainsAsset(const std::string& path) {
  assets::AssetManager* mgr = assets::AssetManager::Instance();
  return mgr && mgr->Contains(path);
}

}  // namespace ui
