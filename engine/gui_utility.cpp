#include "engine/gui_utility.h"

#include <utility>

namespace engine {

namespace {
std::string& Buffer() {
  static std::string buffer;
  return buffer;
}
}  // namespace

std::string GUIUtility::systemCopyBuffer() { return Buffer(); }

void GUIUtility::set_systemCopyBuffer(std::string text) { Buffer() = std::move(text); }

}  // namespace engine
