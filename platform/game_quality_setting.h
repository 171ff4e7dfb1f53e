// GameQualitySetting: the device-quality choice kept in the persisted settings store
// (app/local_database_manager.h), one text per key under the prefix ProjectName:
// "velotra.Marvane.CpuLevel", ".GpuLevel", ".MemoryLevel", ".QualityLevel", ".ShaderLod",
// ".ParticleEffectLevel", ".ScreenResolution" (a number), ".MaxScreenResolution",
// ".GraphicsTier", ".ScreenEffect" and ".ShowParticleEffect" (True/False), ".WhiteList"
// (True/False) and ".WhiteValue". Every write saves at once. A missing value reads as 0 or false;
// an unparsable one too, logged as an exception. A setting exists when ".QualityLevel" does.
//
// Main thread only; static, owns nothing.
#pragma once

#include <string>
#include <string_view>

#include "schema/proto/config_rows.pb.h"
#include "schema/proto/system_messages.pb.h"

namespace platform {

struct GameQualitySetting {
  static constexpr std::string_view ProjectName = "velotra.Marvane";
  // ProjectName + "." + name.
  static std::string Key(std::string_view name);

  static bool HasSetting();
  // Deletes every key but ".CpuLevel", ".GpuLevel", ".MemoryLevel", ".ShowParticleEffect" and
  // ".WhiteValue".
  static void ClearAllStoredSettings();

  static int GetCPUSetting();
  static void SetCPUSetting(int level);
  static int GetGPUSetting();
  static void SetGPUSetting(int level);
  static int GetMemorySetting();
  static void SetMemorySetting(int level);
  static int GetQualityLevel();
  static void SetQualityLevel(int level);
  static int GetShaderLod();
  static void SetShaderLod(int lod);
  static int GetParticleEffectLevel();
  static void SetParticleEffectLevel(int level);
  static float GetScreenResolution();
  static void SetScreenResolution(float resolution);
  static int GetMaxScreenResolution();
  static void SetMaxScreenResolution(int pixels);
  static int GetGraphicsTier();
  static void SetGraphicsTier(int tier);
  static bool GetScreenEffect();
  static void SetScreenEffect(bool show);
  static bool GetShowParticleEffect();
  static void SetShowParticleEffect(bool show);
  static bool GetQualityWhiteList();
  static void SetQualityWhiteList(bool whiteList);
  static int GetQualityWhiteValue();
  static void SetQualityWhiteValue(int value);

  // The stored tier record: QualitySettingsLevel from ".QualityLevel", the other seven members
  // from their keys.
  static Velotra::Common::Config::ConfQualityInfo GetQSConf();
  static void SetQSConf(const Velotra::Common::Config::ConfQualityInfo& info);
  // Stores the server's tier (logged as "qulity settingData : ...").
  static void SetQSConfByPB(const Velotra::Common::Config::PBQualitySettingData& data);
};

}  // namespace platform
