#include "assets/asset_ref.h"

#include <algorithm>

#include "engine/log.h"

namespace assets {

const AssetHandle AssetHandle::invalid{};

void AssetRef::Ref() {
  // Iterative down the link chain: the first reference of each record references the next.
  AssetRef* r = this;
  while (r) {
    int before = r->refCount++;
    if (before != 0) return;
    r = r->linkRef.get();
  }
}

void AssetRef::UnRef() {
  AssetRef* r = this;
  while (r) {
    int after = --r->refCount;
    if (after < 0) {
      engine::Debug::LogWarning("AssetRef::UnRef refCount < 0");
      r->refCount = 0;
    } else if (after > 0) {
      return;
    }
    r = r->linkRef.get();
  }
}

std::string AssetRef::ToString() const { return "refCount:" + std::to_string(refCount); }

AssetRefPtr AssetRefManager::GetOrCreateRef(const engine::Object* obj) {
  if (!obj) return nullptr;
  AssetRefPtr& slot = refs[obj->GetInstanceID()];
  if (!slot) {
    slot = std::make_shared<AssetRef>();
    slot->manager = this;
  }
  return slot;
}

AssetRefPtr AssetRefManager::GetRef(const engine::Object* obj) const {
  return obj ? GetRef(obj->GetInstanceID()) : nullptr;
}

AssetRefPtr AssetRefManager::GetRef(int id) const {
  auto it = refs.find(id);
  return it == refs.end() ? nullptr : it->second;
}

bool AssetRefManager::HasRef(const engine::Object* obj) const {
  if (!obj) {
    engine::Debug::LogWarning("AssetRefManager.HasRef asset is null");
    return false;
  }
  auto it = refs.find(obj->GetInstanceID());
  return it != refs.end() && it->second->HasRef();
}

void AssetRefManager::DestroyRef(const engine::Object* obj) {
  if (!obj) {
    engine::Debug::LogWarning("AssetRefManager.DestroyRef asset is null");
    return;
  }
  auto it = refs.find(obj->GetInstanceID());
  if (it == refs.end()) return;
  it->second->manager = nullptr;
  refs.erase(it);
}

void AssetRefManager::ClearInValidRef() {
  invalidIds.clear();
  for (const auto& [id, r] : refs) {
    if (!r->valid()) invalidIds.push_back(id);
  }
  for (int id : invalidIds) refs.erase(id);
  invalidIds.clear();
}

void AssetRefManager::ClearRefs() { refs.clear(); }

void AssetRefList::AddRef(const AssetRefPtr& r) {
  if (!r || !r->valid() || Contains(r)) return;
  r->Ref();
  m_refs.push_back(r);
}

bool AssetRefList::RemoveRef(const AssetRefPtr& r) {
  auto it = std::find(m_refs.begin(), m_refs.end(), r);
  if (it == m_refs.end()) return false;
  AssetRefPtr removed = std::move(*it);
  m_refs.erase(it);
  if (removed && removed->valid()) removed->UnRef();
  return true;
}

void AssetRefList::ClearRef() {
  // Taken out first: a release may run code that touches this list again.
  std::vector<AssetRefPtr> refs;
  refs.swap(m_refs);
  for (const AssetRefPtr& r : refs) {
    if (r && r->valid()) r->UnRef();
  }
}

void AssetRefList::AddRange(const std::vector<AssetRefPtr>& refs) {
  for (const AssetRefPtr& r : refs) AddRef(r);
}

bool AssetRefList::Contains(const AssetRefPtr& r) const {
  return std::find(m_refs.begin(), m_refs.end(), r) != m_refs.end();
}

void AssetHandle::RefAsset() const {
  if (isValid() && m_assetRef->valid()) m_assetRef->Ref();
}

void AssetHandle::RleaseAssetRef() const {
  if (isValid() && m_assetRef->valid()) m_assetRef->UnRef();
}

}  // namespace assets
