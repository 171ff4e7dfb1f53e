#include "widgets/sprite_graphic.h"

#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"

namespace widgets {

std::vector<std::string> SpriteGraphic::QuadNames() const {
  auto* text = GetComponentInParent<engine::Text>(true);
  std::vector<std::string> names;
  if (!text) return names;
  static constexpr std::string_view kQuad = "<quad name=";
  const std::string& s = text->text;
  for (std::size_t at = s.find(kQuad); at != std::string::npos; at = s.find(kQuad, at)) {
    at += kQuad.size();
    std::size_t end = s.find_first_of(" />", at);
    names.push_back(s.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return names;
}

}  // namespace widgets
