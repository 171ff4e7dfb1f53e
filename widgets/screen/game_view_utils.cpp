#include "widgets/screen/game_view_utils.h"

#include <cmath>

#include "engine/application.h"

namespace widgets {

namespace {
constexpr float kEpsilon = 0.0001f;
}

float GameViewUtils::DeviceRatio() {
  const int h = engine::Screen::height();
  return h > 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(h) : 0.0f;
}

float GameViewUtils::CameraScale() {
  if (m_scale > kEpsilon) return m_scale;
  const float device = DeviceRatio();
  const float standard = StandardRatio();
  if (std::fabs(device - standard) <= kEpsilon || device <= 0) {
    m_scale = 1;
  } else if (device < standard) {
    m_scale = standard / device;
  } else {
    m_scale = std::fmin(device / standard, 1.0f);
  }
  return m_scale;
}

// By the landscape standard's shorter side, which is its height.
float GameViewUtils::GetScale() {
  return static_cast<float>(engine::Screen::height()) / S_Landscape_height;
}

float GameViewUtils::GetHightScale() {
  if (!m_has) {
    m_H_Scal = static_cast<float>(engine::Screen::height()) / GameDisplayHeight();
    m_has = true;
  }
  return m_H_Scal;
}

bool GameViewUtils::GetDeffDisplaySet() const {
  return m_old[0] == engine::Screen::width() && m_old[1] == engine::Screen::height();
}

void GameViewUtils::ResetForTesting() {
  m_portrait = true;
  m_scale = 0;
  m_has = false;
  m_H_Scal = 0;
}

}  // namespace widgets
