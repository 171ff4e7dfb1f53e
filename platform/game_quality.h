// GameQuality: the device-quality tiers, in the least form the game manager needs until the
// platform services are built: the server's quality setting is not applied yet.
//
// Main thread only; no state.
#pragma once

namespace Velotra::Common::Config {
class PBGetQualitySettingResponse;
}  // namespace Velotra::Common::Config

namespace platform {

struct GameQuality {
  // The particle-effect level of the current quality row; 1 while no quality row is chosen (the
  // server's quality setting does not choose one yet).
  static inline int ParticleLevel = 1;
  static void SetCurrentQualityByServer(
      const Velotra::Common::Config::PBGetQualitySettingResponse& pb) {}
  // Whether the current quality setting allows screen effects: false while none is chosen
  // (none is, until the server's setting is applied).
  static bool ScreenEffect() { return false; }
};

}  // namespace platform
