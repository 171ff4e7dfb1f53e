#include "app/resources_setting.h"

#include "engine/application.h"
#include "engine/log.h"
#include "engine/seam.h"

namespace app {

using engine::RuntimePlatform;

RuntimePlatform ResourcesSetting::Platform() {
  if (!s_Platform) {
    const RuntimePlatform running = engine::Application::platform();
    if (!s_NotSetLogged) {
      s_NotSetLogged = true;
      engine::Debug::LogError(
          "ResourcesSetting.Platform not set value. Please set value befor use, set " +
          std::string(engine::RuntimePlatformName(running)));
    }
    s_Platform = running;
  }
  return *s_Platform;
}

void ResourcesSetting::SetPlatform(RuntimePlatform platform) { s_Platform = platform; }

std::array<std::string, 2> ResourcesSetting::LuaFolders() {
  const std::string& data = engine::Application::dataPath();
  return {data + "/client-code/LuaFramework/lua/", data + "/client-code/LuaFramework/Tolua/Lua/"};
}

std::string ResourcesSetting::BundleFolder() {
  switch (Platform()) {
    case RuntimePlatform::OSXPlayer:
      return "DataMAC";
    case RuntimePlatform::IPhonePlayer:
      return "DataIOS";
    case RuntimePlatform::Android:
      return "DataAndroid";
    case RuntimePlatform::WebGLPlayer:
      return "DataWeb";
    default:
      return "DataPC";
  }
}

std::string ResourcesSetting::PackBundlePath() { return BundleFolder(); }

std::string ResourcesSetting::SubpackagePath() { return BundleFolder() + "/SubPackage/"; }

std::string ResourcesSetting::UpgradePath() { return PackBundlePath() + "_Upgrade"; }

std::string ResourcesSetting::UpgradeBundlePath() {
  return PackBundlePath() + "_Upgrade/" + BundleFolder();
}

void ResourcesSetting::Reset() {
  s_NotSetLogged = false;
  s_Platform.reset();
  TempLoaderType = ELoaderType::LoaderType_AssetBundle;
  LoaderType = ELoaderType::LoaderType_AssetBundle;
  GameConfigLoaderType = EGameConfigLoaderType::FromDat;
  pathType = AssetPathType::Type_RunAssets;
}

void ResourcesSetting::ApplyProfile() {
  const int type = engine::Application::ProfileInt(
      "ResourcesSetting.LoaderType", static_cast<int>(ELoaderType::LoaderType_AssetBundle));
  if (type == static_cast<int>(ELoaderType::LoaderType_Local) ||
      type == static_cast<int>(ELoaderType::LoaderType_AssetBundle)) {
    LoaderType = static_cast<ELoaderType>(type);
    return;
  }
  engine::Debug::LogWarning("ResourcesSetting.LoaderType " + std::to_string(type) +
                            " is not a loader: content packages");
  LoaderType = ELoaderType::LoaderType_AssetBundle;
}

}  // namespace app

namespace app {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"app.ResourcesSetting", engine::ResetLayer::App,
                                         [] { ResourcesSetting::Reset(); }};

}  // namespace
}  // namespace app
