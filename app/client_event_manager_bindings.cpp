#include "app/client_event_manager_bindings.h"

#include <any>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client_event_bindings.h"
#include "app/client_event_manager.h"
#include "bridge/binder.h"
#include "bridge/delegate.h"
#include "bridge/lua_ref.h"

namespace app {
namespace {

using ScriptHandler = bridge::Delegate<void(std::shared_ptr<ClientEvent>)>;

std::string Address(const char* kind, const void* p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s: %p", kind, p);
  return buf;
}

// The bus's handler for a script's function and self: equal for the same function and self.
EventDelegate ToEventDelegate(const ScriptHandler& handler) {
  if (!handler || !handler.function().IsValid()) return EventDelegate();
  const void* fn = handler.function().Identity();
  const void* self = handler.self().Identity();
  return EventDelegate::FromCallable(
      self, fn,
      // A raised error surfaces as an exception, so the bus logs it as it logs a host handler's.
      [handler](ClientEvent& e) {
        if (handler.self().IsValid())
          handler.function().CallOrThrow(handler.self(), e.shared_from_this());
        else
          handler.function().CallOrThrow(e.shared_from_this());
      },
      self ? Address("table", self) : std::string(), Address("function", fn));
}

void RegisterHandler(int eventId, ScriptHandler handler) {
  ClientEventHelper::RegisterEvent(eventId, ToEventDelegate(handler));
}

void UnRegisterHandler(int eventId, ScriptHandler handler) {
  ClientEventHelper::UnRegisterEvent(eventId, ToEventDelegate(handler));
}

// PushEvent(eventId, ...): every value after the id travels with the event.
void PushValues(int eventId, bridge::LuaVarArgs rest) {
  std::vector<std::any> args;
  args.reserve(static_cast<std::size_t>(rest.count));
  for (int i = 0; i < rest.count; ++i) args.push_back(ReadEventArgument(rest.L, rest.first + i));
  ClientEventHelper::PushEvent(eventId, std::move(args));
}

}  // namespace

void RegisterClientEventManager(bridge::Binder& binder) {
  binder.RegisterDelegate<void(std::shared_ptr<ClientEvent>)>("ClientEventManager_EventDelegate");
  binder.BeginStaticLib("ClientEventHelper")
      .Function("RegisterEvent", &RegisterHandler)
      .Function("UnRegisterEvent", &UnRegisterHandler)
      .Function("PushEvent", &PushValues)
      .EndStaticLib();
}

// The same host type as ClientEventManager_EventDelegate above, so handlers made under either
// name are equal.
void RegisterClientEventManagerEventDelegate(bridge::Binder& binder) {
  binder.RegisterDelegate<void(std::shared_ptr<ClientEvent>)>("EventDelegate");
}

}  // namespace app
