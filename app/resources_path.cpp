#include "app/resources_path.h"

#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/seam.h"

namespace app {

using engine::Application;
using engine::RuntimePlatform;

const std::string& ResourcesPath::streamingAssetsPath() {
  if (mStreamingAssetsPath.empty()) {
    const RuntimePlatform running = Application::platform();
    if (running == RuntimePlatform::WindowsEditor || running == RuntimePlatform::OSXEditor)
      mStreamingAssetsPath = Application::dataPath() + "/../";
    else
      mStreamingAssetsPath = Application::streamingAssetsPath() + "/";
  }
  return mStreamingAssetsPath;
}

const std::string& ResourcesPath::streamingAssetWWWPath() {
  if (m_StreamingAssetWWWPath.empty()) {
    const std::string folder = Application::streamingAssetsPath();
    if (ResourcesSetting::Platform() == RuntimePlatform::Android)
      m_StreamingAssetWWWPath = folder + "/";
    else
      m_StreamingAssetWWWPath = "file://" + folder + "/";
  }
  return m_StreamingAssetWWWPath;
}

const std::string& ResourcesPath::streamingAssetsBundlePath() {
  if (mStreamingAssetsBundlePath.empty())
    mStreamingAssetsBundlePath = streamingAssetsPath() + ResourcesSetting::BundleFolder() + "/";
  return mStreamingAssetsBundlePath;
}

const std::string& ResourcesPath::streamingAssetsBundlePathZip() {
  if (mStreamingAssetsBundlePathzip.empty())
    mStreamingAssetsBundlePathzip =
        streamingAssetsPath() + ResourcesSetting::BundleFolder() + ".7z";
  return mStreamingAssetsBundlePathzip;
}

std::string ResourcesPath::localPath() {
  switch (ResourcesSetting::Platform()) {
    case RuntimePlatform::WindowsPlayer:
      mLocalPath = Application::dataPath() + "/../";
      break;
    case RuntimePlatform::OSXPlayer:
      mLocalPath = "./";
      break;
    case RuntimePlatform::WebGLPlayer:
      mLocalPath = Application::streamingAssetsPath() + "/";
      break;
    default:
      mLocalPath = Application::persistentDataPath() + "/";
      break;
  }
  return mLocalPath;
}

const std::string& ResourcesPath::localBundlePath() {
  if (mLocalBundlePath.empty())
    mLocalBundlePath = localPath() + ResourcesSetting::PackBundlePath() + "/";
  return mLocalBundlePath;
}

const std::string& ResourcesPath::localBundlePathZip() {
  if (mLocalBundlePathzip.empty())
    mLocalBundlePathzip = localPath() + ResourcesSetting::BundleFolder() + ".7z";
  return mLocalBundlePathzip;
}

void ResourcesPath::Reset() {
  mStreamingAssetsPath.clear();
  mStreamingAssetsBundlePath.clear();
  mStreamingAssetsBundlePathzip.clear();
  mLocalPath.clear();
  mLocalBundlePath.clear();
  mLocalBundlePathzip.clear();
  m_StreamingAssetWWWPath.clear();
}

}  // namespace app

namespace app {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"app.ResourcesPath", engine::ResetLayer::App,
                                         [] { ResourcesPath::Reset(); }};

}  // namespace
}  // namespace app
