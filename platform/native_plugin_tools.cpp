#include "platform/native_plugin_tools.h"

#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/seam.h"
#include "foundation/md5_helper.h"
#include "phone/plugin_registry.h"

namespace platform {
namespace {

using phone::PluginArgs;
using phone::PluginRegistry;
using phone::PluginValue;

bool g_handlesMade = false;

// The plugin objects of the tools class and the device-id class, made once.
void MakeHandles() {
  if (g_handlesMade) return;
  g_handlesMade = true;
  PluginRegistry& plugins = PluginRegistry::Instance();
  for (std::string_view cls : {PluginRegistry::kToolsClass, PluginRegistry::kDeviceIdClass}) {
    engine::Status made = plugins.Construct(cls);
    if (!made.ok()) engine::Debug::LogError("NativePluginTools: " + made.message());
  }
}

PluginValue Activity() { return PluginValue(PluginRegistry::kActivity); }

// Calls a method and reads its answer as T; a failed call or an answer of another type is logged
// and gives T's empty value.
template <class T>
T CallAs(std::string_view op, std::string_view cls, std::string_view method, PluginArgs args) {
  HOST_ASSERT_MAIN_THREAD("NativePluginTools");
  MakeHandles();
  engine::Result<PluginValue> answer =
      PluginRegistry::Instance().Call(cls, method, std::move(args));
  if (!answer.ok()) {
    engine::Debug::LogError("NativePluginTools." + std::string(op) + ": " +
                            answer.status().message());
    if constexpr (std::is_void_v<T>)
      return;
    else
      return T{};
  }
  if constexpr (std::is_void_v<T>) {
    return;
  } else {
    const PluginValue& v = answer.value();
    bool fits = false;
    if constexpr (std::is_same_v<T, std::string>)
      fits = v.is_string();
    else if constexpr (std::is_same_v<T, bool>)
      fits = v.is_boolean();
    else if constexpr (std::is_floating_point_v<T>)
      fits = v.is_number();
    else
      fits = v.is_number_integer();
    if (!fits) {
      if (!v.is_null())
        engine::Debug::LogError("NativePluginTools." + std::string(op) + ": unexpected answer " +
                                v.dump());
      return T{};
    }
    return v.get<T>();
  }
}

template <class T>
T Tools(std::string_view op, std::string_view method, PluginArgs args = {}) {
  return CallAs<T>(op, PluginRegistry::kToolsClass, method, std::move(args));
}

std::string WithoutLeadingSpace(std::string text) {
  if (!text.empty() && text.front() == ' ') text.erase(0, 1);
  return text;
}

}  // namespace

std::string NativePluginTools::getDeviceId() {
  return CallAs<std::string>("getDeviceId", PluginRegistry::kDeviceIdClass, "getDeviceId",
                             {Activity()});
}

void NativePluginTools::ShowDialog(const std::string& title, const std::string& message) {
  Tools<void>("ShowDialog", "showMessageBox", {Activity(), title, message});
}

std::int64_t NativePluginTools::FreeDiskSize() {
  return Tools<std::int64_t>("FreeDiskSize", "getFreeDiskSpace");
}

std::int64_t NativePluginTools::MemoryUsage() {
  return Tools<std::int64_t>("MemoryUsage", "getMemorySize", {Activity()});
}

std::int64_t NativePluginTools::MemoryAvailable() {
  return Tools<std::int64_t>("MemoryAvailable", "getMemoryAvailable", {Activity()});
}

void NativePluginTools::CopyToClipboard(const std::string& text) {
  Tools<bool>("CopyToClipboard", "copyToClipboard", {Activity(), text});
}

std::string NativePluginTools::PasteFromClipboard() {
  return Tools<std::string>("PasteFromClipboard", "pasteFromClipboard", {Activity()});
}

bool NativePluginTools::IsNotchScreen() {
  return Tools<bool>("IsNotchScreen", "hasNotchInScreen", {Activity()});
}

void NativePluginTools::SystemShare(const std::string& text, const std::string& url,
                                    const std::vector<std::uint8_t>& image) {
  // The content is written by the JSON writer, so a quote or backslash in either value stays
  // inside its member.
  nlohmann::ordered_json content = {{"text", text}, {"url", url}};
  PluginValue bytes = PluginValue::binary(image);
  Tools<void>("SystemShare", "shareBySystem",
              {Activity(), content.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
               std::move(bytes), static_cast<std::int64_t>(image.size())});
}

void NativePluginTools::Restart() { Tools<void>("Restart", "restartApp", {Activity()}); }

bool NativePluginTools::AssetFileExist(const std::string& path) {
  return Tools<bool>("AssetFileExist", "checkAssetsFileExist", {Activity(), path});
}

void NativePluginTools::CopyAssetsFile(const std::string& source, const std::string& target) {
  if (source.empty() || target.empty()) return;
  Tools<bool>("CopyAssetsFile", "copyAssetsFile", {Activity(), source, target});
}

std::int32_t NativePluginTools::GetNetState() {
  return Tools<std::int32_t>("GetNetState", "getNetState", {Activity()});
}

float NativePluginTools::GetBatteryLevel() {
  std::string answer = Tools<std::string>("GetBatteryLevel", "getBatteryLevel");
  if (answer.empty()) return 100;
  answer.pop_back();  // the percent sign
  float level = 0;
  auto [end, ec] = std::from_chars(answer.data(), answer.data() + answer.size(), level);
  if (ec != std::errc() || end != answer.data() + answer.size()) {
    engine::Debug::LogError("NativePluginTools.GetBatteryLevel: unreadable level " + answer);
    return 0;
  }
  return level;
}

bool NativePluginTools::CheckAppExist(const std::string& package) {
  return Tools<bool>("CheckAppExist", "appIsInstall", {Activity(), package});
}

std::string NativePluginTools::GetCPUInfo() {
  return WithoutLeadingSpace(Tools<std::string>("GetCPUInfo", "getCpuInfo"));
}
std::string NativePluginTools::getCurrentCpuFreq() {
  return WithoutLeadingSpace(Tools<std::string>("getCurrentCpuFreq", "getCurrentCpuFreq"));
}
std::string NativePluginTools::getMaxCpuFreq() {
  return WithoutLeadingSpace(Tools<std::string>("getMaxCpuFreq", "getMaxCpuFreq"));
}
std::string NativePluginTools::getMinCpuFreq() {
  return WithoutLeadingSpace(Tools<std::string>("getMinCpuFreq", "getMinCpuFreq"));
}

std::int32_t NativePluginTools::GetOffsetSafeArea() {
  return Tools<std::int32_t>("GetOffsetSafeArea", "getOffsetSafeArea", {Activity()});
}

std::int64_t NativePluginTools::GetElapsedRealtime() {
  return Tools<std::int64_t>("GetElapsedRealtime", "getElapsedRealtime");
}

bool NativePluginTools::StatusBarHidden(bool hidden) {
  TryHideStatusBar(hidden);
  return IsNotchScreen();
}

std::string NativePluginTools::MD5(const std::string& text) {
  std::string hex = foundation::MD5Helper::FormatMD5(foundation::MD5Helper::CreateMD5(text));
  if (hex.size() < 32) hex.insert(0, 32 - hex.size(), '0');
  return hex;
}

std::string NativePluginTools::GetPhoneIdentifier(bool /*readImei*/) {
  return engine::SystemInfo::deviceUniqueIdentifier();
}

bool NativePluginTools::CopyFile(const std::string& source, const std::string& target) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path to(target);
  if (to.has_parent_path()) fs::create_directories(to.parent_path(), ec);
  if (!ec) fs::copy_file(source, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    engine::Debug::LogWarning("NativePluginTools.CopyFile " + source + " -> " + target + ": " +
                              ec.message());
    return false;
  }
  return true;
}

void NativePluginTools::ResetForTesting() { g_handlesMade = false; }

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.NativePluginTools", engine::ResetLayer::Platform,
                                         [] { NativePluginTools::ResetForTesting(); }};

}  // namespace
}  // namespace platform
