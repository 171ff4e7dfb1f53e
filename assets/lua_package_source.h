// LuaPackageSource: the content source of the Lua host (app/lua_bundle_source.h) over
// the asset manager: a batch of script packages is one load batch of package requests; when it
// completes, every loaded package is kept on the asset manager's strong list and read as a
// script package (entries found by file name, as the packer stores them). The asset facade
// registers it when it starts.
//
// Main thread only. Batches are shared with the Lua host; they hold the packages through
// checked handles and read null once a package was unloaded.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/lua_bundle_source.h"
#include "assets/asset_load_request.h"
#include "assets/assets_load_batch.h"
#include "engine/asset_bundle.h"
#include "engine/handle.h"
#include "engine/text_asset.h"

namespace assets {

// One loaded package read as scripts.
class ScriptPackageOfBundle final : public bridge::IScriptPackage {
 public:
  explicit ScriptPackageOfBundle(engine::AssetBundle* bundle) : m_bundle(bundle) {}
  std::optional<std::string> ReadScript(std::string_view entryName) const override {
    engine::AssetBundle* b = m_bundle.get();
    if (!b) return std::nullopt;
    auto* text = b->LoadAsset<engine::TextAsset>(entryName);
    if (!text) return std::nullopt;
    return std::string(text->text());
  }

 private:
  engine::Handle<engine::AssetBundle> m_bundle;
};

class LuaPackageBatch final : public app::ILuaBundleBatch {
 public:
  bool IsDone() const override { return m_done; }
  std::size_t Count() const override { return m_filePaths.size(); }
  std::string FilePath(std::size_t index) const override {
    return index < m_filePaths.size() ? m_filePaths[index] : std::string();
  }
  std::shared_ptr<const bridge::IScriptPackage> Package(std::size_t index) const override {
    return index < m_packages.size() ? m_packages[index] : nullptr;
  }

  // Fills the results from the finished batch (its requests are freed right after).
  void Complete(AssetsLoadBatch* batch) {
    const auto& reqs = batch->GetRequests();
    for (std::size_t i = 0; i < reqs.size() && i < m_packages.size(); ++i) {
      auto* bundle = dynamic_cast<engine::AssetBundle*>(reqs[i]->asset());
      if (bundle) m_packages[i] = std::make_shared<ScriptPackageOfBundle>(bundle);
    }
    m_done = true;
  }

  std::vector<std::string> m_filePaths;
  std::vector<std::shared_ptr<const bridge::IScriptPackage>> m_packages;
  std::unique_ptr<AssetsLoadBatch> m_batch;
  bool m_done = false;
};

class LuaPackageSource final : public app::ILuaBundleSource {
 public:
  std::shared_ptr<app::ILuaBundleBatch> StartBatch(
      std::vector<app::LuaBundleRequest> requests) override;
};

}  // namespace assets
