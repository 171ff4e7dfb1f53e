#include "widgets/numbers/auto_fade_text.h"

#include "engine/game_object.h"
#include "engine/ui/tween_animation.h"
#include "engine/ui/ui_components.h"

namespace widgets {

void AutoFadeText::ReBack(engine::GameObject* go) {
  if (!go) return;
  go->SetActive(false);
  for (engine::TweenAnimation* anim : go->GetComponents<engine::TweenAnimation>()) anim->Rewind();
}

void AutoFadeText::Start() { m_text = GetComponent<engine::Text>(); }

void AutoFadeText::Update() {
  engine::Text* text = m_text.get();
  if (!text) return;
  if (engine::Image* image = m_Image.get()) text->color = image->color;
}

void AutoFadeText::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  m_Image = map.Map(static_cast<const AutoFadeText&>(source).m_Image);
}

}  // namespace widgets
