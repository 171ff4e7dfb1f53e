// RoutineHelper: a component that hosts the resumable routines of plain objects (they start
// them with StartCoroutine on it). Main thread only; the engine owns the created object, which is
// kept across scene loads.
#pragma once

#include <string>

#include "engine/component.h"

namespace app {

class RoutineHelper : public engine::MonoBehaviour {
 public:
  // A new scene object named `name`, kept across scene loads, with a RoutineHelper (borrowed).
  static RoutineHelper* Create(std::string name);
};

}  // namespace app
