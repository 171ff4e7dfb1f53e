#include "engine/gui.h"

#include <optional>
#include <utility>

#include "engine/application.h"
#include "engine/seam.h"

namespace engine {
namespace {

struct State {
  std::optional<Vector2> queued;   // waiting for the next pass
  std::optional<Vector2> current;  // taken by the running pass, until a control uses it
  float cursorY = 0;
  std::vector<GUI::Control> drawing;
  std::vector<GUI::Control> drawn;
};

State& S() {
  static State s;
  return s;
}

// Tests return this state to the process's start with engine::ResetProcess().
const ProcessReset kProcessReset{"engine.GUI", ResetLayer::StandIns, [] { S() = State{}; }};

}  // namespace

void GUI::Click(Vector2 point) { S().queued = point; }

const std::vector<GUI::Control>& GUI::controls() { return S().drawn; }

void GUI::BeginPass() {
  State& s = S();
  s.current = std::exchange(s.queued, std::nullopt);
  s.drawing.clear();
  s.cursorY = 0;
}

void GUI::BeginComponent() { S().cursorY = 0; }

void GUI::EndPass() {
  State& s = S();
  s.current.reset();
  s.drawn = std::move(s.drawing);
  s.drawing.clear();
}

bool GUILayout::Button(const std::string& text, float height) {
  State& s = S();
  const Rect rect{0, s.cursorY, static_cast<float>(Screen::width()), height};
  s.cursorY += height;
  s.drawing.push_back({"Button " + text + " " + std::to_string(static_cast<int>(height)), rect});
  if (!s.current) return false;
  const Vector2 p = *s.current;
  if (p.x < rect.x || p.x >= rect.x + rect.width || p.y < rect.y || p.y >= rect.y + rect.height)
    return false;
  s.current.reset();
  return true;
}

}  // namespace engine
