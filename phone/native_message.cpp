#include "phone/native_message.h"

#include <memory>
#include <utility>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"

namespace phone {
namespace {

struct Later {
  std::function<void()> fn;
  double due = 0;  // realtimeSinceStartup at which it runs
};

// Runs at the posted-task step of each frame until it is due.
void Tick(const std::shared_ptr<Later>& later) {
  engine::Engine* e = engine::Engine::CurrentOrNull();
  if (e == nullptr) return;
  if (engine::Time::realtimeSinceStartup() < later->due) {
    e->Post([later] { Tick(later); });
    return;
  }
  later->fn();
}

void Deliver(const std::string& objectName, const std::string& method, const std::string& text) {
  engine::GameObject* target = engine::GameObject::Find(objectName);
  if (target == nullptr) {
    engine::Debug::LogWarning("Native message " + method + ": no scene object named " + objectName);
    return;
  }
  bool taken = false;
  for (engine::Component* c : target->components()) {
    auto* receiver = dynamic_cast<INativeMessageReceiver*>(c);
    if (receiver != nullptr && c->IsAlive() && receiver->OnNativeMessage(method, text))
      taken = true;
  }
  if (!taken)
    engine::Debug::LogWarning("Native message " + method + ": " + objectName +
                              " has no receiver for it");
}

}  // namespace

bool PostLater(double delaySeconds, std::function<void()> fn) {
  if (delaySeconds < 0) return true;
  engine::Engine* e = engine::Engine::CurrentOrNull();
  if (e == nullptr) return false;
  auto later = std::make_shared<Later>(Later{std::move(fn), 0});
  // The due time is taken in the frame that first sees the task, on the engine's clock.
  return e->Post([later, delaySeconds] {
    later->due = engine::Time::realtimeSinceStartup() + delaySeconds;
    Tick(later);
  });
}

bool NativeMessage::Send(std::string objectName, std::string method, std::string text,
                         double delaySeconds) {
  return PostLater(delaySeconds, [objectName = std::move(objectName), method = std::move(method),
                                  text = std::move(text)] { Deliver(objectName, method, text); });
}

}  // namespace phone
