#include "engine/keyboard.h"

#include <array>
#include <cstddef>

#include "engine/time.h"

namespace engine {
namespace {

// Frame in which each key last went down; -1: never.
constexpr auto kKeys = static_cast<std::size_t>(KeyCode::Count);

std::array<int, kKeys>& DownFrames() {
  static std::array<int, kKeys> frames = [] {
    std::array<int, kKeys> f{};
    f.fill(-1);
    return f;
  }();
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
