#include "widgets/game_view_utils.h"

namespace widgets {

float GameViewUtils::CameraScale() {
  static const float scale = 1.0f;
  return scale;
}

}  // namespace widgets
