#include "app/clip_bord_util.h"

#include <utility>

#include "engine/gui_utility.h"

namespace app {

std::string ClipBordUtil::ClipBoard() { return engine::GUIUtility::systemCopyBuffer(); }

void ClipBordUtil::set_ClipBoard(std::string text) {
  engine::GUIUtility::set_systemCopyBuffer(std::move(text));
}

}  // namespace app
