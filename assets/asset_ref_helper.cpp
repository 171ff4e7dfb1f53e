#include "assets/asset_ref_helper.h"

namespace assets {

// The engine delivers OnDestroy only to components that were awoken; a helper on a scene object
// that never became active is released here instead. ClearRef empties the list, so a record is
// never released twice.
AssetRefHelper::~AssetRefHelper() {
  if (m_refList) m_refList->ClearRef();
}

void AssetRefHelper::RefAsset(const AssetRefPtr& r) {
  if (!m_refList) m_refList = std::make_unique<AssetRefList>();
  m_refList->AddRef(r);
}

void AssetRefHelper::UnRef(const AssetRefPtr& r) {
  if (!r || !m_refList) return;
  m_refList->RemoveRef(r);
}

void AssetRefHelper::OnDestroy() {
  if (m_refList) m_refList->ClearRef();
}

}  // namespace assets
