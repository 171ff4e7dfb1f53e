#include "assets/bundle_dependcies_mgr.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <utility>

#include "app/resources_setting.h"
#include "engine/log.h"

namespace assets {

namespace {

constexpr const char* kPackageExt = ".bundle";

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

void RunOnce(BundleDependciesMgr::VOIDDelegate& handler) {
  BundleDependciesMgr::VOIDDelegate fun = std::move(handler);
  handler = nullptr;
  if (!fun) return;
  try {
    fun();
  } catch (const std::exception& e) {
    engine::Debug::LogWarning(e.what());
  }
}

}  // namespace

std::unique_ptr<BundleDependciesMgr>& BundleDependciesMgr::Inst() {
  static std::unique_ptr<BundleDependciesMgr> m_Inst;
  return m_Inst;
}

BundleDependciesMgr* BundleDependciesMgr::GetInstance() {
  if (!Inst()) Inst() = std::make_unique<BundleDependciesMgr>();
  return Inst().get();
}

void BundleDependciesMgr::ResetForTesting() { Inst().reset(); }

std::string BundleDependciesMgr::FolderOf(BundleType type) {
  switch (type) {
    case BundleType::Particle:
      return "particle";
    case BundleType::UITemplate:
      return "gui/panel";
    case BundleType::UIIcon:
      return "gui/icon";
    case BundleType::UITexture:
      return "gui/texture";
    case BundleType::UISpine:
      return "gui/uispine";
    case BundleType::UIParticle:
      return "gui/uiparticle";
    case BundleType::Cinema:
      return "cinema";
    case BundleType::Scene:
      return "scene";
    case BundleType::Spine:
      return "spine";
    case BundleType::Object:
      return "object";
    case BundleType::Audio:
      return "audio";
    case BundleType::Vedio:
      return "vedio";
    default:
      return {};
  }
}

std::string BundleDependciesMgr::NameOf(BundleType type) {
  switch (type) {
    case BundleType::None:
      return "None";
    case BundleType::Particle:
      return "Particle";
    case BundleType::UITemplate:
      return "UITemplate";
    case BundleType::UIIcon:
      return "UIIcon";
    case BundleType::UITexture:
      return "UITexture";
    case BundleType::UISpine:
      return "UISpine";
    case BundleType::UIParticle:
      return "UIParticle";
    case BundleType::Cinema:
      return "Cinema";
    case BundleType::Scene:
      return "Scene";
    case BundleType::Spine:
      return "Spine";
    case BundleType::Object:
      return "Object";
    case BundleType::Audio:
      return "Audio";
    case BundleType::Vedio:
      return "Vedio";
    case BundleType::IFix:
      return "IFix";
    case BundleType::Atlas:
      return "Atlas";
  }
  return {};
}

void BundleDependciesMgr::AddBundleType(const std::string& path, BundleType type) {
  if (type == BundleType::None || path.empty()) return;
  mAllConfig.push_back(path + "/" + std::filesystem::path(path).stem().string());
  mAllConfigType.push_back(type);
}

void BundleDependciesMgr::Init(VOIDDelegate fun) {
  onInitHandler = std::move(fun);
  if (app::ResourcesSetting::LoaderType != app::ELoaderType::LoaderType_Local) {
    OnAllConfigLoaded(nullptr);
    return;
  }
  RunOnce(onInitHandler);
  mLoaded = true;
}

void BundleDependciesMgr::OnAllConfigLoaded(LoaderBatch* batch) {
  LoadAllConfig(batch);
  RunOnce(onInitHandler);
}

void BundleDependciesMgr::LoadAllConfig(LoaderBatch* batch) {
  mLoaded = true;
  if (!batch || !batch->isDone()) return;
  for (int i = 0; i < batch->assetCount(); ++i) {
    Loader* l = batch->GetAsset(i);
    if (!l || !l->isDone() || !l->error().empty()) continue;
    auto* manifest = l->Load<engine::AssetBundleManifest>("AssetBundleManifest");
    if (!manifest || i >= static_cast<int>(mAllConfigType.size())) continue;
    BundleType type = mAllConfigType[static_cast<std::size_t>(i)];
    if (type != BundleType::None) mAllManifest[type] = manifest;
  }
}

engine::Routine BundleDependciesMgr::Wating() {
  while (!mLoaded) co_await engine::NextFrame{};
}

engine::AssetBundleManifest* BundleDependciesMgr::GetManifest(BundleType bundleType) const {
  if (mAllManifest.empty()) return nullptr;
  auto it = mAllManifest.find(bundleType);
  return it == mAllManifest.end() ? nullptr : it->second.get();
}

std::unique_ptr<std::vector<std::string>> BundleDependciesMgr::GetRes(const std::string& resName,
                                                                      BundleType bundleType) const {
  const std::string folder = FolderOf(bundleType);
  const std::string kind = NameOf(bundleType);
  const std::string package = resName.find(kind) != std::string::npos
                                  ? Lower(resName) + kPackageExt
                                  : Lower(kind) + "_" + Lower(resName) + kPackageExt;
  auto list = std::make_unique<std::vector<std::string>>();
  list->push_back(folder + "/" + package);
  engine::AssetBundleManifest* manifest = GetManifest(bundleType);
  if (resName.empty() || !manifest) return nullptr;
  for (const std::string& dep : manifest->GetAllDependencies(package))
    list->push_back(folder + "/" + dep);
  return list;
}

}  // namespace assets
