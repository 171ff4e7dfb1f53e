/*
 * Builds the paths of actor parts and turns finished loader batches into templates. A completion
 * passes UsableBatch, then CopyAs, then AddTemplete, so a failed batch or an asset of the wrong
 * kind adds no template. Bones and scene objects answer GetActorElement from the template alone.
 * Meshes also have an idle cache, which AddCach fills and the inherited GetActorElement empties
 * first.
 */
#include "assets/actor_res_mgr.h"

#include "engine/animator.h"
#include "engine/material.h"

namespace assets {

std::string ActorResPaths::FoldNameOf(EAssetType type) {
  switch (type) {
    case EAssetType::Asset_Bone:
      return "bone";
    case EAssetType::Asset_Material:
      return "material";
    case EAssetType::Asset_Mesh:
      return "mesh";
    case EAssetType::Asset_Anim:
      return "animation";
    case EAssetType::Asset_SceneObject:
      return "object";
    case EAssetType::Asset_Num:
      break;
  }
  return {};
}

std::string ActorResPaths::SuffixOf(EAssetType type) {
  const std::string& ext = app::ResourcesSetting::BundleExtensions;
  if (EditorMode()) {
    switch (type) {
      case EAssetType::Asset_Bone:
      case EAssetType::Asset_SceneObject:
        return std::string(engine::package::kTemplateFileExtension);
      case EAssetType::Asset_Material:
        return ".mat";
      case EAssetType::Asset_Mesh:
        return ".mesh";
      case EAssetType::Asset_Anim:
        return ".overrideController";
      case EAssetType::Asset_Num:
        break;
    }
    return ext;
  }
  // Bones and scene objects share the bare extension here, so only the folder tells them apart:
  // "character/bone/hero" against "character/object/hero".
  switch (type) {
    case EAssetType::Asset_Material:
      return "_mat" + ext;
    case EAssetType::Asset_Mesh:
      return "_mesh" + ext;
    case EAssetType::Asset_Anim:
      return "_ani" + ext;
    default:
      return ext;
  }
}

std::string ActorResPaths::FoldNameOf(EActorType type) {
  const std::string root = EditorMode() ? "Assets/Arts/export/" : "";
  switch (type) {
    case EActorType::Item_Type:
      return root + "item/";
    case EActorType::Character_Type:
      return root + "character/";
    case EActorType::SceneObject_Type:
      return root + std::string(foundation::ShortTypeName<engine::GameObject>()) + "/";
    case EActorType::Type_Count:
      break;
  }
  // PathOf takes this empty result as "no folder" and builds the path from key and suffix alone.
  return {};
}

std::string ActorResPaths::PathOf(EAssetType type, const std::string& key,
                                  const std::string& foldName) {
  // For content packages, Asset_Anim with key "hero" and "character/" gives
  // "character/animation/hero_ani" plus the extension. With an empty `foldName` the asset folder
  // goes too, leaving "hero_ani" plus the extension.
  if (foldName.empty()) return key + SuffixOf(type);
  return foldName + FoldNameOf(type) + "/" + key + SuffixOf(type);
}

void LogEmptyElement(const engine::Object* actorObj) {
  // A null object has no name to print, so it is refused without a log line.
  if (actorObj)
    app::GameLogManager::LogError(0, actorObj->name() + "The element object is empty!!");
}

// --- bones and scene objects ----------------------------------------------------------------

void ActorBoneResMgr::OnActorResComplete(LoaderBatch* batch) {
  Loader* first = nullptr;
  std::string key;
  if (!UsableBatch(batch, &first, &key)) return;
  if (engine::GameObject* copy = CopyAs<engine::GameObject>(first)) AddTemplete(key, copy);
}

namespace {

// The bone and scene-object elements: the template only; `actorObj` counted once.
engine::Object* TemplateElement(engine::Object* tmpl, bool isClone) {
  if (!tmpl) return nullptr;
  // Without `isClone` the caller shares the manager's own template, so changes made to it reach
  // later copies.
  if (!isClone) return dynamic_cast<engine::GameObject*>(tmpl);
  engine::Object* copy = engine::Object::Instantiate(tmpl);
  if (dynamic_cast<engine::GameObject*>(copy)) return copy;
  // The caller gets null and could not release this copy, so it is destroyed here.
  if (copy) engine::Object::Destroy(copy);
  return nullptr;
}

}  // namespace

engine::Object* ActorBoneResMgr::GetActorElement(const std::string& key,
                                                 engine::GameObject* actorObj, bool isClone) {
  // The user is counted before the element is made, so `actorObj` stays on the key's list even if
  // TemplateElement then gives null.
  engine::Object* tmpl = CountedTemplate(key, actorObj);
  return tmpl ? TemplateElement(tmpl, isClone) : nullptr;
}

void ActorObjectResMgr::OnActorResComplete(LoaderBatch* batch) {
  Loader* first = nullptr;
  std::string key;
  if (!UsableBatch(batch, &first, &key)) return;
  if (engine::GameObject* copy = CopyAs<engine::GameObject>(first)) AddTemplete(key, copy);
}

engine::Object* ActorObjectResMgr::GetActorElement(const std::string& key,
                                                   engine::GameObject* actorObj, bool isClone) {
  engine::Object* tmpl = CountedTemplate(key, actorObj);
  return tmpl ? TemplateElement(tmpl, isClone) : nullptr;
}

// --- materials, meshes, controllers, clips --------------------------------------------------

void ActorMatResMgr::OnActorResComplete(LoaderBatch* batch) {
  Loader* first = nullptr;
  std::string key;
  if (!UsableBatch(batch, &first, &key)) return;
  // Comes before CopyAs, which instantiates the asset that uses these dependencies.
  batch->LoadAllDeps();
  if (engine::Material* copy = CopyAs<engine::Material>(first)) AddTemplete(key, copy);
}

void ActorMeshResMgr::OnActorResComplete(LoaderBatch* batch) {
  Loader* first = nullptr;
  std::string key;
  if (!UsableBatch(batch, &first, &key)) return;
  batch->LoadAllDeps();
  if (engine::GameObject* copy = CopyAs<engine::GameObject>(first)) {
    // The prefix keeps the template's name distinct from idle elements, which AddCach names with
    // the bare key.
    copy->set_name("_t_" + key);
    AddTemplete(key, copy);
  }
}

// Leaves the active list alone; RemoveElement is the call that takes a user off it.
bool ActorMeshResMgr::AddCach(const std::string& key, engine::GameObject* actorObj) {
  if (key.empty() || !actorObj) {
    LogEmptyElement(actorObj);
    return false;
  }
  // GetActorElement does not undo these changes: a reused element comes back as PopupValue gives
  // it, so the caller must expect to activate and reparent it.
  actorObj->set_name(key);
  actorObj->SetActive(false);
  actorObj->transform()->SetParent(tran(), false);
  actorObj->set_layer(engine::LayerMask::NameToLayer("Default"));
  m_CacheCounter.AddValue(key, actorObj, true, true);
  return true;
}

void ActorAnimResMgr::OnActorResComplete(LoaderBatch* batch) {
  Loader* first = nullptr;
  std::string key;
  if (!UsableBatch(batch, &first, &key)) return;
  if (engine::AnimatorController* copy = CopyAs<engine::AnimatorController>(first)) {
    copy->set_name("_t_" + key);
    AddTemplete(key, copy);
  }
}

void ActorClipResMgr::OnActorResComplete(LoaderBatch* batch) {
  // Same checks as UsableBatch except for the key, which is not needed because nothing is stored
  // under it.
  if (!batch || !batch->isDone() || batch->isError() || batch->assetCount() < 1) return;
  Loader* first = batch->GetAsset(0);
  if (!first) return;
  // The copy is only checked; it is not kept.
  engine::Object* copy = first->Instantiate();
  // The cast of a null copy is null as well, so a failed instantiation is logged like a wrong
  // type.
  if (!dynamic_cast<engine::AnimationClip*>(copy))
    app::GameLogManager::LogError(0, "clip instantiate is error!!!");
  if (copy) engine::Object::Destroy(copy);
}

}  // namespace assets
