// NativePluginTools: the account SDK's device operations, forwarded to the phone's plugin classes
// (phone/plugin_registry.h): the tools class `com.yurtel.plugin.tools.NativePluginTools` and the
// device-id class `com.ombrelune.kvex.KvexTools`, plus a few local helpers (MD5, file copy).
//
// Main thread only. The plugin objects are made on first use and kept for the run. A plugin call
// that fails is logged as an error naming the operation and answers the empty value of its type
// (empty text, 0, false).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class NativePluginTools {
 public:
  static std::string getDeviceId();
  static void ShowDialog(const std::string& title, const std::string& message);
  static std::int64_t FreeDiskSize();
  static std::int64_t MemoryUsage();
  static std::int64_t MemoryAvailable();
  static void CopyToClipboard(const std::string& text);
  static std::string PasteFromClipboard();
  static bool IsNotchScreen();
  // The content passed on is the JSON object {"text": ..., "url": ...}; `image` may be empty.
  static void SystemShare(const std::string& text, const std::string& url,
                          const std::vector<std::uint8_t>& image);
  static void Restart();
  static bool AssetFileExist(const std::string& path);
  // Copies only when both names are given.
  static void CopyAssetsFile(const std::string& source, const std::string& target);
  static std::int32_t GetNetState();
  // The battery in percent: the plugin's "85%" gives 85; an empty answer gives 100.
  static float GetBatteryLevel();
  static bool CheckAppExist(const std::string& package);
  // The CPU texts, without the one leading space the plugin may put first.
  static std::string GetCPUInfo();
  static std::string getCurrentCpuFreq();
  static std::string getMaxCpuFreq();
  static std::string getMinCpuFreq();
  static std::int32_t GetOffsetSafeArea();
  static std::int64_t GetElapsedRealtime();

  // Local operations.
  static bool StatusBarHidden(bool hidden);  // nothing to hide here; answers IsNotchScreen()
  static void TryHideStatusBar(bool hidden) {}
  // Lower-case hexadecimal MD5 of the text's UTF-8 bytes, 32 characters.
  static std::string MD5(const std::string& text);
  static std::string GetPhoneIdentifier(bool readImei);
  static int GetIOSDeviceGeneration() { return 0; }
  // Creates the target's folder when missing and copies with overwrite; false (with a warning
  // line) when the copy fails.
  static bool CopyFile(const std::string& source, const std::string& target);

  // Forgets the plugin objects, so the next use makes them again (tests).
  static void ResetForTesting();
};

}  // namespace platform
