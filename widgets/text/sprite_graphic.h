// SpriteGraphic: the renderer of inline sprites of a text: it draws the quad elements
// ("<quad name=... />") of the text on its object or its parent. Here it keeps the names of the
// sprites it would draw, read from the text each time the text rebuilds its vertices.
//
// Main thread only. Owned by its game object.
#pragma once

#include <string>
#include <vector>

#include "engine/component.h"
#include "ui/widget_components.h"

namespace widgets {

class SpriteGraphic : public engine::Behaviour, public ui::ISpriteGraphic {
 public:
  // The sprite names of the quads of the text, in order.
  std::vector<std::string> QuadNames() const;
};

}  // namespace widgets
