// Absolute folders of the content: the packaged read-only data folder and its URL form, the
// packaged package folder and archive, the writable local root, the local package folder and
// archive. Built from the platform's folders (engine::Application) and ResourcesSetting.
//
// Main thread only. Each path is computed at its first read and remembered for the rest of the
// run (localPath excepted, which is computed at every read), so the start-up sets
// ResourcesSetting::Platform before reading any of them. Every path ends with "/" (the archives
// with ".7z"). Returned references borrow the remembered texts and stay valid until Reset().
#pragma once

#include <string>

namespace app {

class ResourcesPath {
 public:
  // The packaged data folder + "/"; in the Windows and Mac editors the application data folder
  // + "/../".
  static const std::string& streamingAssetsPath();
  // The packaged data folder as a URL: "<folder>/" on Android (by ResourcesSetting::Platform),
  // "file://<folder>/" elsewhere.
  static const std::string& streamingAssetWWWPath();
  // streamingAssetsPath + BundleFolder + "/".
  static const std::string& streamingAssetsBundlePath();
  // streamingAssetsPath + BundleFolder + ".7z": the packaged archive of all packages.
  static const std::string& streamingAssetsBundlePathZip();
  // The writable root by ResourcesSetting::Platform: Windows player: the application data folder
  // + "/../"; Mac player: "./"; web player: the packaged data folder + "/"; all others: the
  // persistent folder + "/".
  static std::string localPath();
  // localPath + PackBundlePath + "/": the writable package folder.
  static const std::string& localBundlePath();
  // localPath + BundleFolder + ".7z".
  static const std::string& localBundlePathZip();
  // The same as streamingAssetsPath, streamingAssetsBundlePath, streamingAssetsBundlePathZip.
  static const std::string& AppContentPath() { return streamingAssetsPath(); }
  static const std::string& AppContentBundlePath() { return streamingAssetsBundlePath(); }
  static const std::string& AppContentBundlePathZip() { return streamingAssetsBundlePathZip(); }

  // Forgets every remembered path. For tests.
  static void Reset();

 private:
  static inline std::string mStreamingAssetsPath;
  static inline std::string mStreamingAssetsBundlePath;
  static inline std::string mStreamingAssetsBundlePathzip;
  static inline std::string mLocalPath;
  static inline std::string mLocalBundlePath;
  static inline std::string mLocalBundlePathzip;
  static inline std::string m_StreamingAssetWWWPath;
};

}  // namespace app
