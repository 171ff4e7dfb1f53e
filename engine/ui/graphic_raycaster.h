// GraphicRaycaster: marks a canvas whose graphics take pointer hits.
//
// Main thread only. Owned by its game object.
#pragma once

#include "engine/component.h"

namespace engine {

class GraphicRaycaster : public Behaviour {};

}  // namespace engine
