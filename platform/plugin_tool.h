// PluginTool: the bridge to the studio's Android plugin class
// `com.halvgrimo.plugintool.PluginTool`, in the least form the start-up and hot update need: the
// shared instance, its plugin object made and initialised on first use, the packaged-file check
// and the packaged-file copy.
//
// Main thread only. instance() is process-wide and lives for the run; ResetForTesting() forgets
// it. A plugin call that fails is logged as an error naming the operation and answers the empty
// value (false, nothing copied).
#pragma once

#include <string>

namespace platform {

class PluginTool {
 public:
  // The shared bridge; the first call constructs the plugin object (no arguments) and runs its
  // "Init".
  static PluginTool& instance();

  // "Init": true when the plugin answered true.
  bool Init();
  // "FileExist"(path): whether the application package holds the file.
  bool AssetFileExist(const std::string& path);
  // "CopyAFile"(source, target), only when both are given: copies the packaged file to the path
  // before it returns.
  void CopyAFile(const std::string& source, const std::string& target);

  // Tests only: the next instance() makes the plugin object again.
  static void ResetForTesting();

 private:
  PluginTool() = default;
  bool m_constructed = false;
  void EnsureObject();
};

}  // namespace platform
