#include "engine/gui_utility.h"

#include <utility>

#include "engine/seam.h"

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

namespace engine {
namespace {

// Tests return the buffer to the process's start (empty) with engine::ResetProcess().
const ProcessReset kProcessReset{"engine.GUIUtility copy buffer", ResetLayer::StandIns,
                                 [] { Buffer().clear(); }};

}  // namespace
}  // namespace engine
