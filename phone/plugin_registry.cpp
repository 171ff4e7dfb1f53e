#include "phone/plugin_registry.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "engine/application.h"
#include "engine/gui_utility.h"
#include "engine/main_thread.h"
#include "engine/seam.h"
#include "phone/age_signals_plugin.h"
#include "phone/permission_plugins.h"
#include "phone/studio_plugin.h"
#include "phone/system_share_plugin.h"

namespace phone {
namespace {

constexpr std::string_view kInit = "<init>";

bool IsText(const PluginArgs& args, size_t i) { return i < args.size() && args[i].is_string(); }

// A packaged file below the streaming assets folder; none for a path that leaves it.
std::optional<std::filesystem::path> AssetPath(const PluginValue& relative) {
  if (!relative.is_string()) return std::nullopt;
  std::filesystem::path rel(relative.get<std::string>());
  if (rel.empty() || rel.is_absolute()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  return std::filesystem::path(engine::Application::streamingAssetsPath()) / rel;
}

engine::Status BadArguments(std::string_view method) {
  return engine::Failure(PluginCode::kBadArguments, "bad arguments for " + std::string(method));
}

// The profile's answer for a method, when it gives one.
const PluginValue* ProfileAnswer(std::string_view className, std::string_view method) {
  const nlohmann::json* plugins = engine::Application::ProfileSetting("PhonePlugins");
  if (!plugins || !plugins->is_object()) return nullptr;
  auto cls = plugins->find(std::string(className));
  if (cls == plugins->end() || !cls->is_object()) return nullptr;
  auto m = cls->find(std::string(method));
  if (m == cls->end()) return nullptr;
  return &*m;
}

std::int64_t FreeDisk() {
  std::error_code ec;
  auto info = std::filesystem::space(engine::Application::persistentDataPath(), ec);
  return ec ? 0 : static_cast<std::int64_t>(info.available);
}

}  // namespace

std::string_view CodeText(PluginCode code) {
  switch (code) {
    case PluginCode::kOk:
      return "ok";
    case PluginCode::kNoSuchClass:
      return "no such plugin class";
    case PluginCode::kNoSuchMethod:
      return "no such plugin method";
    case PluginCode::kCallFailed:
      return "plugin call failed";
    case PluginCode::kBadArguments:
      return "bad plugin arguments";
  }
  return "unknown plugin code";
}

PluginRegistry& PluginRegistry::Instance() {
  static PluginRegistry registry;
  return registry;
}

PluginRegistry::PluginRegistry() { Reset(); }

void PluginRegistry::Reset() {
  m_classes.clear();
  m_answers.clear();
  m_failing.clear();
  m_calls.clear();
  using engine::Application;
  using engine::SystemInfo;
  using R = engine::Result<PluginValue>;
  auto none = [](const PluginArgs&) -> R { return PluginValue(); };
  auto value = [](auto fn) { return [fn](const PluginArgs&) -> R { return PluginValue(fn()); }; };
  // The phone's one clipboard: the system copy buffer, which every plugin reaching it shares.
  auto copy = [](size_t at) {
    return [at](const PluginArgs& a) -> R {
      if (!IsText(a, at)) return BadArguments("clipboard copy");
      engine::GUIUtility::set_systemCopyBuffer(a[at].get<std::string>());
      return PluginValue(true);
    };
  };
  auto paste = [](const PluginArgs&) -> R {
    return PluginValue(engine::GUIUtility::systemCopyBuffer());
  };
  auto exists = [](size_t at) {
    return [at](const PluginArgs& a) -> R {
      if (a.size() <= at) return BadArguments("asset check");
      auto path = AssetPath(a[at]);
      std::error_code ec;
      return PluginValue(path && std::filesystem::is_regular_file(*path, ec));
    };
  };
  auto copyAsset = [](size_t at) {
    return [at](const PluginArgs& a) -> R {
      if (!IsText(a, at + 1) || a.size() <= at) return BadArguments("asset copy");
      auto source = AssetPath(a[at]);
      if (!source) return PluginValue(false);
      std::filesystem::path target(a[at + 1].get<std::string>());
      std::error_code ec;
      if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
      bool ok = std::filesystem::copy_file(*source, target,
                                           std::filesystem::copy_options::overwrite_existing, ec);
      return PluginValue(ok && !ec);
    };
  };
  auto cpuFreq = value([] { return std::to_string(SystemInfo::processorFrequency() * 1000); });
  auto netState = value([] { return static_cast<int>(Application::internetReachability()); });

  const std::string tools(kToolsClass);
  Register(tools, kInit, none);
  Register(tools, "showMessageBox", none);
  Register(tools, "getFreeDiskSpace", value(FreeDisk));
  Register(tools, "getMemorySize", value([] {
             return static_cast<std::int64_t>(SystemInfo::systemMemorySize()) * 1024 * 1024;
           }));
  Register(tools, "getMemoryAvailable", value([] {
             return static_cast<std::int64_t>(SystemInfo::systemMemorySize()) * 1024 * 1024 / 2;
           }));
  Register(tools, "copyToClipboard", copy(1));
  Register(tools, "pasteFromClipboard", paste);
  Register(tools, "hasNotchInScreen", value([] { return false; }));
  Register(tools, "shareBySystem", none);
  Register(tools, "restartApp", none);
  Register(tools, "checkAssetsFileExist", exists(1));
  Register(tools, "copyAssetsFile", copyAsset(1));
  Register(tools, "getNetState", netState);
  // The battery as the phone words it: "85%", or nothing when the device has no battery.
  Register(tools, "getBatteryLevel", value([] {
             float level = SystemInfo::batteryLevel();
             if (level < 0) return std::string();
             return std::to_string(std::lround(level * 100)) + "%";
           }));
  Register(tools, "appIsInstall", value([] { return false; }));
  Register(tools, "getCpuInfo", value([] { return SystemInfo::processorType(); }));
  Register(tools, "getCurrentCpuFreq", cpuFreq);
  Register(tools, "getMaxCpuFreq", cpuFreq);
  Register(tools, "getMinCpuFreq", cpuFreq);
  Register(tools, "getOffsetSafeArea", value([] { return 0; }));
  Register(tools, "getElapsedRealtime", value([] { return std::int64_t{0}; }));

  const std::string ids(kDeviceIdClass);
  Register(ids, kInit, none);
  Register(ids, "getDeviceId", value([] { return SystemInfo::deviceUniqueIdentifier(); }));

  StudioPlugin::Install(*this);

  // The notch library: no notch unless the device profile answers a height.
  const std::string notch(kNotchClass);
  Register(notch, kInit, none);
  Register(notch, "API_InitNotchSetting", none);
  Register(notch, "API_GetNotchHeight", value([] { return 0; }));

  // The device-vibration plugin: a short "peek" vibration, which the stand-in only records.
  Register("Vibration", "VibratePeek", none);

  AgeSignalsPlugin::Install(*this);
  PermissionPlugins::Install(*this);
  SystemSharePlugin::Install(*this);
}

void PluginRegistry::Register(std::string_view className, std::string_view method, Method fn) {
  auto cls = m_classes.find(className);
  if (cls == m_classes.end())
    cls = m_classes.emplace(std::string(className), decltype(cls->second)()).first;
  cls->second.insert_or_assign(std::string(method), std::move(fn));
}

engine::Status PluginRegistry::Construct(std::string_view className) {
  auto answer = Call(className, kInit);
  return answer.ok() ? engine::Status::Ok() : answer.status();
}

engine::Result<PluginValue> PluginRegistry::Call(std::string_view className,
                                                 std::string_view method, PluginArgs args) {
  HOST_ASSERT_MAIN_THREAD("PluginRegistry::Call");
  m_calls.push_back({std::string(className), std::string(method), args});
  auto cls = m_classes.find(className);
  if (cls == m_classes.end())
    return engine::Failure(PluginCode::kNoSuchClass, "no plugin class " + std::string(className));
  auto m = cls->second.find(method);
  if (m == cls->second.end())
    return engine::Failure(PluginCode::kNoSuchMethod,
                           std::string(className) + " has no method " + std::string(method));
  Key key{std::string(className), std::string(method)};
  if (auto f = m_failing.find(key); f != m_failing.end() && f->second)
    return engine::Failure(PluginCode::kCallFailed,
                           std::string(className) + "." + std::string(method) + " failed");
  if (auto a = m_answers.find(key); a != m_answers.end()) return a->second;
  if (const PluginValue* profiled = ProfileAnswer(className, method)) return *profiled;
  return m->second(args);
}

void PluginRegistry::SetAnswer(std::string_view className, std::string_view method,
                               PluginValue value) {
  m_answers.insert_or_assign(Key{std::string(className), std::string(method)}, std::move(value));
}

void PluginRegistry::FailCalls(std::string_view className, std::string_view method, bool fail) {
  m_failing.insert_or_assign(Key{std::string(className), std::string(method)}, fail);
}

std::vector<PluginCall> PluginRegistry::CallsOf(std::string_view className,
                                                std::string_view method) const {
  std::vector<PluginCall> out;
  for (const PluginCall& c : m_calls)
    if (c.className == className && c.method == method) out.push_back(c);
  return out;
}

}  // namespace phone

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.PluginRegistry", engine::ResetLayer::StandIns,
                                         [] { PluginRegistry::Instance().Reset(); }};

}  // namespace
}  // namespace phone
