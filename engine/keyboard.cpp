#include "engine/keyboard.h"

#include <array>

#include "engine/time.h"

namespace engine {
namespace {

// Frame in which each key last went down; -1: never.
std::array<int, 3>& DownFrames() {
  static std::array<int, 3> frames{-1, -1, -1};
  return frames;
}

}  // namespace

bool Keyboard::GetKeyDown(KeyCode key) {
  return DownFrames()[static_cast<int>(key)] == Time::frameCount();
}

void Keyboard::PressForTesting(KeyCode key) {
  DownFrames()[static_cast<int>(key)] = Time::frameCount() + 1;
}

}  // namespace engine
