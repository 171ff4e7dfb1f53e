// AssetRefHelper: the component through which a scene object holds reference records; destroying
// the scene object releases each record of its list once.
//
// Main thread only. The engine owns the component; the records are shared with their tables.
#pragma once

#include <memory>

#include "assets/asset_ref.h"
#include "engine/component.h"

namespace assets {

class AssetRefHelper : public engine::Component {
 public:
  ~AssetRefHelper() override;

  // Creates the list when missing, then AddRef (a record held already counts once).
  void RefAsset(const AssetRefPtr& r);
  // Nothing for a null record or without a list; else RemoveRef.
  void UnRef(const AssetRefPtr& r);

  // The list, null before the first RefAsset.
  AssetRefList* refList() const { return m_refList.get(); }

  void OnDestroy() override;

 private:
  std::unique_ptr<AssetRefList> m_refList;
};

}  // namespace assets
