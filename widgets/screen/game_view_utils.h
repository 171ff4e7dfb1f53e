// GameViewUtils: the screen utilities. The game is laid out for a standard display of 1080 x
// 1920 in portrait (1920 x 1080 in landscape); these answer the orientation flag, the standard
// sizes and names, and the camera scale that makes taller or narrower screens show the whole
// standard area. The camera scale is computed on its first read and then kept (also when the
// orientation or the screen changes) until a value at or below 0.0001 is written.
//
// Main thread only, no lock: the statics are written by the first reader of CameraScale and by
// the orientation setter. The plain singleton instance lives for the whole run.
#pragma once

#include <string_view>

#include "foundation/singleton_base.h"

namespace widgets {

class GameViewUtils : public foundation::SingletonBase<GameViewUtils> {
 public:
  static constexpr float S_Landscape_width = 1920;
  static constexpr float S_Landscape_height = 1080;
  static constexpr float S_Portrait_width = 1080;
  static constexpr float S_Portrait_height = 1920;
  static constexpr int S_Landscape_row = 9;
  static constexpr int S_Landscape_column = 12;
  static constexpr int S_Portrait_row = 12;
  static constexpr int S_Portrait_column = 9;
  static constexpr std::string_view S_Portrait_DefaultName = "default_portrait";
  static constexpr std::string_view S_Landscape_DefaultName = "default_landscape";
  // The portrait aspect limit 1125 : 2436.
  static constexpr float S_Portrait_MaxWidth = 1125;
  static constexpr float S_Portrait_MaxHeight = 2436;
  // Fixed names of the board's side objects.
  static constexpr std::string_view cell_side_root = "Edge";
  static constexpr std::string_view redcarpet_root = "Redcarpet_Side";
  static constexpr std::string_view foamset_root = "Foam_Side";
  static constexpr std::string_view jelly_root = "Jelly_Side";

  static bool Portrait() { return m_portrait; }
  static void set_Portrait(bool portrait) { m_portrait = portrait; }

  // The camera scale: 1 for the standard aspect (within 0.0001), standard / device ratio for a
  // narrower or taller screen, 1 for a wider one.
  static float CameraScale();
  // Stores a scale; one at or below 0.0001 makes the next read compute it again.
  static void set_CameraScale(float scale) { m_scale = scale; }

  static float GameDisplayWidth() { return m_portrait ? S_Portrait_width : S_Landscape_width; }
  static float GameDisplayHeight() { return m_portrait ? S_Portrait_height : S_Landscape_height; }
  static float StandardRatio() { return GameDisplayWidth() / GameDisplayHeight(); }
  // Screen width / screen height in pixels.
  static float DeviceRatio();
  static float MaxRatio() { return S_Portrait_MaxWidth / S_Portrait_MaxHeight; }
  static std::string_view DefaultName() {
    return m_portrait ? S_Portrait_DefaultName : S_Landscape_DefaultName;
  }
  // The landscape standard, whatever the orientation.
  static float EditorDisplayWidth() { return S_Landscape_width; }
  static float EditorDisplayHeigth() { return S_Landscape_height; }
  static int DisplayRow() { return m_portrait ? S_Portrait_row : S_Landscape_row; }
  static int DisplayColumn() { return m_portrait ? S_Portrait_column : S_Landscape_column; }
  static std::string_view GameSceneName() {
    return m_portrait ? std::string_view("Portrait_Game") : std::string_view("Landscape_Game");
  }
  static bool IsNeedAdjust() { return MaxRatio() < DeviceRatio(); }
  // Screen height / 1080 (the landscape standard's height).
  static float GetScale();
  // Screen height / GameDisplayHeight, computed once and then kept.
  static float GetHightScale();

  // True when the remembered display (two zeros) equals the screen's width and height.
  bool GetDeffDisplaySet() const;

  // Tests only: the statics back to their initial values.
  static void ResetForTesting();

 private:
  friend class foundation::SingletonBase<GameViewUtils>;
  GameViewUtils() = default;

  static inline bool m_portrait = true;
  static inline float m_scale = 0;
  static inline bool m_has = false;
  static inline float m_H_Scal = 0;

  int m_old[2] = {0, 0};
};

}  // namespace widgets
