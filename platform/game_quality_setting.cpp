/*
 * Turns the tier's values into text in the settings store and back. The public getters and setters
 * are thin: each hands a short name to a typed helper, which builds the full key with Key() and
 * goes straight to LocalDatabaseManager, so nothing is cached here. GetQSConf, SetQSConf and
 * SetQSConfByPB are made of those same getters and setters, so a tier record is eight separate
 * entries. HasSetting looks at just one of them, the quality level, which both bulk writers write
 * first.
 */
#include "platform/game_quality_setting.h"

#include <strings.h>
#include <array>
#include <charconv>
#include <system_error>

#include "app/local_database_manager.h"
#include "engine/log.h"

namespace platform {
namespace {

using app::LocalDatabaseManager;
namespace cfg = Velotra::Common::Config;

// Short names, the same literals the getters and setters below use. A new setting missing here
// would survive ClearAllStoredSettings. The size is spelled out, so it has to grow with the list.
constexpr std::array<std::string_view, 13> kAllKeys{"CpuLevel",           "GpuLevel",
                                                    "MemoryLevel",        "QualityLevel",
                                                    "ShaderLod",          "ParticleEffectLevel",
                                                    "ScreenResolution",   "MaxScreenResolution",
                                                    "GraphicsTier",       "ScreenEffect",
                                                    "ShowParticleEffect", "WhiteList",
                                                    "WhiteValue"};
// Spared by ClearAllStoredSettings, which leaves 13 - 5 = 8 names to delete. QualityLevel has to
// stay out of this list, or HasSetting would still be true after a clear.
constexpr std::array<std::string_view, 5> kKeptKeys{"CpuLevel", "GpuLevel", "MemoryLevel",
                                                    "ShowParticleEffect", "WhiteValue"};

// Without a precision, to_chars writes the shortest text that reads back as the same float,
// whatever the locale: 0.5f gives "0.5" and 1.0f gives "1". It adds no terminating null, hence the
// string built from two pointers.
std::string FloatText(float value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

void Unparsable(const std::string& key, const std::string& text) {
  engine::Debug::LogException("GameQualitySetting: " + key + " holds \"" + text +
                              "\", not a value of its kind");
}

void SetText(std::string_view name, const std::string& text) {
  LocalDatabaseManager::SetStringDatabase(GameQualitySetting::Key(name), text);
}

int GetInt(std::string_view name) {
  const std::string key = GameQualitySetting::Key(name);
  const std::string text = LocalDatabaseManager::GetStringDatabase(key);
  // A missing key shows up here as an empty text. from_chars would call that invalid, and each
  // read of a setting not yet stored would be logged as an exception.
  if (text.empty()) return 0;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number has to fill the whole text: for "12ab" from_chars succeeds with 12 but stops at the
  // a, so the second test rejects it. A number too large for int fails the first test.
  if (ec != std::errc() || end != text.data() + text.size()) {
    Unparsable(key, text);
    return 0;
  }
  return value;
}

void SetInt(std::string_view name, int value) { SetText(name, std::to_string(value)); }

float GetFloat(std::string_view name) {
  const std::string key = GameQualitySetting::Key(name);
  const std::string text = LocalDatabaseManager::GetStringDatabase(key);
  if (text.empty()) return 0;
  float value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    Unparsable(key, text);
    return 0;
  }
  return value;
}

bool GetBool(std::string_view name) {
  const std::string key = GameQualitySetting::Key(name);
  const std::string text = LocalDatabaseManager::GetStringDatabase(key);
  if (text.empty()) return false;
  // Case is ignored, so "True" as SetBool writes it and "true" both count. Other texts, such as
  // "yes" or "1", are logged and read as false.
  if (strcasecmp(text.c_str(), "true") == 0) return true;
  if (strcasecmp(text.c_str(), "false") != 0) Unparsable(key, text);
  return false;
}

void SetBool(std::string_view name, bool value) { SetText(name, value ? "True" : "False"); }

}  // namespace

std::string GameQualitySetting::Key(std::string_view name) {
  std::string key(ProjectName);
  key.push_back('.');
  key.append(name);
  return key;
}

// Tests for the key, not its value: level 0 is a real tier (EQuality_Level_High), and
// GetQualityLevel returns 0 for a missing key as well.
bool GameQualitySetting::HasSetting() {
  return LocalDatabaseManager::ExistKey(Key("QualityLevel"));
}

void GameQualitySetting::ClearAllStoredSettings() {
  for (std::string_view name : kAllKeys) {
    bool kept = false;
    for (std::string_view k : kKeptKeys) kept = kept || k == name;
    if (!kept) LocalDatabaseManager::DeleteKey(Key(name));
  }
}

int GameQualitySetting::GetCPUSetting() { return GetInt("CpuLevel"); }
void GameQualitySetting::SetCPUSetting(int level) { SetInt("CpuLevel", level); }
int GameQualitySetting::GetGPUSetting() { return GetInt("GpuLevel"); }
void GameQualitySetting::SetGPUSetting(int level) { SetInt("GpuLevel", level); }
int GameQualitySetting::GetMemorySetting() { return GetInt("MemoryLevel"); }
void GameQualitySetting::SetMemorySetting(int level) { SetInt("MemoryLevel", level); }
int GameQualitySetting::GetQualityLevel() { return GetInt("QualityLevel"); }
void GameQualitySetting::SetQualityLevel(int level) { SetInt("QualityLevel", level); }
int GameQualitySetting::GetShaderLod() { return GetInt("ShaderLod"); }
void GameQualitySetting::SetShaderLod(int lod) { SetInt("ShaderLod", lod); }
int GameQualitySetting::GetParticleEffectLevel() { return GetInt("ParticleEffectLevel"); }
void GameQualitySetting::SetParticleEffectLevel(int level) { SetInt("ParticleEffectLevel", level); }
float GameQualitySetting::GetScreenResolution() { return GetFloat("ScreenResolution"); }
void GameQualitySetting::SetScreenResolution(float resolution) {
  // FloatText rather than std::to_string, which would store 0.5 as "0.500000" and cut small values
  // to six decimals.
  SetText("ScreenResolution", FloatText(resolution));
}
int GameQualitySetting::GetMaxScreenResolution() { return GetInt("MaxScreenResolution"); }
void GameQualitySetting::SetMaxScreenResolution(int pixels) {
  SetInt("MaxScreenResolution", pixels);
}
int GameQualitySetting::GetGraphicsTier() { return GetInt("GraphicsTier"); }
void GameQualitySetting::SetGraphicsTier(int tier) { SetInt("GraphicsTier", tier); }
bool GameQualitySetting::GetScreenEffect() { return GetBool("ScreenEffect"); }
void GameQualitySetting::SetScreenEffect(bool show) { SetBool("ScreenEffect", show); }
bool GameQualitySetting::GetShowParticleEffect() { return GetBool("ShowParticleEffect"); }
void GameQualitySetting::SetShowParticleEffect(bool show) { SetBool("ShowParticleEffect", show); }
bool GameQualitySetting::GetQualityWhiteList() { return GetBool("WhiteList"); }
void GameQualitySetting::SetQualityWhiteList(bool whiteList) { SetBool("WhiteList", whiteList); }
int GameQualitySetting::GetQualityWhiteValue() { return GetInt("WhiteValue"); }
void GameQualitySetting::SetQualityWhiteValue(int value) { SetInt("WhiteValue", value); }

// Missing keys come out as 0 or false, so the record alone doesn't tell a stored tier from none;
// HasSetting does. The CPU, GPU and memory levels and the two white-list values aren't part of it.
cfg::ConfQualityInfo GameQualitySetting::GetQSConf() {
  cfg::ConfQualityInfo info;
  info.set_qualitysettingslevel(GetQualityLevel());
  info.set_shaderlod(GetShaderLod());
  info.set_particleeffectlevel(GetParticleEffectLevel());
  info.set_screenresolution(GetScreenResolution());
  info.set_maxscreenresolution(GetMaxScreenResolution());
  info.set_graphicstier(GetGraphicsTier());
  info.set_showscreeneffect(GetScreenEffect());
  info.set_showparticleeffect(GetShowParticleEffect());
  return info;
}

// Overwrites all eight entries, zeros included. As FloatText keeps the float exact, GetQSConf then
// returns an equal record.
void GameQualitySetting::SetQSConf(const cfg::ConfQualityInfo& info) {
  SetQualityLevel(info.qualitysettingslevel());
  SetShaderLod(info.shaderlod());
  SetParticleEffectLevel(info.particleeffectlevel());
  SetScreenResolution(info.screenresolution());
  SetMaxScreenResolution(info.maxscreenresolution());
  SetGraphicsTier(info.graphicstier());
  SetScreenEffect(info.showscreeneffect());
  SetShowParticleEffect(info.showparticleeffect());
}

// A field the server left out arrives as its protobuf default and still replaces the stored value:
// with show_particle_effect unset, "False" is stored.
void GameQualitySetting::SetQSConfByPB(const cfg::PBQualitySettingData& data) {
  SetQualityLevel(data.quality_level());
  SetShaderLod(data.shader_lod());
  SetParticleEffectLevel(data.particle_effect_level());
  SetScreenResolution(data.screen_resolution());
  SetMaxScreenResolution(data.max_screen_resolution());
  SetGraphicsTier(data.graphics_tier());
  SetScreenEffect(data.show_screen_effect());
  SetShowParticleEffect(data.show_particle_effect());
  engine::Debug::Log("qulity settingData : quality level:" + std::to_string(data.quality_level()) +
                     " shader_lod:" + std::to_string(data.shader_lod()) +
                     " particle_effect_level:" + std::to_string(data.particle_effect_level()) +
                     " screen_resolution:" + FloatText(data.screen_resolution()) +
                     "  max_screen_resolution:" + std::to_string(data.max_screen_resolution()) +
                     " graphics_tier:" + std::to_string(data.graphics_tier()) +
                     " show_screen_effect:" + (data.show_screen_effect() ? "True" : "False") +
                     " show_particle_effect:" + (data.show_particle_effect() ? "True" : "False"));
}

}  // namespace platform
