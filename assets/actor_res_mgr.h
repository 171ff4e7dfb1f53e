// The actor resource managers: ActorResMgr<T> and its six kinds (bone, material, mesh, animator
// controller, object, animation clip). Each loads an actor part by key as a batch of the loader
// family (assets/loader_manager.h) from the part's folder, keeps one template per key (a copy of
// the batch's first loaded asset, moved under the manager and inactive when it is a scene
// object), and hands out elements: an idle one of the key, else the template or a copy of it.
//
//   ActorMeshResMgr::GetInstance()->LoadRes("hero", EActorType::Character_Type,
//                                           [](const std::string& key) { ... });
//   // content packages: "character/mesh/hero_mesh.bundle" under the local package folder
//   // editor mode:      "Assets/Arts/export/character/mesh/hero.mesh"
//
// A manager is created on its first GetInstance, on its own scene object (named after the
// class, kept across scene loads); nothing in the start-up creates or releases one, and the
// scripts do not reach them. Templates stay for the rest of the process and the batch of a key
// is kept for good, so a second LoadRes of a key waits for the same batch.
//
// Main thread only; completions come from the loader manager's per-frame work. The manager owns
// its templates and idle elements; an element handed out belongs to the caller (a copy) or stays
// the manager's (the template itself).
#pragma once

#include <any>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/game_log_manager.h"
#include "app/resources_setting.h"
#include "assets/loader_manager.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/layer_mask.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/package_format.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "foundation/common_counter.h"
#include "foundation/type_name.h"

namespace assets {

enum class EAssetType {
  Asset_Bone = 0,
  Asset_Material = 1,
  Asset_Mesh = 2,
  Asset_Anim = 3,
  Asset_SceneObject = 4,
  Asset_Num = 5,
};

enum class EActorType {
  Item_Type = 0,
  Character_Type = 1,
  SceneObject_Type = 2,
  Type_Count = 3,
};

// A part's description (no operations).
struct ActorElement {
  std::string resPath;
  bool loaded = false;
  EAssetType assetType = EAssetType::Asset_Bone;
};

// The folder, suffix and path rules shared by every kind (by the current loader type).
struct ActorResPaths {
  // "bone", "material", "mesh", "animation", "object"; empty for other values.
  static std::string FoldNameOf(EAssetType type);
  // Editor mode (loader type 0): the template-file extension for bones and scene objects, ".mat",
  // ".mesh", ".overrideController", else the package extension. Content packages: "_mat",
  // "_mesh" or "_ani" and the package extension, else the package extension alone.
  static std::string SuffixOf(EAssetType type);
  // Editor mode "Assets/Arts/export/item/", ".../character/", ".../GameObject/"; content
  // packages "item/", "character/", "GameObject/"; empty for other values.
  static std::string FoldNameOf(EActorType type);
  // The one path of a part: key + suffix with an empty `foldName`, else
  // "{foldName}{asset folder}/{key}{suffix}".
  static std::string PathOf(EAssetType type, const std::string& key, const std::string& foldName);
  static bool EditorMode() {
    return app::ResourcesSetting::LoaderType == app::ELoaderType::LoaderType_Local;
  }
};

// The game-side log line of a refused element.
void LogEmptyElement(const engine::Object* actorObj);

template <class T>
class ActorResMgr : public engine::MonoBehaviour {
 public:
  using ActorComplete = std::function<void(const std::string& key)>;

  // The manager, created on first use (again after it was destroyed).
  static T* GetInstance() {
    if (T* live = s_instance.get()) return live;
    engine::GameObject* go =
        engine::GameObject::Create(std::string(foundation::ShortTypeName<T>()));
    engine::Object::DontDestroyOnLoad(go);
    engine::Transform* t = go->transform();
    t->set_localPosition(engine::Vector3{0, 0, 0});
    t->set_localRotation(engine::Quaternion{});
    t->set_localScale(engine::Vector3{1, 1, 1});
    T* created = go->AddComponent<T>();
    s_instance = created;
    return created;
  }

  engine::Transform* tran() {
    if (!m_Tran) m_Tran = this->transform();
    return m_Tran.get();
  }

  virtual EAssetType GetResType() const = 0;

  // Reports (fun(key)) at once for an empty key or a key whose object is there; otherwise once
  // the key's batch is done (at once when no batch can be made).
  virtual void LoadRes(const std::string& key, EActorType actorType, ActorComplete fun) {
    if (key.empty() || GetActorObj(key)) {
      ActionLoadCompleteDel(key, fun);
      return;
    }
    this->StartCoroutine(LoadResAsync(key, ActorResPaths::FoldNameOf(actorType), std::move(fun)));
  }

