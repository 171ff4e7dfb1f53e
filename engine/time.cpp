#include "engine/time.h"

#include <string>

#include "engine/engine.h"
#include "engine/log.h"

namespace engine {

int Time::frameCount() { return Engine::Current().m_frameCount; }

double Time::time() {
  const Engine& e = Engine::Current();
  return e.m_inFixedStep ? e.m_fixedTime : e.m_time;
}

double Time::deltaTime() {
  const Engine& e = Engine::Current();
  return e.m_inFixedStep ? e.m_fixedDeltaTime : e.m_deltaTime;
}

double Time::unscaledTime() { return Engine::Current().m_unscaledTime; }
double Time::unscaledDeltaTime() { return Engine::Current().m_unscaledDeltaTime; }
double Time::realtimeSinceStartup() { return Engine::Current().m_realtime; }
double Time::timeScale() { return Engine::Current().m_timeScale; }

void Time::set_timeScale(double scale) {
  if (!(scale >= 0)) {
    Debug::LogError("Time::set_timeScale: " + std::to_string(scale) + " is out of range");
    return;
  }
  Engine::Current().m_timeScale = scale;
}

double Time::fixedDeltaTime() { return Engine::Current().m_fixedDeltaTime; }

void Time::set_fixedDeltaTime(double seconds) {
  if (!(seconds > 0)) {
    Debug::LogError("Time::set_fixedDeltaTime: " + std::to_string(seconds) + " is out of range");
    return;
  }
  Engine::Current().m_fixedDeltaTime = seconds;
}

double Time::fixedTime() { return Engine::Current().m_fixedTime; }
double Time::maximumDeltaTime() { return Engine::Current().m_maximumDeltaTime; }

void Time::set_maximumDeltaTime(double seconds) {
  if (!(seconds > 0)) {
    Debug::LogError("Time::set_maximumDeltaTime: " + std::to_string(seconds) + " is out of range");
    return;
  }
  Engine::Current().m_maximumDeltaTime = seconds;
}

}  // namespace engine
