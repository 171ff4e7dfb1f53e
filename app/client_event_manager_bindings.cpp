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
      self, fn, [handler](ClientEvent& e) { handler(e.shared_from_this()); },
      self ? Address("table", self) : std::string(), Address("function", fn));
}

void RegisterHandler(int eventId, ScriptHandler handler) {
  ClientEventHelper::RegisterEvent(eventId, ToEventDelegate(handler));
}

void UnRegisterHandler(int eventId, ScriptHandler handler) {
  ClientEventHelper::UnRegisterEvent(eventId, ToEventDelegate(handler));
}

// PushEvent(eventId, ...): the values after the id (up to six) travel with the event.
std::any ToArgument(const bridge::LuaRef& ref) {
  lua_State* L = ref.GetLuaState();
  if (!L || !ref.IsValid()) return {};
  ref.Push(L);
  std::any value = ReadEventArgument(L, -1);
  lua_pop(L, 1);
  return value;
}

template <class... R>
void PushValues(int eventId, const R&... refs) {
  std::vector<std::any> args;
  args.reserve(sizeof...(R));
  (args.push_back(ToArgument(refs)), ...);
  ClientEventHelper::PushEvent(eventId, std::move(args));
}

using Ref = const bridge::LuaRef&;

}  // namespace

void RegisterClientEventManager(bridge::Binder& binder) {
  binder.RegisterDelegate<void(std::shared_ptr<ClientEvent>)>("ClientEventManager_EventDelegate");
  binder.BeginStaticLib("ClientEventHelper")
      .Function("RegisterEvent", &RegisterHandler)
      .Function("UnRegisterEvent", &UnRegisterHandler)
      .Function(
          "PushEvent", [](int id) { PushValues(id); }, [](int id, Ref a) { PushValues(id, a); },
          [](int id, Ref a, Ref b) { PushValues(id, a, b); },
          [](int id, Ref a, Ref b, Ref c) { PushValues(id, a, b, c); },
          [](int id, Ref a, Ref b, Ref c, Ref d) { PushValues(id, a, b, c, d); },
          [](int id, Ref a, Ref b, Ref c, Ref d, Ref e) { PushValues(id, a, b, c, d, e); },
          [](int id, Ref a, Ref b, Ref c, Ref d, Ref e, Ref f) {
            PushValues(id, a, b, c, d, e, f);
          })
      .EndStaticLib();
}

// The same host type as ClientEventManager_EventDelegate above, so handlers made under either
// name are equal.
void RegisterClientEventManagerEventDelegate(bridge::Binder& binder) {
  using Sig = void(std::shared_ptr<ClientEvent>);
  binder.Function(
      "EventDelegate", [](bridge::LuaFunction fn, std::optional<bridge::LuaTable> self) {
        return bridge::detail::DelegateFactory<Sig>::Make(std::move(fn), std::move(self));
      });
}

}  // namespace app
