// The client event bus: in-process notices between host components and scripts. An event is an
// integer id (app/game_event_id.h) plus an array of arguments (app/client_event.h). Handlers
// register per id and run in registration order; a push runs them at once or queues the event
// with a delay that the per-frame UpdateManager counts down. Records are pooled. A handler that
// throws is logged (engine module, exception level) and the remaining handlers still run.
//
// Main thread only; no locks. Handlers may register, remove and push (also for the id being
// delivered) while an event is delivered: removed handlers are not called later in that
// delivery, added ones first run in the next. The bus is a component singleton that owns its
// records and handler lists; ClientEventHelper is the static facade for host code and scripts.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "app/client_event.h"
#include "engine/object.h"
#include "foundation/component_singleton.h"
#include "foundation/protected_list.h"
#include "foundation/type_name.h"

namespace app {

namespace detail {

// "OnEvent" for &ns::Class::OnEvent.
template <auto M>
constexpr std::string_view MethodName() {
  std::string_view raw = __PRETTY_FUNCTION__;
  const auto start = raw.find("M = ");
  if (start == std::string_view::npos) return raw;
  raw.remove_prefix(start + 4);
  raw = raw.substr(0, raw.find_first_of(";]"));
  const auto colon = raw.rfind("::");
  return colon == std::string_view::npos ? raw : raw.substr(colon + 2);
}

template <auto M>
struct MethodTag {
  static inline const char id = 0;
};

}  // namespace detail

class ClientEventManager : public foundation::ComponentSingleton<ClientEventManager> {
 public:
  // A handler: an owner (none for a free function) and a function. Two handlers are equal when
  // owner and function are the same, so a fresh handler made the same way unregisters one.
  // Copies are cheap for free functions and methods; a handler made from a callable shares it.
  class EventDelegate {
   public:
    using FreeFunction = void (*)(ClientEvent&);

    EventDelegate() = default;
    // A free function.
    EventDelegate(FreeFunction fn, std::string_view name = "function")
        : m_Free(fn), m_Name(name) {}

    // The method `M` (void (C::*)(ClientEvent&)) of `owner`.
    template <auto M, class C>
    static EventDelegate Bind(C* owner) {
      EventDelegate d;
      d.m_Owner = owner;
      d.m_Function = &detail::MethodTag<M>::id;
      d.m_Invoke = [](const EventDelegate& self, ClientEvent& e) {
        (static_cast<C*>(const_cast<void*>(self.m_Owner))->*M)(e);
      };
      d.m_OwnerText = [](const void* o) -> std::string {
        const C* c = static_cast<const C*>(o);
        if constexpr (std::is_base_of_v<engine::Object, C>) {
          return c->name() + " (" + std::string(foundation::ShortTypeName<C>()) + ")";
        } else {
          return std::string(foundation::ShortTypeName<C>());
        }
      };
      d.m_Name = detail::MethodName<M>();
      return d;
    }

    // Any callable, with its identity given by the caller (the script registry uses the Lua
    // function and self); `ownerText` and `functionName` name it in log lines.
    static EventDelegate FromCallable(const void* ownerId, const void* functionId,
                                      std::function<void(ClientEvent&)> call,
                                      std::string ownerText, std::string functionName);

    explicit operator bool() const {
      return m_Free != nullptr || m_Invoke != nullptr || (m_Extra && m_Extra->call);
    }
    void operator()(ClientEvent& e) const {
      if (m_Free)
        m_Free(e);
      else if (m_Invoke)
        m_Invoke(*this, e);
      else if (m_Extra && m_Extra->call)
        m_Extra->call(e);
    }
    // Text of the owner ("" for a free function) and the function's name ("NULL" for none).
    std::string OwnerText() const;
    std::string FunctionName() const;

    friend bool operator==(const EventDelegate& a, const EventDelegate& b) {
      return a.m_Owner == b.m_Owner && a.m_Function == b.m_Function && a.m_Free == b.m_Free;
    }

   private:
    struct Extra {
      std::function<void(ClientEvent&)> call;
      std::string ownerText;
      std::string functionName;
    };
    FreeFunction m_Free = nullptr;
    const void* m_Owner = nullptr;
    const void* m_Function = nullptr;
    void (*m_Invoke)(const EventDelegate&, ClientEvent&) = nullptr;
    std::string (*m_OwnerText)(const void*) = nullptr;
    std::string_view m_Name;
    std::shared_ptr<const Extra> m_Extra;
  };

  // Enables the warning of the optional-id push.
  static inline bool OutLog = true;

  static ClientEventManager* instance() { return Instance(); }

  // Appends the handler to the id's list unless an equal one is there (or will be, once the
  // delivery running now ends); an empty handler is ignored.
  void RegisterEvent(int eventId, const EventDelegate& fun);
  // Removes the equal handler if present (also one added during the delivery running now);
  // `check` changes nothing.
  void UnRegisterEvent(int eventId, const EventDelegate& fun, bool check = false);
  // Takes a pooled record; immediate: delivers it before returning, else queues it with its
  // delay.
  void PushEvent(int eventId, bool isImmediately, float timeLock, std::vector<std::any> arms = {});
  void PushImmediateEvent(int eventId, std::vector<std::any> arms = {});
  // For ids held in settings: nothing is pushed when the id has no value (with a warning while
  // OutLog is set).
  void PushImmediateEvent(std::optional<int> eventId, std::vector<std::any> arms = {});
  // The per-frame run of the queue, with the frame time.
  void UpdateManager(float deltaTime);

  // Internal steps.
  void ActionEvent(const std::shared_ptr<ClientEvent>& eve);
  std::shared_ptr<ClientEvent> GetEventFromCache();
  void AddEvent2Cache(const std::shared_ptr<ClientEvent>& eve);
  foundation::ProtectedList<EventDelegate>& GetFunList(int eventId);

  // Diagnostics: free records, queued events, handlers of an id.
  int CacheCount() const { return static_cast<int>(m_EventCache.size()); }
  int ProcessCount() const { return static_cast<int>(m_ProcessEvents.size()); }
  int HandlerCount(int eventId) const;

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  std::vector<std::shared_ptr<ClientEvent>> m_EventCache;
  std::vector<std::shared_ptr<ClientEvent>> m_ProcessEvents;
  std::unordered_map<int, std::unique_ptr<foundation::ProtectedList<EventDelegate>>> m_FunMap;
};

using EventDelegate = ClientEventManager::EventDelegate;

// The static facade of the bus for host code and scripts. After the bus has been released (at
// quit) its calls do nothing.
class ClientEventHelper {
 public:
  static void RegisterEvent(int eventId, const EventDelegate& handler);
  static void UnRegisterEvent(int eventId, const EventDelegate& handler);
  // Always an immediate push.
  static void PushEvent(int eventId, std::vector<std::any> arms = {});
};

}  // namespace app
