// StudioPlugin: the stand-in for the studio's Android plugin class
// `com.halvgrimo.plugintool.PluginTool`, one of the PluginRegistry's built-in classes. Like the
// registry's other classes it answers from the device profile ("PhonePlugins" → class → method)
// and the device facts, records every call and fails on demand (PluginRegistry::FailCalls).
//
// Its methods and their own answers:
//   "Init" true; "HasViberator" true on a phone platform; "HitHard", "InstallApk"(file),
//   "OpenUrl"(url), "EnableLockScreen", "restartApplication" none (the call is recorded);
//   "DataExist"(folder) whether the folder exists below the persistent data folder;
//   "FileExist"(path) whether the packaged file (below the streaming assets) exists;
//   "BeginCopyDataFiles"(dir) the number of packaged files below dir, remembered in sorted order
//   for "GetNeedCopyFileName"(index) (their paths relative to the streaming assets; "" out of
//   range); "CopyAFile"(source, target) and "CopyAssets"(dir, target) copy packaged files (a
//   path that leaves the streaming assets copies nothing);
//   "GetCpuInfo", "GetBundleId", "GetBundleVersion" the device facts; "GetSDCardPath" the
//   persistent data folder, "GetSysPath" the application folder; "GetSDFreeSize"(path) and
//   "GetFreeSize" the free bytes of the path or of the persistent data folder;
//   "GetNetState" 1 on a local area network, 2 on a carrier network, 0 without network;
//   "CopyTextToClipboard"(text), "GetTextFromClipboard" the system clipboard;
//   "GetInstallAssetsSDCardSize" the bytes of all packaged files; "GetAvailMemory",
//   "GetTotalMemory" megabytes as decimal text, "GetMemInfo" "<available>/<total>" megabytes;
//   "setBrightness"(value) and "getScreenBrightness" the screen brightness (128 at start);
//   "GetBatLevel" the battery as the phone words it ("85%"; "" without a battery);
//   "AppIsInstall"(package) whether the profile's "Device.installedApps" (texts) lists it;
//   "getPhoneSign"(readImei) the device's unique identifier.
//
// Main thread only, like the registry.
#pragma once

namespace phone {

class PluginRegistry;

class StudioPlugin {
 public:
  // Adds the class (its methods above) to the registry, with the brightness back at its start.
  static void Install(PluginRegistry& registry);
  static constexpr int kStartBrightness = 128;
};

}  // namespace phone
