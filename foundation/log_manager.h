// LogManager: the log manager behind the FLog facade (foundation/flog.h). It filters lines by
// level and module, stamps them with the local time and hands them to its outputs (the upload
// client and the file writer, foundation/log_outputs.h); it can hook the engine's own log and the
// process's unhandled exceptions so that those messages enter the same outputs.
//
// Threads: Log/LogEx (and so FLog) may run on any thread; only the main thread creates the
// manager (Instance() checks it), a first line from another thread never does. The settings
// (masks, module switches and names, outputs, the engine-log hook) are changed from the main
// thread; they live in process-wide storage guarded for concurrent readers (atomics for the
// masks, a lock for the module maps and the outputs), so a logging thread never touches the
// engine component itself.
// The persisted settings use the engine's settings store: main thread only.
//
// Lifetime: a component singleton (foundation/component_singleton.h) created on the first FLog
// call or Instance(); released at quit. After the release FLog still works: its lines, filtered
// as before, go to the engine log. The manager owns the outputs it creates; ILogClient* returned
// by LogClient() is borrowed.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/log.h"
#include "engine/seam.h"
#include "foundation/component_singleton.h"
#include "foundation/log_outputs.h"

namespace foundation {

// Level flags; a level mask combines them.
enum EPLogLevel : int {
  PLOG_LEVEL_ERROR = 1,
  PLOG_LEVEL_ASSERT = 2,
  PLOG_LEVEL_WARNING = 4,
  PLOG_LEVEL_LOG = 8,
  PLOG_LEVEL_EXCEPTION = 16,
};

// Output flags; an output mask combines them.
enum ELogOutputMode : int {
  LogOutput_Mode_None = 1,
  LogOutput_Mode_File = 2,
  LogOutput_Mode_Net = 4,
};

// "PLOG_LEVEL_WARNING" for 4, ...; the decimal value for anything that is not one level.
std::string EPLogLevelName(int level);
// The short tag of a level: "[E]", "[A]", "[W]", "[I]", "[Ex]"; empty for anything else.
std::string_view EPLogLevelTag(int level);

class LogManager : public ComponentSingleton<LogManager> {
 public:
  // The module of the engine's own lines (also used by the host's network code).
  static constexpr int LogMode_Type_Engine = -1;
  static constexpr int kAllLevels = 0x7FFFFFFF;

  // Builds "[Type{0}] {1}" from the module id and the text, then LogEx.
  void Log(int logType, int logLevel, std::string_view logStr);
  // Filters and writes one line to the outputs.
  void LogEx(int logType, int logLevel, std::string_view logStr);

  // Full set-up: module names, persisted keys under the project name, the upload client and (in
  // the threaded set-up) the file writer, then the persisted or default masks. `logModeEnum`
  // lists the values and names of a module enumeration, or is null. Returns true.
  bool ManualInit(const std::string& projectName, const std::string& serverUrl,
                  const std::string& appid,
                  std::function<void(const std::string&)> iOSSetNoBackupFlag,
                  const std::vector<std::pair<int, std::string>>* logModeEnum, bool isNoThread);

  // The server's log setting: enabled modules, level mask, output mask, engine-log hook.
  void OnSetting(const std::vector<int>& enableList, int levelSite, int outputSite,
                 bool engineLogOpen);

  void EnableLog(int logType, bool enable);
  bool IsLogEnabled(int logType) const;
  void EnableModuleLog(int logType, bool enable);
  bool IsLogModeEnabled(int logType) const;
  void EnableLogMethod(int logMethod, bool enable);
  void SetLogModeName(int type, std::string name);
  std::string GetLogModeName(int logModeType);
  // Installs (true) or removes (false) the engine-log hook and the unhandled-exception handler.
  void OpenLogReceived(bool open);

  bool HaveLogSetting() const;
  int GetLevelLogSetting() const;
  int GetOutPutSetting() const;
  bool GetEngineLogCallBackSetting() const;
  void SetLevelLogSetting(int v);
  void SetOutPutSetting(int v);
  void SetEngineLogCallBackSetting(bool v);
  void ClearAllSavedSettings();

  // Set only by ManualInit; empty before.
  const std::string& ProjectName() const;
  const std::string& S_levelSite() const;
  const std::string& S_outputSite() const;
  const std::string& S_engineLogOpen() const;
  const std::string& S_LogPathPrefix() const;
  ILogClient* LogClient() const;

  int LevelMask() const;
  int OutputMask() const;
  int MainThreadId() const;
  bool EngineLogOpen() const;

  // How ManualInit makes its outputs. The upload client and the file writer are separate
  // components; the start-up fills the seam with their factories before the set-up. Without a
  // factory the output does not exist and its lines are dropped.
  struct OutputFactories {
    std::function<std::unique_ptr<ILogClient>(bool isNoThread, const LogClientOptions& options)>
        makeClient;
    std::function<std::unique_ptr<ILogFileSink>()> makeFileSink;
  };
  static inline engine::Seam<OutputFactories> outputFactories{"LogManager.outputFactories"};

  // The facade's entry (any thread): on the main thread, creates the manager on first use when
  // an engine exists; filters and writes; `framed` adds "[Type{0}] " as Log does. Another thread
  // never creates the manager or touches engine objects: it writes to the live manager's outputs
  // (which take lines from any thread). Without a live manager (none can be made, none made yet
  // when the line comes from another thread, or it has been released) the line, filtered by the
  // last settings, goes to the engine log.
  static void Write(int logType, int logLevel, std::string_view logStr, bool framed);
  // Whether a line of this module and level would pass the filters (cheap; any thread).
  static bool WouldLog(int logType, int logLevel);

  // The facade's inline pre-check: false when the level is off (and lines do not all go to the
  // browser player's console).
  static bool LevelPasses(int logLevel) {
    return (logLevel & s_levelMask.load(std::memory_order_relaxed)) != 0 ||
           s_browser.load(std::memory_order_relaxed);
  }
  // The level mask and the browser-player switch, kept where the inline check reads them;
  // written only by the manager.
  static inline std::atomic<int> s_levelMask{kAllLevels};
  static inline std::atomic<bool> s_browser{false};

  // Small per-process id of the calling thread (1, 2, ... in order of first use).
  static int CurrentManagedThreadId();

  // The unhandled-exception handler of the hook (installed as the terminate handler while the
  // hook is open); public so that it can be exercised without ending the process.
  static void OnUnhandledException(std::string_view message);

  // Tests only: back to a manager that was never created, with default settings.
  static void ResetForTesting();

 protected:
  void OnInit() override;
  void OnRelease() override;
};

}  // namespace foundation