  virtual engine::GameObject* GetActorObj(const std::string& key) { return nullptr; }

  // The batch of `key`: the one already started, else a new batch of the key's path (kept under
  // the key); null for an empty key, an empty path or without a loader manager.
  virtual LoaderBatchPtr GetBatchFromObj(const std::string& key, const std::string& foldName) {
    if (key.empty()) return nullptr;
    if (auto it = m_LoadingBatch.find(key); it != m_LoadingBatch.end()) return it->second;
    std::vector<std::string> paths = GetActorResPaths(key, foldName);
    if (paths.empty() || paths.front().empty()) return nullptr;
    engine::Handle<ActorResMgr> self(this);
    LoaderBatchPtr batch =
        LoaderManager::LoadBatchAsset(paths,
                                      [self](LoaderBatch* done) {
                                        if (ActorResMgr* live = self.get())
                                          live->OnActorResComplete(done);
                                      },
                                      false, EResType::AssetType_Player,
                                      app::AssetPathType::Type_Default, false, {std::any(key)});
    if (batch) m_LoadingBatch[key] = batch;
    return batch;
  }

  // Base completion: a scene-object copy of the first loader's asset named "_t_<key>" becomes
  // the key's template.
  virtual void OnActorResComplete(LoaderBatch* batch) {
    Loader* first = nullptr;
    std::string key;
    if (!UsableBatch(batch, &first, &key)) return;
    if (engine::GameObject* copy = CopyAs<engine::GameObject>(first)) {
      copy->set_name("_t_" + key);
      AddTemplete(key, copy);
    }
  }

  // Takes `actorObj` off the key's active list; false (and the game-side log) for an empty key
  // or a null object.
  virtual bool RemoveElement(const std::string& key, engine::GameObject* actorObj) {
    if (key.empty() || !actorObj) {
      LogEmptyElement(actorObj);
      return false;
    }
    m_ActiveCounter.RemoveValue(key, actorObj);
    return true;
  }

  // The last idle element of the key; else, with a template, `actorObj` is counted as a user of
  // the key and the template's copy (`isClone`) or the template itself is given; else null.
  virtual engine::Object* GetActorElement(const std::string& key, engine::GameObject* actorObj,
                                          bool isClone) {
    if (key.empty()) return nullptr;
    if (engine::Object* idle = m_CacheCounter.PopupValue(key)) return idle;
    engine::Object* tmpl = Templete(key);
    if (!tmpl) return nullptr;
    m_ActiveCounter.AddValue(key, actorObj, false, false);
    return isClone ? engine::Object::Instantiate(tmpl) : tmpl;
  }

  // Every key that has users.
  std::vector<std::string> GetResTypes() const { return m_ActiveCounter.GetAllTypes(); }
  // The users of a key, or null (the list is not created).
  const std::vector<engine::GameObject*>* GetTypeValue(const std::string& key) {
    return m_ActiveCounter.GetList(key, false);
  }

  // Tests and diagnostics.
  engine::Object* Templete(const std::string& key) const {
    auto it = m_ElementTempMap.find(key);
    return it == m_ElementTempMap.end() ? nullptr : it->second.get();
  }
  int IdleCount(const std::string& key) const { return m_CacheCounter.GetTypeCount(key); }
  bool HasBatch(const std::string& key) const { return m_LoadingBatch.count(key) != 0; }

 protected:
  // The batch's first loader and its key (parameter 0) when the batch is done without error.
  static bool UsableBatch(LoaderBatch* batch, Loader** first, std::string* key) {
    if (!batch || !batch->isDone() || batch->isError() || batch->assetCount() < 1) return false;
    *key = batch->GetParameter<std::string>(0);
    *first = batch->GetAsset(0);
    return !key->empty() && *first;
  }

  // The key's template with `actorObj` counted as its user (no idle cache), or null for an empty
  // key or a key without a template.
  engine::Object* CountedTemplate(const std::string& key, engine::GameObject* actorObj) {
    if (key.empty()) return nullptr;
    engine::Object* tmpl = Templete(key);
    if (tmpl) m_ActiveCounter.AddValue(key, actorObj, false, true);
    return tmpl;
  }

  // A copy of the loader's first asset when it is a U; a copy of another kind is destroyed.
  template <class U>
  static U* CopyAs(Loader* loader) {
    engine::Object* copy = loader->Instantiate();
    auto* typed = dynamic_cast<U*>(copy);
    if (!typed && copy) engine::Object::Destroy(copy);
    return typed;
  }

