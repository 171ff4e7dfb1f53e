// PluginTool: the bridge to the studio's Android plugin class
// `com.halvgrimo.plugintool.PluginTool`: packaged files and their copy, the clipboard, memory,
// brightness, bundle id and version, the network state, the battery, installed applications and
// the restart, plus a few local file helpers.
//
// Main thread only. instance() is process-wide and lives for the run; ResetForTesting() forgets
// it. The plugin object is made (no arguments) and initialised on the first instance(), and made
// again on demand while it is missing. A plugin call that fails is logged as an error and answers
// the empty value (false, 0, "", nothing done); the calls that word their failure themselves say
// so below.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class PluginTool {
 public:
  static PluginTool& instance();

  // "Init": true when the plugin answered true. InitPlugin is the same call.
  bool Init();
  bool InitPlugin() { return Init(); }
  bool HasViberator();  // "HasViberator"
  void HitHard();       // "HitHard"
  // "DataExist"(folder): whether the data folder is there.
  bool HasDataFile(const std::string& folder);
  // "FileExist"(path): whether the application package holds the file.
  bool AssetFileExist(const std::string& path);
  void Install(const std::string& file);  // "InstallApk"(file)
  void OpenUrl(const std::string& url);   // "OpenUrl"(url)
  // "BeginCopyDataFiles"(dir): how many packaged files there are to copy; "GetNeedCopyFileName"
  // (index): the name of one of them.
  int GetAssetFilesNumber(const std::string& dir);
  std::string GetAssetFileName(int index);
  // "CopyAFile"(source, target), only when both are given: copies the packaged file to the path
  // before it returns.
  void CopyAFile(const std::string& source, const std::string& target);
  // "CopyAssets"(dir, target).
  void CopyAssets(const std::string& dir, const std::string& target);
  // "GetCpuInfo", asked once and kept, with one leading space removed.
  std::string GetMobileCPUInfo();
  std::string GetBundleId();       // "GetBundleId"
  std::string GetBundleVersion();  // "GetBundleVersion"
  std::string GetSDCardPath();     // "GetSDCardPath"
  std::string GetSysPath();        // "GetSysPath"
  // "GetSDFreeSize"(the card path): free bytes; 0 when the card path is empty. A failure logs
  // "exception===" and its message and gives 0, as does one of "GetFreeSize".
  std::int64_t GetSDFreeSize();
  std::int64_t GetFreeSize();
  // "GetNetState": the plugin's state; -1 (logged) when the call fails.
  int GetNetState();
  // "CopyTextToClipboard"(text), only for a non-empty text; a failure is logged.
  void CopyToClipboard(const std::string& text);
  // "GetTextFromClipboard"; "" (logged) when the call fails.
  std::string GetFromClipboard();
  void EnableLockScreen();                    // "EnableLockScreen"
  std::int64_t GetInstallAssetsSDCardSize();  // "GetInstallAssetsSDCardSize"
  std::string GetAvailMemory();               // "GetAvailMemory"
  std::string GetTotalMemory();               // "GetTotalMemory"
  std::string GetAllMemoryInfo();             // "GetMemInfo"
  void SetBrightness(int value);              // "setBrightness"(value)
  int GetBrightness();                        // "getScreenBrightness"
  // "GetBatLevel": "85%" gives 85 (the last character goes); an empty answer gives 100, and so
  // does a failure or an answer that is not a number, logged "GetBatLevel-Exception is " + cause.
  float GetBatLevel();
  // "AppIsInstall"(package); false on failure, logged "AppIsExist-Exception is " + cause.
  bool AppIsExist(const std::string& package);
  void RestartApp();                        // "restartApplication"
  std::string GetPhoneSign(bool readImei);  // "getPhoneSign"(readImei)

  // Local helpers.
  // The persistent data folder followed by "/".
  static std::string GetResPath();
  // Copies the file over any existing one, making the target's folder first; a failure is a
  // warning and gives false.
  static bool CopyFile(const std::string& source, const std::string& target);
  // Appends every file of dir and then, depth first, those of its sub-directories (each folder's
  // entries in name order); makes the list when absent; an empty dir does nothing.
  static void GetAllFilesByRecursion(std::optional<std::vector<std::string>>& list,
                                     const std::string& dir);
  // The bundle version "a.b.c" as a * 10000 + b * 100 + c; -1 when it is empty, has fewer than
  // three parts or a part is not a number.
  int GetBundleVersionToInt();

  std::string mCpuInfo;
  std::int32_t mCpuFreq = 0;
  std::int32_t VersionCode = 0;

  // Tests only: the next instance() makes the plugin object again.
  static void ResetForTesting();

 private:
  PluginTool() = default;
  bool m_constructed = false;
  void EnsureObject();
};

}  // namespace platform
