#include "app/app_const.h"

#include <cstdio>
#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/seam.h"

namespace app {
namespace {

int LocalResVersion() {
  return AppConst::localResVersionSource ? AppConst::localResVersionSource() : 0;
}

std::string ConfigUrl(std::string_view keys, const std::string& host, int port) {
  std::string url = "https://" + host;
  if (port != 80) url += ":" + std::to_string(port);
  url += "/client/config?keys=";
  url.append(keys);
  return url;
}

constexpr std::string_view kProfileSection = "AppConst.";

std::string Key(std::string_view name) {
  std::string key(kProfileSection);
  key.append(name);
  return key;
}

// A non-empty text of the profile, else the fallback (a wrong type or an empty text warns).
std::string ProfileText(std::string_view name, std::string_view fallback) {
  std::string key = Key(name);
  std::string value = engine::Application::ProfileString(key, fallback);
  if (value.empty()) {
    engine::Debug::LogWarning("Device profile setting " + key +
                              " is an empty string; the default is used");
    return std::string(fallback);
  }
  return value;
}

int ProfilePort(std::string_view name, int fallback) {
  std::string key = Key(name);
  int value = engine::Application::ProfileInt(key, fallback);
  if (value < 1 || value > 65535) {
    engine::Debug::LogWarning("Device profile setting " + key + " is " + std::to_string(value) +
                              ", not a port from 1 to 65535; the default is used");
    return fallback;
  }
  return value;
}

}  // namespace

std::string AppConst::AFConversionData() {
  if (!attributionSource) return {};
  try {
    std::optional<nlohmann::json> record = attributionSource();
    if (!record || record->is_null()) return {};
    std::string json = record->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    engine::Debug::Log("AFConversionData:" + json);
    return json;
  } catch (const std::exception&) {
    return {};
  }
}

std::string AppConst::FrameworkRoot() {
  return engine::Application::dataPath() + "/client-code/LuaFramework";
}

const std::string& AppConst::GlobalHttpAddr() { return globalHttpAddr; }

std::string AppConst::UpdateControlUrl() {
  return ConfigUrl("cfg_alpha_update", httpAddr, httpPort);
}

std::string AppConst::Cfg_constantValuelUrl() {
  return ConfigUrl("cfg_constantValue", httpAddr, httpPort);
}

std::string AppConst::ResVersion() { return std::to_string(LocalResVersion()); }

const std::string& AppConst::SubAppVersion() {
  if (_subAppVersion.empty()) {
    const int v = LocalResVersion();
    const int r = v % 10000000;
    int a = r / 1000000;
    if (a == 0) a = v / 10000000;
    const int b = ((r / 10000) % 100) / 10;
    const int c = (r / 10000) % 10;
    const int d = v % 10000;
    // At least four digits; a negative value keeps its sign in front of the digits.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", d < 0 ? -d : d);
    _subAppVersion = std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
                     (d < 0 ? "-" : "") + digits;
  }
  return _subAppVersion;
}

void AppConst::ApplyProfile() {
  using engine::Application;
  ResourcesSetting::ApplyProfile();
  LuaByteMode = Application::ProfileBool(Key("LuaByteMode"), true);
  LuaBundleMode = Application::ProfileBool(Key("LuaBundleMode"), true);
  BundleEncyptMode = Application::ProfileBool(Key("BundleEncyptMode"), true);
  serverAddr = ProfileText("ServerAddr", DefaultServerHost);
  serverPort = ProfilePort("ServerPort", DefaultServerPort);
  httpAddr = ProfileText("HttpAddr", DefaultServerHost);
  httpPort = ProfilePort("HttpPort", DefaultHttpPort);
  globalHttpAddr = ProfileText("GlobalHttpAddr", DefaultGlobalHttpAddr);
  Google_Store_Url =
      ProfileText("Google_Store_Url", std::string(GoogleStorePrefix) + Application::identifier());
  App_Store_Url = ProfileText("App_Store_Url", DefaultAppStoreUrl);
}

void AppConst::Reset() {
  LuaByteMode = true;
  LuaBundleMode = true;
  BundleEncyptMode = true;
  AFStatus.clear();
  Google_Store_Url = GoogleStorePrefix;
  App_Store_Url = DefaultAppStoreUrl;
  GameID = 100034;
  Ticks = 0;
  GameToken.clear();
  httpAddr = DefaultServerHost;
  httpPort = DefaultHttpPort;
  serverAddr = DefaultServerHost;
  serverPort = DefaultServerPort;
  globalHttpAddr = DefaultGlobalHttpAddr;
  _subAppVersion.clear();
}

}  // namespace app

namespace app {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"app.AppConst", engine::ResetLayer::App,
                                         [] { AppConst::Reset(); }};

}  // namespace
}  // namespace app
