// AutoFadeText: a text that takes the colour (alpha included) of an image each frame, so it fades
// with it; ReBack hides an object and rewinds its tween animations to their start.
//
// Main thread only. Owned by its game object; the image is borrowed (set on the layout, may be
// empty: the text then keeps its own colour).
#pragma once

#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class GameObject;
class Image;
class Text;
}  // namespace engine

namespace widgets {

class AutoFadeText : public engine::MonoBehaviour {
 public:
  // Deactivates `go` and rewinds every tween animation on it to its start, delays included.
  void ReBack(engine::GameObject* go);

  void Start() override;
  void Update() override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

  engine::Handle<engine::Image> m_Image;
  engine::Handle<engine::Text> m_text;
};

}  // namespace widgets
