#include "update/service_manager_bindings.h"

#include <string>
#include <utility>

#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "update/service_manager.h"

namespace update {
namespace {

using LuaServiceDelegate = bridge::Delegate<void(int)>;
using S = ServiceManager;

S::ServiceDelegate FromLua(LuaServiceDelegate callback) {
  if (!callback) return nullptr;
  return [callback = std::move(callback)](int errCode) { callback(errCode); };
}

LuaServiceDelegate ToLua(const S::ServiceDelegate& callback) {
  if (!callback) return {};
  return LuaServiceDelegate(std::function<void(int)>(callback));
}

}  // namespace

void RegisterServiceManager(bridge::Binder& binder) {
  // The packaged version record that PackResVersion hands out, read-only.
  binder.BeginClass<ResVersion>("ResVersion")
      .Property("Major", [](ResVersion& v) { return v.Major; })
      .Property("Minor", [](ResVersion& v) { return v.Minor; })
      .Property("Resource", [](ResVersion& v) { return v.Resource; })
      .Property("Release", [](ResVersion& v) { return v.Release; })
      .EndClass();
  binder.BeginClass<S>("ServiceManager")
      .Function("GetInstance", [] { return &S::GetInstance(); })
      .Method("StartLoadServiceConf",
              [](S& s, LuaServiceDelegate d) { s.StartLoadServiceConf(FromLua(std::move(d))); })
      .Method("FirstLoadServerAddr", [](S& s) { s.FirstLoadServerAddr(); })
      .Method("LoadServerAddr",
              [](S& s, bridge::Delegate<void()> action) {
                s.LoadServerAddr([action = std::move(action)] {
                  if (action) action();
                });
              })
      .Method("RequestUpdateControl", [](S& s) { s.RequestUpdateControl(); })
      .Method("GetServerListInfoBytes",
              [](S& s) -> std::optional<bridge::Bytes> {
                std::optional<std::string> bytes = s.GetServerListInfoBytes();
                if (!bytes) return std::nullopt;
                return bridge::Bytes(bytes->begin(), bytes->end());
              })
      .StaticProperty("FirstInstall", [] { return std::string(S::FirstInstall); })
      .Property(
          "m_OnServiceConfLoaded", [](S& s) { return ToLua(s.m_OnServiceConfLoaded); },
          [](S& s, LuaServiceDelegate d) { s.m_OnServiceConfLoaded = FromLua(std::move(d)); })
      .StaticProperty("isUseMobile", &S::isUseMobile, &S::set_isUseMobile)
      .StaticProperty("isFirstInstall", &S::isFirstInstall, &S::set_isFirstInstall)
      .StaticProperty("ClientVersionKey", [] { return std::string(S::ClientVersionKey()); })
      .StaticProperty("ResVersionKey", [] { return std::string(S::ResVersionKey()); })
      .StaticProperty("CdnVersionKey", [] { return std::string(S::CdnVersionKey()); })
      .StaticProperty("LocalResVersion", &S::LocalResVersion)
      .StaticProperty("LocalAppVersion", &S::LocalAppVersion)
      .StaticProperty("PackResVersion", [] { return &S::PackResVersion(); })
      .StaticProperty("AppVersion", &S::AppVersion)
      .StaticProperty("UpdateControlUrl", &S::UpdateControlUrl)
      .Property("AppForceUpgrade", [](S& s) { return static_cast<int>(s.AppForceUpgrade()); })
      .Property("DataPath", [](S& s) { return s.DataPath(); })
      .Property("ZipDataPath", [](S& s) { return s.ZipDataPath(); })
      .Property("CdnDataPath", [](S& s) { return s.CdnDataPath(); })
      .Property("GetCdnDataVersion", [](S& s) { return s.GetCdnDataVersion(); })
      .Property("ReadmeFilePath", [](S& s) { return s.ReadmeFilePath(); })
      .Property("ZipDataFoldPath", [](S& s) { return s.ZipDataFoldPath(); })
      .Property("ZipUpgradeVersion", [](S& s) { return s.ZipUpgradeVersion(); })
      .Property("UpdateControlVersion", [](S& s) { return s.UpdateControlVersion(); })
      .Property("ResVersionInt32", [](S& s) { return s.ResVersionInt32(); })
      .Property("IsUpgradeZip", [](S& s) { return s.IsUpgradeZip(); })
      .Property("ResVersionString", [](S& s) { return s.ResVersionString(); })
      .Property("ActiveGatewayID", [](S& s) { return s.ActiveGatewayID(); })
      .Property("AppUpgradeAddr", [](S& s) { return s.AppUpgradeAddr(); })
      .StaticProperty("StartUpdate", &S::StartUpdate)
      .StaticProperty("HasInstallState", &S::HasInstallState)
      .StaticProperty("HasUpdateAppState", &S::HasUpdateAppState)
      .EndClass();
}

void RegisterServiceManagerServiceDelegate(bridge::Binder& binder) {
  binder.RegisterDelegate<void(int)>("ServiceDelegate");
}

}  // namespace update
