// Reference records of loaded objects (packages, assets, copies, downloads) and their holders.
//
//   AssetRef         counts the holders of one object; linked to the record of what the object
//                    depends on (asset -> package, copy -> template): the first reference also
//                    references the link, the last release releases it.
//   AssetRefManager  a table of records by engine instance id (one per package table, asset
//                    table, copy table or web group).
//   AssetRefList     a holder: exactly one reference on each distinct record it contains.
//   AssetHandle      a loaded object with its record, as handed to callers.
//
// Main thread only, no locks. Records are shared (std::shared_ptr): a table owns a share while
// the record is entered, holders own theirs, so a record removed from its table (DestroyRef)
// stays readable, invalid, for whoever still holds it.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"

namespace assets {

class AssetRefManager;
class AssetRef;
using AssetRefPtr = std::shared_ptr<AssetRef>;

class AssetRef {
 public:
  AssetRef() = default;
  AssetRef(const AssetRef&) = delete;
  AssetRef& operator=(const AssetRef&) = delete;

  int refCount = 0;
  // The table that owns the record; null once the record was destroyed. Only tested, never
  // followed.
  AssetRefManager* manager = nullptr;
  // What this record depends on (asset -> package, copy -> template); may be null.
  AssetRefPtr linkRef;

  bool valid() const { return manager != nullptr; }
  bool HasRef() const { return valid() && refCount > 0; }

  // One more reference; from 0 to 1 it references the linked record too (down the chain).
  void Ref();
  // One reference less; reaching 0 releases the linked record. Below 0 logs the warning
  // "AssetRef::UnRef refCount < 0", stays at 0 and still releases the link once.
  void UnRef();

  // "refCount:{0}".
  std::string ToString() const;
};

class AssetRefManager {
 public:
  explicit AssetRefManager(std::string name) : m_name(std::move(name)) {}
  AssetRefManager(const AssetRefManager&) = delete;
  AssetRefManager& operator=(const AssetRefManager&) = delete;

  const std::string& name() const { return m_name; }

  // Null for a null object; else the object's record, created (count 0, no link) when missing.
  AssetRefPtr GetOrCreateRef(const engine::Object* obj);
  AssetRefPtr GetRef(const engine::Object* obj) const;
  AssetRefPtr GetRef(int id) const;
  static int GetRefId(const engine::Object* obj) { return obj ? obj->GetInstanceID() : 0; }
  // The object's record exists, is valid and has references. A null object logs the warning
  // "AssetRefManager.HasRef asset is null" and gives false.
  bool HasRef(const engine::Object* obj) const;
  // Invalidates the object's record for every holder and removes it from the table. A null
  // object logs the warning "AssetRefManager.DestroyRef asset is null".
  void DestroyRef(const engine::Object* obj);
  // Removes every entry whose record is no longer valid.
  void ClearInValidRef();
  // Empties the table; the records themselves are left as they are.
  void ClearRefs();

  int Count() const { return static_cast<int>(refs.size()); }

 private:
  std::string m_name;
  std::unordered_map<int, AssetRefPtr> refs;
  std::vector<int> invalidIds;
};

class AssetRefList {
 public:
  AssetRefList() = default;
  AssetRefList(const AssetRefList&) = delete;
  AssetRefList& operator=(const AssetRefList&) = delete;

  // Ignored for a null or invalid record or one already in the list; else Ref and append.
  void AddRef(const AssetRefPtr& r);
  // Removes r when present and, when it is still valid, releases it; whether it was present.
  bool RemoveRef(const AssetRefPtr& r);
  // Releases every valid record of the list, then empties it.
  void ClearRef();
  void AddRange(const std::vector<AssetRefPtr>& refs);
  bool Contains(const AssetRefPtr& r) const;
  int Count() const { return static_cast<int>(m_refs.size()); }

 private:
  std::vector<AssetRefPtr> m_refs;
};

class AssetHandle {
 public:
  AssetHandle() = default;
  AssetHandle(engine::Object* asset, AssetRefPtr assetRef)
      : m_asset(asset), m_assetRef(std::move(assetRef)) {}

  // (null, null).
  static const AssetHandle invalid;

  // The object, null once it has been destroyed.
  engine::Object* asset() const { return m_asset.get(); }
  const AssetRefPtr& assetRef() const { return m_assetRef; }

  // The object is alive and the record is present.
  bool isValid() const { return m_asset.get() != nullptr && m_assetRef != nullptr; }
  // One reference on the record, when the handle and its record are valid.
  void RefAsset() const;
  // Releases one reference, when the handle and its record are valid.
  void RleaseAssetRef() const;

 private:
  engine::Handle<engine::Object> m_asset;
  AssetRefPtr m_assetRef;
};

}  // namespace assets
