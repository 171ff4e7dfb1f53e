#include "platform/game_quality.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "app/client_event_manager.h"
#include "engine/log.h"
#include "engine/seam.h"
#include "platform/game_quality_setting.h"
#include "schema/game_config_manager.h"

namespace platform {
namespace {

namespace cfg = Velotra::Common::Config;

constexpr int kChangeResolutionEvent = 100014;
// Below this graphics shader level a phone gets the low tier.
constexpr int kMobileShaderLevel = 40;

struct Documents {
  std::shared_ptr<const cfg::ConfQualityInfoConfig> quality;
  std::shared_ptr<const cfg::ConfHardWareConfig> hardWare;
  std::shared_ptr<const cfg::ConfDeviceInfoConfig> device;
};

Documents& Docs() {
  static Documents docs;
  return docs;
}

template <class T>
std::shared_ptr<const T> Read(std::shared_ptr<const T>& cached, std::string_view name) {
  if (cached) return cached;
  if (!schema::GameConfigManager::HasInstance()) return nullptr;
  if (schema::GameConfigManager* config = schema::GameConfigManager::Instance())
    cached = config->GetXmlByName<T>(name);
  return cached;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The text before the first digit, and the first run of digits (none without a digit).
std::string_view Head(std::string_view text) {
  return text.substr(0, std::min(text.size(), text.find_first_of("0123456789")));
}
std::optional<long long> Version(std::string_view text) {
  const std::size_t start = text.find_first_of("0123456789");
  if (start == std::string_view::npos) return std::nullopt;
  std::size_t end = text.find_first_not_of("0123456789", start);
  if (end == std::string_view::npos) end = text.size();
  long long value = 0;
  auto [ptr, ec] = std::from_chars(text.data() + start, text.data() + end, value);
  if (ec != std::errc()) return std::nullopt;  // a run too long for a version
  return value;
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

std::string FloatText(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

void Choose(const cfg::ConfQualityInfo& info) { GameQualityBase::SetGameQualityConfig(&info); }

void ReloadFromStore() {
  const cfg::ConfQualityInfo info = GameQualitySetting::GetQSConf();
  Choose(info);
}

const cfg::ConfQualityInfo& TierOf(int level) {
  switch (level) {
    case EQuality_Level_High:
      return GameQuality::mHighQualityInfo;
    case EQuality_Level_Medium:
      return GameQuality::mMediumQualityInfo;
    case EQuality_Level_Low:
      return GameQuality::mLowQualityInfo;
    default:
      return GameQuality::mVeryLowQualityInfo;
  }
}

void LoadTiers() {
  auto doc = QualityInfoConfigManager::QualityInfo();
  GameQuality::mHighQualityInfo.Clear();
  GameQuality::mMediumQualityInfo.Clear();
  GameQuality::mLowQualityInfo.Clear();
  GameQuality::mVeryLowQualityInfo.Clear();
  if (!doc) {
    engine::Debug::LogError("Quality info config failed to load! !");
    return;
  }
  struct Tier {
    bool present;
    const cfg::ConfQualityInfo& info;
    cfg::ConfQualityInfo& target;
    const char* name;
  };
  const Tier tiers[] = {
      {doc->has_highqualityinfo(), doc->highqualityinfo(), GameQuality::mHighQualityInfo, "high"},
      {doc->has_mediumqualityinfo(), doc->mediumqualityinfo(), GameQuality::mMediumQualityInfo,
       "medium"},
      {doc->has_lowqualityinfo(), doc->lowqualityinfo(), GameQuality::mLowQualityInfo, "low"},
      {doc->has_verylowqualityinfo(), doc->verylowqualityinfo(), GameQuality::mVeryLowQualityInfo,
       "very low"},
  };
  for (const Tier& t : tiers) {
    if (t.present)
      t.target = t.info;
    else
      engine::Debug::LogError(std::string("Quality info config.") + t.name +
                              " quality info failed to load! ! !");
  }
}

int Clamp(int value, bool upperInclusive) {
  if (value <= 0) return 0;
  if (upperInclusive ? value >= 3 : value > 2) return 3;
  return value;
}

void ScoreAndroid(const std::string& cpuName) {
  const int memory = engine::SystemInfo::systemMemorySize();
  const int cores = engine::SystemInfo::processorCount();
  const int gpuMemory = engine::SystemInfo::graphicsMemorySize();
  auto hardWare = QualityInfoConfigManager::HardWareConfig();

  if (memory <= GameQualityBase::mMemoryQuality_Levelone)
    GameQuality::mMemoryQuality = 2;
  else if (memory <= GameQualityBase::mMemoryQuality_Leveltwo)
    GameQuality::mMemoryQuality = 1;
  else
    GameQuality::mMemoryQuality = 0;

  if (memory <= GameQualityBase::mMemoryQuality_Levelone) {
    GameQuality::mCpuQuality = 2;
  } else {
    int cpu = 0;
    if (cores < GameQualityBase::mCpuQuality_Levelone)
      cpu = 2;
    else if (cores <= GameQualityBase::mCpuQuality_Leveltwo)
      cpu = 1;
    if (hardWare) {
      std::vector<GameQuality::HardwareEntry> entries;
      for (const auto& e : hardWare->cpuhardware())
        entries.push_back({e.cpu_name(), e.level(), e.adjust()});
      if (const GameQuality::HardwareEntry* match = GameQuality::MatchHardware(entries, cpuName))
        cpu -= match->value;
    }
    GameQuality::mCpuQuality = Clamp(cpu, false);
  }

  if (gpuMemory < GameQualityBase::mGpuQuality_Levelone) {
    GameQuality::mGpuQuality = 2;
  } else {
    int gpu = gpuMemory > GameQualityBase::mGpuQuality_Leveltwo ? 0 : GameQuality::mGpuQuality;
    if (hardWare) {
      std::vector<GameQuality::HardwareEntry> entries;
      for (const auto& e : hardWare->gpuhardware())
        entries.push_back({e.gpu_name(), e.quality(), e.adjust()});
      if (const GameQuality::HardwareEntry* match =
              GameQuality::MatchHardware(entries, engine::SystemInfo::graphicsDeviceName()))
        gpu = match->value;
    }
    if (gpuMemory < GameQualityBase::mGpuQuality_Leveltwo && gpu <= 1) gpu = 1;
    GameQuality::mGpuQuality = Clamp(gpu, true);
  }
}

int ScoreLevel(engine::RuntimePlatform platform) {
  const bool mobile = platform == engine::RuntimePlatform::Android ||
                      platform == engine::RuntimePlatform::IPhonePlayer;
  if (mobile && engine::SystemInfo::graphicsShaderLevel() < kMobileShaderLevel) return 2;
  const int cpu = GameQuality::mCpuQuality;
  const int gpu = GameQuality::mGpuQuality;
  const int memory = GameQuality::mMemoryQuality;
  int level = 1;
  if (gpu == 0) {
    if (cpu <= 0 && memory <= 0) level = 0;
    if (memory >= 2) level = 2;
  } else if (gpu == 1) {
    if (!(memory <= 1 && cpu < 2)) level = 2;
  } else {
    level = 2;
  }
  return level;
}

}  // namespace

std::shared_ptr<const cfg::ConfQualityInfoConfig> QualityInfoConfigManager::QualityInfo() {
  return Read(Docs().quality, "quality_info");
}
std::shared_ptr<const cfg::ConfHardWareConfig> QualityInfoConfigManager::HardWareConfig() {
  return Read(Docs().hardWare, "hard_ware_config");
}
std::shared_ptr<const cfg::ConfDeviceInfoConfig> QualityInfoConfigManager::DeviceInfo() {
  return Read(Docs().device, "device_info");
}
void QualityInfoConfigManager::ResetForTesting() { Docs() = Documents(); }

void GameQualityBase::SetGameQualityConfig(const cfg::ConfQualityInfo* info) {
  if (info == nullptr) return;
  mCurrentQualityInfo = *info;
  m_chosen = true;
}

void GameQuality::SetCurrentQualityByServer(const cfg::PBGetQualitySettingResponse& pb) {
  if (pb.has_setting()) {
    const cfg::PBQualitySettingData& s = pb.setting();
    GameQualitySetting::SetQSConfByPB(s);
    cfg::ConfQualityInfo info = mCurrentQualityInfo;
    info.set_qualitysettingslevel(s.quality_level());
    info.set_shaderlod(s.shader_lod());
    info.set_screenresolution(s.screen_resolution());
    info.set_maxscreenresolution(s.max_screen_resolution());
    info.set_graphicstier(s.graphics_tier());
    info.set_particleeffectlevel(s.particle_effect_level());
    info.set_showscreeneffect(s.show_screen_effect());
    info.set_showparticleeffect(s.show_particle_effect());
    Choose(info);
    mQualityLevel = s.quality_level();
  }
  if (pb.has_device_info()) {
    GameQualitySetting::SetQualityWhiteValue(pb.device_info().white_value());
    GameQualitySetting::SetQualityWhiteList(pb.device_info().white_list());
  }
  SetQuality();
}

void GameQuality::SetQuality() {
  ChangeResolution();
  ChangeQuality();
}

void GameQuality::ChangeQuality() {
  // A copy: a listener may add or remove listeners.
  const std::vector<QualityListener> listeners = OnChangeQualityEvent;
  for (const QualityListener& listener : listeners)
    if (listener) listener(mCurrentQualityInfo);
  engine::QualitySettings::SetQualityLevel(mCurrentQualityInfo.qualitysettingslevel());
}

void GameQuality::ChangeResolution() {
  const int width = engine::Screen::width();
  const int height = engine::Screen::height();
  OrginScreenWidth = mDesScreenWidth = width;
  OrginScreenHigh = mDesScreenHigh = height;
  mChangeResolutioned = false;
  const float resolution = mCurrentQualityInfo.screenresolution();
  if (resolution >= 1) return;
  const int longer = std::max(width, height);
  engine::Debug::Log("ChangeResolution OrginScreenWidth:" + std::to_string(width) +
                     " OrginScreenHigh:" + std::to_string(height) +
                     " resolution:" + FloatText(resolution) + "  maxWidth" +
                     std::to_string(mCurrentQualityInfo.maxscreenresolution()));
  if (mCurrentQualityInfo.maxscreenresolution() < longer) {
    mDesScreenWidth = static_cast<int>(static_cast<float>(width) * resolution);
    mDesScreenHigh = static_cast<int>(static_cast<float>(height) * resolution);
    engine::Debug::Log("SetNewResolution mDesScreenWidth:" + std::to_string(mDesScreenWidth) +
                       " mDesScreenHigh:" + std::to_string(mDesScreenHigh));
    mChangeResolutioned = true;
  }
  if (mChangeResolutioned) engine::Screen::SetResolution(mDesScreenWidth, mDesScreenHigh, true);
  if (app::ClientEventManager* events = app::ClientEventManager::Instance())
    events->PushEvent(kChangeResolutionEvent, false, 0);
}

void GameQuality::SetShaderQuality(int lod) {
  GameQualitySetting::SetShaderLod(lod);
  ReloadFromStore();
  ChangeQuality();
}

void GameQuality::SetParticleEffect(int level) {
  GameQualitySetting::SetParticleEffectLevel(level);
  ReloadFromStore();
  ChangeQuality();
}

void GameQuality::SetSetScreenEffect(bool show) {
  GameQualitySetting::SetScreenEffect(show);
  ReloadFromStore();
  ChangeQuality();
}

void GameQuality::SetShowParticleEffect(bool show) {
  GameQualitySetting::SetShowParticleEffect(show);
  ReloadFromStore();
  ChangeQuality();
}

void GameQuality::SetScreenResolution(float resolution) {
  GameQualitySetting::SetScreenResolution(resolution);
  ReloadFromStore();
  ChangeResolution();
}

void GameQuality::SetMaxScreenResolution(int pixels) {
  // The longer side's limit has a key of its own: stored as the resolution fraction, a limit in
  // pixels would read as a fraction of 1 or more and switch the scaling off.
  GameQualitySetting::SetMaxScreenResolution(pixels);
  ReloadFromStore();
  ChangeResolution();
}

int GameQuality::ParticleLevel() {
  return m_chosen ? mCurrentQualityInfo.particleeffectlevel() : 1;
}

bool GameQuality::ScreenEffect() { return m_chosen && mCurrentQualityInfo.showscreeneffect(); }

const GameQuality::HardwareEntry* GameQuality::MatchHardware(
    const std::vector<HardwareEntry>& entries, const std::string& deviceName) {
  const std::string device = Lower(deviceName);
  for (const HardwareEntry& e : entries) {
    const std::string name = Lower(e.name);
    if (!name.empty() && device.find(name) != std::string::npos) return &e;
  }
  const std::string_view deviceHead = Head(device);
  const std::optional<long long> deviceVersion = Version(device);
  if (deviceHead.empty() || !deviceVersion) return nullptr;
  for (const HardwareEntry& e : entries) {
    if (e.adjust.empty()) continue;
    const std::string name = Lower(e.name);
    const std::optional<long long> version = Version(name);
    if (!version || Head(name).find(deviceHead) == std::string_view::npos) continue;
    if (e.adjust.find('+') != std::string::npos && *version < *deviceVersion) return &e;
    if (e.adjust.find('-') != std::string::npos && *version > *deviceVersion) return &e;
  }
  return nullptr;
}

void GameQuality::Init(engine::RuntimePlatform platform, std::function<std::string()> cpuName,
                       std::function<int()> iosGeneration) {
  if (mIsInit) return;
  mPlaform = platform;
  mChangeResolutioned = false;
  LoadTiers();
  if (GameQualitySetting::HasSetting()) {
    mQualityLevel = GameQualitySetting::GetQualityLevel();
    ReloadFromStore();
    SetQuality();
  } else {
    if (platform == engine::RuntimePlatform::IPhonePlayer) {
      const int generation = iosGeneration ? iosGeneration() : 0;
      mCpuQuality = mGpuQuality = mMemoryQuality = generation;
    } else if (platform == engine::RuntimePlatform::Android) {
      mCpuQuality = mGpuQuality = mMemoryQuality = 0;
      ScoreAndroid(cpuName ? cpuName() : std::string("unkonw"));
    } else {
      mCpuQuality = mGpuQuality = mMemoryQuality = 0;
    }
    const int level = ScoreLevel(platform);
    mQualityLevel = level;
    mCurrentHardWareLevel = level;
    GameQualitySetting::SetQualityLevel(level);
    GameQualitySetting::SetCPUSetting(mCpuQuality);
    GameQualitySetting::SetGPUSetting(mGpuQuality);
    GameQualitySetting::SetMemorySetting(mMemoryQuality);
    Choose(TierOf(level));
    GameQualitySetting::SetQSConf(mCurrentQualityInfo);
    ChangeQuality();
  }
  const cfg::ConfQualityInfo& q = mCurrentQualityInfo;
  engine::Debug::LogWarning(
      "<color=#00FFF9>QualitySettingsLevel:" + std::to_string(q.qualitysettingslevel()) +
      " ShaderLod:" + std::to_string(q.shaderlod()) +
      " ParticleEffectLevel:" + std::to_string(q.particleeffectlevel()) +
      " ScreenResolution:" + FloatText(q.screenresolution()) + " MaxScreenResolution" +
      std::to_string(q.maxscreenresolution()) + " GraphicsTier" + std::to_string(q.graphicstier()) +
      " ShowScreenEffect" + BoolText(q.showscreeneffect()) + " ShowParticleEffect" +
      BoolText(q.showparticleeffect()) + " ScreenWidth:" + std::to_string(engine::Screen::width()) +
      "  ScreenHeight:" + std::to_string(engine::Screen::height()) + "</color>");
  engine::Debug::LogWarning(
      "DeviceInfor!!! CPU name: " + engine::SystemInfo::processorType() +
      " CPU main frequency: " + std::to_string(engine::SystemInfo::processorFrequency()) +
      " Number of CPU boxes: " + std::to_string(engine::SystemInfo::processorCount()) +
      " -----GPU name: " + engine::SystemInfo::graphicsDeviceName() +
      " GPU memory: " + std::to_string(engine::SystemInfo::graphicsMemorySize()) +
      " ShaderLevel: " + std::to_string(engine::SystemInfo::graphicsShaderLevel()) +
      " Memory: " + std::to_string(engine::SystemInfo::systemMemorySize()));
  mIsInit = true;
}

void GameQuality::ResetForTesting() {
  mCurrentQualityInfo.Clear();
  mQualityLevel = 0;
  m_chosen = false;
  OnChangeQualityEvent.clear();
  mIsInit = false;
  mHighQualityInfo.Clear();
  mMediumQualityInfo.Clear();
  mLowQualityInfo.Clear();
  mVeryLowQualityInfo.Clear();
  mChangeResolutioned = false;
  OrginScreenWidth = OrginScreenHigh = mDesScreenWidth = mDesScreenHigh = 0;
  mCurrentHardWareLevel = 1;
  mCpuQuality = mGpuQuality = mMemoryQuality = 1;
  mPlaform = engine::RuntimePlatform::Android;
  QualityInfoConfigManager::ResetForTesting();
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.GameQuality", engine::ResetLayer::Platform,
                                         [] { GameQuality::ResetForTesting(); }};

}  // namespace
}  // namespace platform
