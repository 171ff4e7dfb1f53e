// The device-quality tiers. GameQuality chooses and applies the device's tier: the engine's
// quality level, the screen resolution (client event 100014 after a change), and the particle
// level and screen effect the effects read. The live path is the game server's quality answer
// (SetCurrentQualityByServer), stored through GameQualitySetting (platform/
// game_quality_setting.h). The hardware scoring (Init) scores memory, processor and graphics
// from the device's facts and the "hard_ware_config" document; the start-up does not call it.
// QualityInfoConfigManager reads the "quality_info", "hard_ware_config" and "device_info"
// documents from the configuration store, each once.
//
// Main thread only; static state, owns its records.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/application.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/proto/system_messages.pb.h"

namespace platform {

enum QualityLevelType : int {
  EQuality_Level_High = 0,
  EQuality_Level_Medium = 1,
  EQuality_Level_Low = 2,
  EQuality_Level_Verylow = 3,
};

struct QualityInfoConfigManager {
  // Each document from the configuration store, read at the first ask and kept; null when the
  // store or the document is missing (asked again next time).
  static std::shared_ptr<const Velotra::Common::Config::ConfQualityInfoConfig> QualityInfo();
  static std::shared_ptr<const Velotra::Common::Config::ConfHardWareConfig> HardWareConfig();
  static std::shared_ptr<const Velotra::Common::Config::ConfDeviceInfoConfig> DeviceInfo();
  static void ResetForTesting();
};

struct GameQualityBase {
  static inline Velotra::Common::Config::ConfQualityInfo mCurrentQualityInfo;
  static inline int mQualityLevel = 0;
  static constexpr int mMemoryQuality_Levelone = 2048;
  static constexpr int mMemoryQuality_Leveltwo = 4096;
  static constexpr int mCpuQuality_Levelone = 4;
  static constexpr int mCpuQuality_Leveltwo = 6;
  static constexpr int mGpuQuality_Levelone = 512;
  static constexpr int mGpuQuality_Leveltwo = 1024;

  static int GetGameQualityLevel() { return mQualityLevel; }
  static const Velotra::Common::Config::ConfQualityInfo& GetGameQualityConfig() {
    return mCurrentQualityInfo;
  }
  // A null record is ignored.
  static void SetGameQualityConfig(const Velotra::Common::Config::ConfQualityInfo* info);
  // Whether a tier has been chosen (the record at start is all zero and chooses none).
  static bool HasQualityInfo() { return m_chosen; }

 protected:
  static inline bool m_chosen = false;
};

class GameQuality : public GameQualityBase {
 public:
  using QualityListener = std::function<void(const Velotra::Common::Config::ConfQualityInfo&)>;

  static inline std::vector<QualityListener> OnChangeQualityEvent;
  static inline bool mIsInit = false;
  static inline Velotra::Common::Config::ConfQualityInfo mHighQualityInfo;
  static inline Velotra::Common::Config::ConfQualityInfo mMediumQualityInfo;
  static inline Velotra::Common::Config::ConfQualityInfo mLowQualityInfo;
  static inline Velotra::Common::Config::ConfQualityInfo mVeryLowQualityInfo;
  static inline bool mChangeResolutioned = false;
  static inline int OrginScreenWidth = 0;
  static inline int OrginScreenHigh = 0;
  static inline int mDesScreenWidth = 0;
  static inline int mDesScreenHigh = 0;
  static inline int mCurrentHardWareLevel = 1;
  static inline int mCpuQuality = 1;
  static inline int mGpuQuality = 1;
  static inline int mMemoryQuality = 1;
  static inline engine::RuntimePlatform mPlaform = engine::RuntimePlatform::Android;

  // The server's quality answer: its setting stored and made current, its device information
  // (white list and value) stored, then applied.
  static void SetCurrentQualityByServer(
      const Velotra::Common::Config::PBGetQualitySettingResponse& pb);
  // ChangeResolution, then ChangeQuality.
  static void SetQuality();
  // The listeners get the current record; the engine's quality level becomes its
  // QualitySettingsLevel.
  static void ChangeQuality();
  // Scales the screen by ScreenResolution (below 1) when its longer side exceeds
  // MaxScreenResolution, and queues client event 100014.
  static void ChangeResolution();

  // Each stores the value, reloads the current record from the store and applies it.
  static void SetShaderQuality(int lod);
  static void SetParticleEffect(int level);
  static void SetSetScreenEffect(bool show);
  static void SetShowParticleEffect(bool show);
  static void SetScreenResolution(float resolution);
  static void SetMaxScreenResolution(int pixels);

  // The particle-effect level of the current record; 1 while no tier is chosen.
  static int ParticleLevel();
  // Whether the current tier allows screen effects; false while none is chosen.
  static bool ScreenEffect();
  static int CurQualityLevel() { return mQualityLevel; }
  static int CurHardWareLevel() { return mCurrentHardWareLevel; }
  static int CpuQuality() { return mCpuQuality; }
  static int GpuQuality() { return mGpuQuality; }
  static int MemoryQuality() { return mMemoryQuality; }

  // The hardware scoring, once: the stored setting when there is one, else a tier scored from
  // the device (cpuName: the processor's name, "unkonw" when absent; iosGeneration: the iOS
  // device generation, 0 when absent).
  static void Init(engine::RuntimePlatform platform, std::function<std::string()> cpuName,
                   std::function<int()> iosGeneration);

  // The level of a CPU or GPU entry matched by name (see the .cpp); none when no entry matches.
  struct HardwareEntry {
    std::string name;
    int value = 0;
    std::string adjust;
  };
  static const HardwareEntry* MatchHardware(const std::vector<HardwareEntry>& entries,
                                            const std::string& deviceName);

  static void ResetForTesting();
};

}  // namespace platform