  // Stores the key's template (a scene object is moved under the manager and deactivated); a
  // copy offered for an empty key, or for a key that has a template, is destroyed.
  void AddTemplete(const std::string& key, engine::Object* obj) {
    if (!obj) return;
    if (key.empty() || Templete(key)) {
      engine::Object::Destroy(obj);
      return;
    }
    if (auto* go = dynamic_cast<engine::GameObject*>(obj)) {
      go->transform()->SetParent(tran(), false);
      go->SetActive(false);
    }
    m_ElementTempMap[key] = engine::Handle<engine::Object>(obj);
  }

  std::vector<std::string> GetActorResPaths(const std::string& key,
                                            const std::string& foldName) const {
    return {ActorResPaths::PathOf(GetResType(), key, foldName)};
  }

  foundation::CommonCounter<std::string, engine::GameObject*> m_ActiveCounter;
  foundation::CommonCounter<std::string, engine::Object*> m_CacheCounter;

 private:
  static void ActionLoadCompleteDel(const std::string& key, const ActorComplete& fun) {
    if (!fun) return;
    try {
      fun(key);
    } catch (const std::exception& e) {
      app::GameLogManager::LogException(0, e.what());
    }
  }

  engine::Routine LoadResAsync(std::string key, std::string foldName, ActorComplete fun) {
    LoaderBatchPtr batch = GetBatchFromObj(key, foldName);
    if (batch) co_await batch->Wating();
    ActionLoadCompleteDel(key, fun);
  }

  static inline engine::Handle<T> s_instance;
  engine::Handle<engine::Transform> m_Tran;
  // Handles: a template destroyed by someone else counts as none.
  std::map<std::string, engine::Handle<engine::Object>> m_ElementTempMap;
  std::map<std::string, LoaderBatchPtr> m_LoadingBatch;
};

// Bones: the template keeps its copy's own name; elements come from the template only.
class ActorBoneResMgr : public ActorResMgr<ActorBoneResMgr> {
 public:
  static constexpr EAssetType kResType = EAssetType::Asset_Bone;
  EAssetType GetResType() const override { return kResType; }
  void OnActorResComplete(LoaderBatch* batch) override;
  engine::Object* GetActorElement(const std::string& key, engine::GameObject* actorObj,
                                  bool isClone) override;
};

// Materials: the batch's dependencies are loaded first; the template is a material copy that
// keeps its own name.
class ActorMatResMgr : public ActorResMgr<ActorMatResMgr> {
 public:
  static constexpr EAssetType kResType = EAssetType::Asset_Material;
  EAssetType GetResType() const override { return kResType; }
  void OnActorResComplete(LoaderBatch* batch) override;
};

// Meshes: the batch's dependencies are loaded first; the template is a scene-object copy named
// "_t_<key>". AddCach gives an element back to the idle cache.
class ActorMeshResMgr : public ActorResMgr<ActorMeshResMgr> {
 public:
  static constexpr EAssetType kResType = EAssetType::Asset_Mesh;
  EAssetType GetResType() const override { return kResType; }
  void OnActorResComplete(LoaderBatch* batch) override;
  // Names the element `key`, deactivates it, moves it under the manager on the "Default" layer
  // and keeps it idle (once); false (and the game-side log) for an empty key or a null object.
  bool AddCach(const std::string& key, engine::GameObject* actorObj);
};

// Animator controllers: the template is a controller copy named "_t_<key>".
class ActorAnimResMgr : public ActorResMgr<ActorAnimResMgr> {
 public:
  static constexpr EAssetType kResType = EAssetType::Asset_Anim;
  EAssetType GetResType() const override { return kResType; }
  void OnActorResComplete(LoaderBatch* batch) override;
};

// Scene objects: as bones.
class ActorObjectResMgr : public ActorResMgr<ActorObjectResMgr> {
 public:
  static constexpr EAssetType kResType = EAssetType::Asset_SceneObject;
  EAssetType GetResType() const override { return kResType; }
  void OnActorResComplete(LoaderBatch* batch) override;
  engine::Object* GetActorElement(const std::string& key, engine::GameObject* actorObj,
                                  bool isClone) override;
};

// Animation clips (from the animation folder): the loaded clip is checked ("clip instantiate is
// error!!!" to the game-side log when it is not one) and nothing is kept.
class ActorClipResMgr : public ActorResMgr<ActorClipResMgr> {
 public:
  static constexpr EAssetType kResType = EAssetType::Asset_Anim;
  EAssetType GetResType() const override { return kResType; }
  void OnActorResComplete(LoaderBatch* batch) override;
};

}  // namespace assets
