#include "engine/physics2d.h"

#include <vector>

#include "engine/component_registry.h"
#include "engine/game_object.h"

namespace engine {

void Physics2D::SendTrigger(GameObject* receiver, Collider2D* other, bool enter) {
  if (!receiver || !receiver->activeInHierarchy() || !other || !other->isActiveAndEnabled()) return;
  for (Component* c : receiver->GetComponents<Component>()) {
    auto* handler = dynamic_cast<ITrigger2DHandler*>(c);
    auto* behaviour = dynamic_cast<Behaviour*>(c);
    if (!handler || (behaviour && !behaviour->isActiveAndEnabled()) || !c->IsAlive()) continue;
    if (enter)
      handler->OnTriggerEnter2D(other);
    else
      handler->OnTriggerExit2D(other);
  }
}

namespace {
[[maybe_unused]] const bool m_registered =
    (ComponentRegistry::Register<Collider2D>("Collider2D"), true);
}  // namespace

}  // namespace engine
