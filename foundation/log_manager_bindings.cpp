#include "foundation/log_manager_bindings.h"

#include <memory>
#include <string>
#include <vector>

#include "bridge/binder.h"
#include "foundation/log_manager.h"

namespace foundation {

void RegisterLogManager(bridge::Binder& binder) {
  binder.BeginClass<LogManager>("LogManager")
      .Value("LogMode_Type_Engine", LogManager::LogMode_Type_Engine)
      .Function("Instance", [] { return LogManager::Instance(); })
      .Function("GetInstance", [] { return LogManager::GetInstance(); })
      .Function("IsAlive", [] { return LogManager::IsAlive(); })
      .Method("Log", [](LogManager& m, int t, int l, const std::string& s) { m.Log(t, l, s); })
      .Method("LogEx", [](LogManager& m, int t, int l, const std::string& s) { m.LogEx(t, l, s); })
      // The action and the module enumeration cannot come from scripts: those arguments are
      // accepted and ignored.
      .Method("ManualInit",
              [](LogManager& m, const std::string& project, const std::string& url,
                 const std::string& appid, bridge::LuaRef, bridge::LuaRef, bool isNoThread) {
                return m.ManualInit(project, url, appid, nullptr, nullptr, isNoThread);
              })
      .Method("OnSetting", [](LogManager& m, std::vector<int> list, int level, int output,
                              bool open) { m.OnSetting(list, level, output, open); })
      .Method("EnableLog", &LogManager::EnableLog)
      .Method("IsLogEnabled", &LogManager::IsLogEnabled)
      .Method("EnableModuleLog", &LogManager::EnableModuleLog)
      .Method("IsLogModeEnabled", &LogManager::IsLogModeEnabled)
      .Method("EnableLogMethod", &LogManager::EnableLogMethod)
      .Method("SetLogModeName", [](LogManager& m, int type,
                                   const std::string& name) { m.SetLogModeName(type, name); })
      .Method("GetLogModeName", &LogManager::GetLogModeName)
      .Method("OpenLogReceived", &LogManager::OpenLogReceived)
      .Method("HaveLogSetting", &LogManager::HaveLogSetting)
      .Method("GetLevelLogSetting", &LogManager::GetLevelLogSetting)
      .Method("GetOutPutSetting", &LogManager::GetOutPutSetting)
      .Method("GetEngineLogCallBackSetting", &LogManager::GetEngineLogCallBackSetting)
      .Method("SetLevelLogSetting", &LogManager::SetLevelLogSetting)
      .Method("SetOutPutSetting", &LogManager::SetOutPutSetting)
      .Method("SetEngineLogCallBackSetting", &LogManager::SetEngineLogCallBackSetting)
      .Method("ClearAllSavedSettings", &LogManager::ClearAllSavedSettings)
      .Property("ProjectName", [](const LogManager& m) { return m.ProjectName(); })
      .Property("S_levelSite", [](const LogManager& m) { return m.S_levelSite(); })
      .Property("S_outputSite", [](const LogManager& m) { return m.S_outputSite(); })
      .Property("S_engineLogOpen", [](const LogManager& m) { return m.S_engineLogOpen(); })
      .Property("S_LogPathPrefix", [](const LogManager& m) { return m.S_LogPathPrefix(); })
      .EndClass();
}

}  // namespace foundation
