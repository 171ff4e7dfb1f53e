// BundleDependciesMgr: for a resource of a given kind, the package paths to load: the
// resource's own package followed by every package it depends on, read from the package
// manifest stored for that kind. Manifests come from the loaders of a LoaderBatch; in this
// client none is registered, so GetRes gives null for every resource until one is stored.
//
// Main thread only. A lazily made single instance for the process; it borrows the manifests
// (the engine owns them).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "assets/loader_manager.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace assets {

class BundleDependciesMgr {
 public:
  enum class BundleType {
    None = -1,
    Particle = 0,
    UITemplate = 1,
    UIIcon = 2,
    UITexture = 3,
    UISpine = 4,
    UIParticle = 5,
    Cinema = 6,
    Scene = 7,
    Spine = 8,
    Object = 9,
    Audio = 10,
    Vedio = 11,
    IFix = 12,
    Atlas = 13,
  };
  using VOIDDelegate = std::function<void()>;

  static BundleDependciesMgr* GetInstance();

  // Run once when initialisation ends.
  VOIDDelegate onInitHandler;

  bool loaded() const { return mLoaded; }
  void Init(VOIDDelegate fun);
  // Ends once loaded, checking once per frame.
  engine::Routine Wating();
  engine::AssetBundleManifest* GetManifest(BundleType bundleType) const;
  // Null for an empty name or a kind without manifest.
  std::unique_ptr<std::vector<std::string>> GetRes(const std::string& resName,
                                                   BundleType bundleType) const;

  auto GetSceneRes(const std::string& n) const { return GetRes(n, BundleType::Scene); }
  auto GetParticleRes(const std::string& n) const { return GetRes(n, BundleType::Particle); }
  auto GetSpineRes(const std::string& n) const { return GetRes(n, BundleType::Spine); }
  auto GetObjectRes(const std::string& n) const { return GetRes(n, BundleType::Object); }
  auto GetPanelRes(const std::string& n) const { return GetRes(n, BundleType::UITemplate); }
  auto GetIconRes(const std::string& n) const { return GetRes(n, BundleType::UIIcon); }
  auto GetTextureRes(const std::string& n) const { return GetRes(n, BundleType::UITexture); }
  auto GetUIParticleRes(const std::string& n) const { return GetRes(n, BundleType::UIParticle); }
  auto GetUISpineRes(const std::string& n) const { return GetRes(n, BundleType::UISpine); }
  auto GetAudioRes(const std::string& n) const { return GetRes(n, BundleType::Audio); }
  auto GetCinemaRes(const std::string& n) const { return GetRes(n, BundleType::Cinema); }
  auto GetVedioRes(const std::string& n) const { return GetRes(n, BundleType::Vedio); }

  // The kind's package folder ("particle", "gui/panel", ...; empty for None, IFix and Atlas)
  // and its name as written ("Particle", "UITemplate", ...).
  static std::string FolderOf(BundleType type);
  static std::string NameOf(BundleType type);

  // Tests.
  static void ResetForTesting();
  void AddBundleType(const std::string& path, BundleType type);
  void OnAllConfigLoaded(LoaderBatch* batch);
  const std::vector<std::string>& AllConfig() const { return mAllConfig; }
  void StoreManifestForTesting(BundleType type, engine::AssetBundleManifest* manifest) {
    mAllManifest[type] = manifest;
  }

 private:
  void LoadAllConfig(LoaderBatch* batch);

  static std::unique_ptr<BundleDependciesMgr>& Inst();

  bool mLoaded = false;
  std::vector<std::string> mAllConfig;
  std::vector<BundleType> mAllConfigType;
  std::map<BundleType, engine::Handle<engine::AssetBundleManifest>> mAllManifest;
};

}  // namespace assets
