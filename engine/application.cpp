#include "engine/application.h"

#include <array>
#include <limits>
#include <utility>

#include "engine/application_facts.h"
#include "engine/log.h"
#include "engine/seam.h"

namespace engine {
namespace {

struct PlatformName {
  RuntimePlatform platform;
  std::string_view name;
};

constexpr std::array<PlatformName, 9> kPlatforms{{
    {RuntimePlatform::OSXEditor, "OSXEditor"},
    {RuntimePlatform::OSXPlayer, "OSXPlayer"},
    {RuntimePlatform::WindowsPlayer, "WindowsPlayer"},
    {RuntimePlatform::WindowsEditor, "WindowsEditor"},
    {RuntimePlatform::IPhonePlayer, "IPhonePlayer"},
    {RuntimePlatform::Android, "Android"},
    {RuntimePlatform::LinuxPlayer, "LinuxPlayer"},
    {RuntimePlatform::LinuxEditor, "LinuxEditor"},
    {RuntimePlatform::WebGLPlayer, "WebGLPlayer"},
}};

constexpr std::array<std::string_view, 3> kReachabilityNames{
    "NotReachable", "ReachableViaCarrierDataNetwork", "ReachableViaLocalAreaNetwork"};

struct State {
  ApplicationFacts app;
  SystemInfoFacts system;
  bool quitting = false;
  std::function<void()> quitHandler;
  bool fullScreen = true;
  int qualityLevel = 0;
};

State& S() {
  static State state;
  return state;
}

std::string_view TypeNameOf(const nlohmann::json& value) { return value.type_name(); }

void WarnType(std::string_view path, std::string_view wanted, const nlohmann::json& value) {
  std::string line = "Device profile setting ";
  line.append(path);
  line += " is ";
  line.append(TypeNameOf(value));
  line += ", not ";
  line.append(wanted);
  line += "; the default is used";
  Debug::LogWarning(line);
}

}  // namespace

std::string_view RuntimePlatformName(RuntimePlatform platform) {
  for (const auto& entry : kPlatforms)
    if (entry.platform == platform) return entry.name;
  return "Unknown";
}

std::optional<RuntimePlatform> ParseRuntimePlatform(std::string_view name) {
  for (const auto& entry : kPlatforms)
    if (entry.name == name) return entry.platform;
  return std::nullopt;
}

std::string_view NetworkReachabilityName(NetworkReachability reachability) {
  auto index = static_cast<size_t>(reachability);
  return index < kReachabilityNames.size() ? kReachabilityNames[index] : "Unknown";
}

std::optional<NetworkReachability> ParseNetworkReachability(std::string_view name) {
  for (size_t i = 0; i < kReachabilityNames.size(); ++i)
    if (kReachabilityNames[i] == name) return static_cast<NetworkReachability>(i);
  return std::nullopt;
}

RuntimePlatform Application::platform() { return S().app.platform; }

bool Application::isEditor() {
  RuntimePlatform p = platform();
  return p == RuntimePlatform::OSXEditor || p == RuntimePlatform::WindowsEditor ||
         p == RuntimePlatform::LinuxEditor;
}

bool Application::isMobilePlatform() {
  RuntimePlatform p = platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}

const std::string& Application::dataPath() { return S().app.dataPath; }

std::string Application::streamingAssetsPath() {
  const std::string& data = S().app.dataPath;
  if (data.empty()) return {};
  return data + "/StreamingAssets";
}

const std::string& Application::persistentDataPath() { return S().app.persistentDataPath; }
const std::string& Application::temporaryCachePath() { return S().app.temporaryCachePath; }

bool Application::runInBackground() { return S().app.runInBackground; }
void Application::set_runInBackground(bool value) { S().app.runInBackground = value; }
int Application::targetFrameRate() { return S().app.targetFrameRate; }
void Application::set_targetFrameRate(int value) { S().app.targetFrameRate = value; }

const std::string& Application::version() { return S().app.version; }
const std::string& Application::identifier() { return S().app.identifier; }
const std::string& Application::productName() { return S().app.productName; }
const std::string& Application::systemLanguage() { return S().app.systemLanguage; }

NetworkReachability Application::internetReachability() { return S().app.internetReachability; }
void Application::set_internetReachability(NetworkReachability value) {
  S().app.internetReachability = value;
}

void Application::Quit() {
  State& s = S();
  if (s.quitting) return;
  s.quitting = true;
  if (s.quitHandler) {
    auto handler = s.quitHandler;  // the handler may replace itself
    handler();
  }
}

bool Application::isQuitting() { return S().quitting; }

void Application::SetQuitHandler(std::function<void()> handler) {
  State& s = S();
  s.quitHandler = std::move(handler);
  if (s.quitting && s.quitHandler) {
    auto call = s.quitHandler;
    call();
  }
}

const nlohmann::json* Application::ProfileSetting(std::string_view path) {
  const nlohmann::json* node = &S().app.settings;
  if (path.empty()) return nullptr;
  while (true) {
    size_t dot = path.find('.');
    std::string_view key = path.substr(0, dot);
    if (!node->is_object()) return nullptr;
    auto it = node->find(key);
    if (it == node->end()) return nullptr;
    node = &*it;
    if (dot == std::string_view::npos) return node;
    path.remove_prefix(dot + 1);
  }
}

bool Application::ProfileBool(std::string_view path, bool fallback) {
  const nlohmann::json* value = ProfileSetting(path);
  if (!value) return fallback;
  if (!value->is_boolean()) {
    WarnType(path, "a boolean", *value);
    return fallback;
  }
  return value->get<bool>();
}

int Application::ProfileInt(std::string_view path, int fallback) {
  const nlohmann::json* value = ProfileSetting(path);
  if (!value) return fallback;
  if (value->is_number_unsigned()) {
    auto v = value->get<uint64_t>();
    if (v <= static_cast<uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(v);
  } else if (value->is_number_integer()) {
    auto v = value->get<int64_t>();
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
      return static_cast<int>(v);
  }
  WarnType(path, "an integer within the range of int", *value);
  return fallback;
}

double Application::ProfileNumber(std::string_view path, double fallback) {
  const nlohmann::json* value = ProfileSetting(path);
  if (!value) return fallback;
  if (!value->is_number()) {
    WarnType(path, "a number", *value);
    return fallback;
  }
  return value->get<double>();
}

std::optional<std::string> Application::ProfileText(std::string_view path) {
  const nlohmann::json* value = ProfileSetting(path);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    WarnType(path, "a string", *value);
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::string Application::ProfileString(std::string_view path, std::string_view fallback) {
  const nlohmann::json* value = ProfileSetting(path);
  if (!value) return std::string(fallback);
  if (!value->is_string()) {
    WarnType(path, "a string", *value);
    return std::string(fallback);
  }
  return value->get<std::string>();
}

const ApplicationFacts& Application::facts() { return S().app; }

void Application::Configure(ApplicationFacts facts) {
  if (!facts.settings.is_object()) facts.settings = nlohmann::json::object();
  S().app = std::move(facts);
}

int Screen::sleepTimeout() { return S().app.sleepTimeout; }
void Screen::set_sleepTimeout(int value) { S().app.sleepTimeout = value; }
int Screen::width() { return S().app.screenWidth; }
int Screen::height() { return S().app.screenHeight; }
void Screen::SetResolution(int width, int height, bool fullScreen) {
  S().app.screenWidth = width;
  S().app.screenHeight = height;
  S().fullScreen = fullScreen;
}
bool Screen::fullScreen() { return S().fullScreen; }
int QualitySettings::GetQualityLevel() { return S().qualityLevel; }
void QualitySettings::SetQualityLevel(int level) { S().qualityLevel = level; }
Rect Screen::safeArea() {
  const ApplicationFacts& a = S().app;
  if (a.safeAreaWidth <= 0 || a.safeAreaHeight <= 0)
    return {0, 0, static_cast<float>(a.screenWidth), static_cast<float>(a.screenHeight)};
  return {a.safeAreaX, a.safeAreaY, a.safeAreaWidth, a.safeAreaHeight};
}

void Application::Reset() {
  State& s = S();
  s.app = ApplicationFacts{};
  s.system = SystemInfoFacts{};
  s.quitting = false;
  s.quitHandler = nullptr;
  s.fullScreen = true;
  s.qualityLevel = 0;
}

const std::string& SystemInfo::deviceModel() { return S().system.deviceModel; }
const std::string& SystemInfo::deviceName() { return S().system.deviceName; }
const std::string& SystemInfo::deviceUniqueIdentifier() {
  return S().system.deviceUniqueIdentifier;
}
const std::string& SystemInfo::operatingSystem() { return S().system.operatingSystem; }
const std::string& SystemInfo::processorType() { return S().system.processorType; }
int SystemInfo::processorCount() { return S().system.processorCount; }
int SystemInfo::processorFrequency() { return S().system.processorFrequency; }
int SystemInfo::systemMemorySize() { return S().system.systemMemorySize; }
const std::string& SystemInfo::graphicsDeviceName() { return S().system.graphicsDeviceName; }
int SystemInfo::graphicsDeviceID() { return S().system.graphicsDeviceID; }
const std::string& SystemInfo::graphicsDeviceType() { return S().system.graphicsDeviceType; }
const std::string& SystemInfo::graphicsDeviceVendor() { return S().system.graphicsDeviceVendor; }
int SystemInfo::graphicsDeviceVendorID() { return S().system.graphicsDeviceVendorID; }
const std::string& SystemInfo::graphicsDeviceVersion() { return S().system.graphicsDeviceVersion; }
int SystemInfo::graphicsMemorySize() { return S().system.graphicsMemorySize; }
bool SystemInfo::graphicsMultiThreaded() { return S().system.graphicsMultiThreaded; }
int SystemInfo::graphicsShaderLevel() { return S().system.graphicsShaderLevel; }
int SystemInfo::maxTextureSize() { return S().system.maxTextureSize; }
const std::string& SystemInfo::npotSupport() { return S().system.npotSupport; }
bool SystemInfo::supportsImageEffects() { return S().system.supportsImageEffects; }
bool SystemInfo::supportsInstancing() { return S().system.supportsInstancing; }
bool SystemInfo::supportsRawShadowDepthSampling() {
  return S().system.supportsRawShadowDepthSampling;
}
bool SystemInfo::supportsRenderTextures() { return S().system.supportsRenderTextures; }
bool SystemInfo::supportsShadows() { return S().system.supportsShadows; }
float SystemInfo::batteryLevel() { return S().system.batteryLevel; }
const std::string& SystemInfo::batteryStatus() { return S().system.batteryStatus; }

const SystemInfoFacts& SystemInfo::facts() { return S().system; }
void SystemInfo::Configure(SystemInfoFacts facts) { S().system = std::move(facts); }

}  // namespace engine

namespace engine {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"engine.Application facts", engine::ResetLayer::StandIns,
                                         [] { Application::Reset(); }};

}  // namespace
}  // namespace engine
