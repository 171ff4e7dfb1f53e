// GameManager: the host's frame driver and its end of life. A component on the registry's root
// object ("GameManager"); its start-up hands control to the scripts' game module. Every frame it
// measures the frame rate, pumps the game-server connection, runs the client event bus's timed
// events and polls the contact permission. It passes pause and resume to the scripts; on quit it
// disconnects and releases the long-lived singletons in a fixed order; when it is destroyed it
// closes the Lua state.
//
// Main thread only. Owned by the engine (a component); the notch adapter is owned by it.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/facade.h"
#include "engine/component.h"
#include "engine/routine.h"
#include "widgets/screen/notch_fit.h"

namespace Velotra::Common::Config {
class PBLogSettingResponse;
class PBGetQualitySettingResponse;
}  // namespace Velotra::Common::Config

namespace app {

class GameManager : public engine::MonoBehaviour, public IManager {
 public:
  // True once the start-up work has run (also when it failed); false again when destroyed.
  static inline bool initialize = false;

  // One singleton of the quit's release, by class name; `release` is empty for a class whose
  // subsystem has not landed yet (skipped).
  struct ReleaseStep {
    std::string_view name;
    bool (*release)();          // false when the singleton was already released
    void (*resetForTesting)();  // tests: ResetHostForTesting() (startup/host_seams.h)
    bool (*started)();          // a live instance exists (never creates one)
  };
  // The 27 singletons in the order the quit releases them.
  static const std::vector<ReleaseStep>& ReleaseOrder();

  bool isDebug = false;
  float fpsMeasuringDelta = 1;
  float timePassed = 0;
  int m_FrameCount = 0;
  float m_FPS = 0;
  std::shared_ptr<widgets::NotchFit> m_notchFit;  // shared: scripts may read and replace it
  bool isQuit = false;

  GameManager();
  float FPS() const { return m_FPS; }

  // IManager: the first step runs InitStart() and ends.
  engine::Routine StartUp() override;
  void OnRelease() override {}

  // Engine settings: 60 frames per second, kept across scene loads.
  void Init();
  // Requires "Logic/Game", calls "Game.OnInitOK", switches every log level off and fills the
  // SDK's game record; an error is logged as a warning and ends the work; `initialize` is set.
  void InitStart();
  // One frame of the frame-rate measure (the engine's scaled frame time).
  void ChechFPS();
  static void ReleaseAllManagers();
  // The quit before the game manager was added: releases, in the same order, only the singletons
  // that were started (creates none); one line "ReleaseStartedManagers: <name>" each.
  static void ReleaseStartedManagers();

  // The server's log-setting and quality-setting answers.
  void OnLogSettingRespose(int msgId, int ret_code,
                           const Velotra::Common::Config::PBLogSettingResponse& pb);
  void OnQualitySettingRespose(int msgId, int ret_code,
                               const Velotra::Common::Config::PBGetQualitySettingResponse& pb);

  // The debug button ("Debug" at 10, 250, 100 x 20) is shown while isDebug is set; pressing it
  // asks the scripts to show "p_DebugPanel".
  bool ShowsDebugButton() const { return isDebug; }
  void OnDebugButtonPressed();

  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  // Also callable by scripts.
  void OnApplicationQuit() override;
  void OnDestroy() override;
};

}  // namespace app
