#include "app/util_bindings.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "app/util.h"
#include "bridge/lua_ref.h"
#include "engine/game_object.h"
#include "engine/transform.h"

namespace app {
namespace {

using Placeholder = std::optional<double>;

bridge::Results<float, float, float> Triple(engine::Vector3 v) { return {v.x, v.y, v.z}; }

}  // namespace

void RegisterUtil(bridge::Binder& binder) {
  using U = Util;
  binder
      .BeginStaticLib("Util")
      // Persisted settings.
      .StaticProperty(
          "MusicEnable", [] { return U::MusicEnable(); }, [](bool v) { U::set_MusicEnable(v); })
      .StaticProperty(
          "SFXEnable", [] { return U::SFXEnable(); }, [](bool v) { U::set_SFXEnable(v); })
      .StaticProperty(
          "MusicVolume", [] { return U::MusicVolume(); }, [](float v) { U::set_MusicVolume(v); })
      .StaticProperty(
          "SFXVolume", [] { return U::SFXVolume(); }, [](float v) { U::set_SFXVolume(v); })
      .Function("GetLocalData_Bool", [](const std::string& k) { return U::GetLocalData_Bool(k); })
      .Function("GetLocalData_String",
                [](const std::string& k) { return U::GetLocalData_String(k); })
      .Function("GetLocalData_Int", [](const std::string& k) { return U::GetLocalData_Int(k); })
      .Function("SetLocalData_Bool",
                [](const std::string& k, bool v) { U::SetLocalData_Bool(k, v); })
      .Function("SetLocalData_String",
                [](const std::string& k, const std::string& v) { U::SetLocalData_String(k, v); })
      .Function("SetLocalData_Int", [](const std::string& k, int v) { U::SetLocalData_Int(k, v); })
      // Versions, device and platform.
      .Function("GetCurAPPVersion", [] { return U::GetCurAPPVersion(); })
      .Function("GetCurAPPVersionInt", [] { return U::GetCurAPPVersionInt(); })
      .Function("GetCurResourceVersion", [] { return U::GetCurResourceVersion(); })
      .Function("GetVersion", [] { return U::GetVersion(); })
      .Function("GetCurLanuage", [] { return U::GetCurLanuage(); })
      .Function("GetPlatform", [] { return U::GetPlatform(); })
      .Function("IsArm64bit", [] { return U::IsArm64bit(); })
      .StaticProperty("NetAvailable", [] { return U::NetAvailable(); })
      .StaticProperty("IsWifi", [] { return U::IsWifi(); })
      .Function("GetNetState",
                [](Placeholder, Placeholder) {
                  int netState = 0, pingValue = 0;
                  U::GetNetState(netState, pingValue);
                  return bridge::Results<int, int>{netState, pingValue};
                })
      .Function("GetBattery", [] { return U::GetBattery(); })
      .Function("AppIsExist", [](const std::string& p) { return U::AppIsExist(p); })
      .Function("WeiXinIsExist", [] { return U::WeiXinIsExist(); })
      // Audio and vibration.
      .Function("PlayBgMusic", [](const std::string& n) { U::PlayBgMusic(n); })
      .Function("StopBgAudio", [] { U::StopBgAudio(); })
      .Function("PlayEffSound", [](const std::string& n) { U::PlayEffSound(n); })
      .Function("StopEffSound", [](const std::string& n) { U::StopEffSound(n); })
      .Function("StopAllEffSound", [] { U::StopAllEffSound(); })
      .Function("ChangeAudioVolume", [](float v) { U::ChangeAudioVolume(v); })
      .Function("Vibrate", [] { U::Vibrate(); })
      // Conversions, random numbers and text checks.
      .Function(
          "Int", [](double o) { return U::Int(o); }, [](const std::string& o) { return U::Int(o); },
          [](bool o) { return U::Int(o ? 1.0 : 0.0); })
      .Function(
          "Long", [](double o) { return U::Long(o); },
          [](const std::string& o) { return U::Long(o); },
          [](bool o) { return U::Long(o ? 1.0 : 0.0); })
      .Function(
          "Float", [](double o) { return U::Float(o); },
          [](const std::string& o) { return U::Float(o); },
          [](bool o) { return U::Float(o ? 1.0 : 0.0); })
      // Lua numbers carry no integer type: whole bounds draw an integer, others a float.
      .Function("Random",
                [](double min, double max) -> double {
                  if (std::trunc(min) == min && std::trunc(max) == max &&
                      std::fabs(min) <= 2147483647.0 && std::fabs(max) <= 2147483647.0)
                    return U::Random(static_cast<int>(min), static_cast<int>(max));
                  return U::Random(static_cast<float>(min), static_cast<float>(max));
                })
      .Function("Uid", [](const std::string& uid) { return U::Uid(uid); })
      .Function("CheckAcountRight", [](const std::string& a) { return U::CheckAcountRight(a); })
      .Function("CheckEmoji", [](const std::string& t) { return U::CheckEmoji(t); })
      // Hashes.
      .Function("md5", [](const std::string& s) { return U::md5(s); })
      .Function("md5file", [](const std::string& f) { return U::md5file(f); })
      .Function("ComputeCRC32", [](const std::string& f) { return U::ComputeCRC32(f); })
      .Function("GetSecurityMd5String",
                [](const std::string& user, const std::string& pass) {
                  return U::GetSecurityMd5String(user, pass);
                })
      // Time and formatting.
      .Function("GetTime", [] { return U::GetTime(); })
      .Function("GetTickTime", [] { return U::GetTickTime(); })
      .Function("GetRefreshTime", [] { return U::GetRefreshTime(); })
      .Function("FormatTime", [](int s) { return U::FormatTime(s); })
      .Function("GetTimeFormat", [](std::uint32_t s) { return U::GetTimeFormat(s); })
      .Function("GetTimeFormatByCurrentTime",
                [](std::uint32_t t) { return U::GetTimeFormatByCurrentTime(t); })
      // Paths and files.
      .StaticProperty("DataPath", [] { return U::DataPath(); })
      .StaticProperty("PBDataPath", [] { return U::PBDataPath(); })
      .Function("GetRelativePath", [] { return U::GetRelativePath(); })
      .Function("AppContentBundlePath", [] { return U::AppContentBundlePath(); })
      .Function("GetFileText", [](const std::string& p) { return U::GetFileText(p); })
      .Function("IsFileExistByPath", [](const std::string& p) { return U::IsFileExistByPath(p); })
      .Function("IsFileExist", [](const std::string& n) { return U::IsFileExist(n); })
      .Function(
          "CaptureScreenshotEx",
          [](const bridge::LuaTable& rect, bool isfile) {
            engine::Rect r{rect.Get<float>("x").value_or(0), rect.Get<float>("y").value_or(0),
                           rect.Get<float>("width").value_or(0),
                           rect.Get<float>("height").value_or(0)};
            return bridge::Bytes(U::CaptureScreenshotEx(r, isfile));
          },
          [](float x, float y, float w, float h, bool isfile) {
            return bridge::Bytes(U::CaptureScreenshotEx(engine::Rect{x, y, w, h}, isfile));
          })
      // Pooled scene objects.
      .Function("GetObj", [](const std::string& n) { return U::GetObj(n); })
      .Function("GetObjByPoolName", [](const std::string& p) { return U::GetObjByPoolName(p); })
      .Function("GetObjMJPai", [](const std::string& p,
                                  const std::string& parent) { return U::GetObjMJPai(p, parent); })
      .Function(
          "SetParent",
          [](engine::GameObject* parent, engine::GameObject* obj) { U::SetParent(parent, obj); },
          [](const std::string& parent, int id) { U::SetParent(parent, id); })
      .Function("ReleaseObjByPoolName",
                [](const std::string& p, int id) { U::ReleaseObjByPoolName(p, id); })
      .Function("SetObjActive",
                [](const std::string& p, int id, bool show) { U::SetObjActive(p, id, show); })
      .Function("GetObjPostion", [](const std::string& p, int id, Placeholder, Placeholder,
                                    Placeholder) { return Triple(U::GetObjPostion(p, id)); })
      .Function("GetWorldObjPostion",
                [](const std::string& p, int id, Placeholder, Placeholder, Placeholder) {
                  return Triple(U::GetWorldObjPostion(p, id));
                })
      .Function("SetObjPostion", [](const std::string& p, int id, float x, float y,
                                    float z) { U::SetObjPostion(p, id, x, y, z); })
      .Function("SetWorldObjPostion", [](const std::string& p, int id, float x, float y,
                                         float z) { U::SetWorldObjPostion(p, id, x, y, z); })
      .Function("ClearChild", [](engine::Transform* t) { U::ClearChild(t); })
      // Logging and analytics.
      .Function("Log", [](int m, const std::string& s) { U::Log(m, s); })
      .Function("LogWarning", [](int m, const std::string& s) { U::LogWarning(m, s); })
      .Function("LogError", [](int m, const std::string& s) { U::LogError(m, s); })
      .Function("LogException", [](int m, const std::string& s) { U::LogException(m, s); })
      .Function("LogBILog", [](const std::string& t, const std::string& s) { U::LogBILog(t, s); })
      .Function("InitRoleInfo",
                [](const std::string& qvid, const std::string& roleId, const std::string& roleName,
                   int serverId,
                   int roleLevel) { U::InitRoleInfo(qvid, roleId, roleName, serverId, roleLevel); })
      .Function("SetRoleName", [](const std::string& n) { U::SetRoleName(n); })
      .Function("SetRoleLevel", [](int l) { U::SetRoleLevel(l); })
      // Clipboard and service configuration.
      .Function("CopyToClipboard", [](const std::string& s) { U::CopyToClipboard(s); })
      .StaticProperty(
          "ClipBoard", [] { return U::ClipBoard(); },
          [](const std::string& s) { U::set_ClipBoard(s); })
      .Function("StartLoadServiceConf",
                [](bridge::LuaFunction func) {
                  U::StartLoadServiceConf([func](std::vector<std::uint8_t> bytes) {
                    if (func.IsValid()) func.Call(bridge::Bytes(std::move(bytes)));
                  });
                })
      .Function("ClearMemory", [] { U::ClearMemory(); })
      .EndStaticLib();
}

}  // namespace app
