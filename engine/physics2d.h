// 2D trigger contacts, as the least of a 2D physics scene the UI needs: a Collider2D marks an
// object that takes part in contacts, and the physics step (here injected by the caller, as
// tests and the UI model have no shapes to overlap) tells the components of one object that
// implement ITrigger2DHandler that another collider entered or left its trigger.
//
// Main thread only. Colliders are components owned by their game objects; the collider handed
// to a handler is borrowed for the call.
#pragma once

#include "engine/component.h"

namespace engine {

class Collider2D : public Behaviour {
 public:
  bool isTrigger = true;
};

class ITrigger2DHandler {
 public:
  virtual ~ITrigger2DHandler() = default;
  virtual void OnTriggerEnter2D(Collider2D* other) = 0;
  virtual void OnTriggerExit2D(Collider2D* other) = 0;
};

struct Physics2D {
  // A contact of `other` with the trigger on `receiver` begins (enter) or ends: every active
  // and enabled handler on `receiver` hears it. Nothing for a missing object or collider, or an
  // inactive one.
  static void SendTrigger(GameObject* receiver, Collider2D* other, bool enter);
};

}  // namespace engine
