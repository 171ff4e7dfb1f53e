#include "app/client_event_manager.h"

#include <exception>
#include <string>
#include <utility>

#include "bridge/lua_stack.h"
#include "engine/log.h"
#include "foundation/flog.h"

namespace app {

// ---- EventDelegate ----

ClientEventManager::EventDelegate ClientEventManager::EventDelegate::FromCallable(
    const void* ownerId, const void* functionId, std::function<void(ClientEvent&)> call,
    std::string ownerText, std::string functionName) {
  EventDelegate d;
  d.m_Owner = ownerId;
  d.m_Function = functionId;
  if (call) {
    d.m_Extra = std::make_shared<const Extra>(
        Extra{std::move(call), std::move(ownerText), std::move(functionName)});
  }
  return d;
}

std::string ClientEventManager::EventDelegate::OwnerText() const {
  if (m_Extra) return m_Extra->ownerText;
  if (m_OwnerText && m_Owner) return m_OwnerText(m_Owner);
  return {};
}

std::string ClientEventManager::EventDelegate::FunctionName() const {
  if (m_Extra && !m_Extra->functionName.empty()) return m_Extra->functionName;
  if ((m_Free || m_Invoke) && !m_Name.empty()) return std::string(m_Name);
  return "NULL";
}

// ---- the bus ----

foundation::ProtectedList<EventDelegate>& ClientEventManager::GetFunList(int eventId) {
  auto& slot = m_FunMap[eventId];
  if (!slot) slot = std::make_unique<foundation::ProtectedList<EventDelegate>>();
  return *slot;
}

int ClientEventManager::HandlerCount(int eventId) const {
  auto it = m_FunMap.find(eventId);
  return it == m_FunMap.end() ? 0 : it->second->Count();
}

void ClientEventManager::RegisterEvent(int eventId, const EventDelegate& fun) {
  if (!fun) return;
  auto& list = GetFunList(eventId);
  if (!list.WillContain(fun)) list.Add(fun);
}

void ClientEventManager::UnRegisterEvent(int eventId, const EventDelegate& fun, bool /*check*/) {
  if (!fun) return;
  auto& list = GetFunList(eventId);
  if (list.WillContain(fun)) list.Remove(fun);
}

std::shared_ptr<ClientEvent> ClientEventManager::GetEventFromCache() {
  if (m_EventCache.empty()) return std::make_shared<ClientEvent>();
  std::shared_ptr<ClientEvent> eve = std::move(m_EventCache.back());
  m_EventCache.pop_back();
  eve->m_InCache = false;
  return eve;
}

void ClientEventManager::AddEvent2Cache(const std::shared_ptr<ClientEvent>& eve) {
  if (!eve) return;
  eve->Reset();
  if (eve->m_InCache) return;
  eve->m_InCache = true;
  m_EventCache.push_back(eve);
}

void ClientEventManager::ActionEvent(const std::shared_ptr<ClientEvent>& eve) {
  auto& list = GetFunList(eve->m_EventId);
  if (list.Count() > 0) {
    ClientEvent& record = *eve;
    list.Traverse([&record](const EventDelegate& handler) {
      try {
        handler(record);
      } catch (const bridge::LuaException& ex) {
        // A script handler's error: its message with the script's stack trace.
        foundation::FLog::LogException(
            foundation::LogManager::LogMode_Type_Engine, "{0} --- {1} --- {2} --- {3}",
            record.m_EventId, handler.OwnerText(), handler.FunctionName(),
            ex.stackTrace().empty() ? std::string(ex.what())
                                    : ex.what() + ("\n" + ex.stackTrace()));
      } catch (const std::exception& ex) {
        foundation::FLog::LogException(foundation::LogManager::LogMode_Type_Engine,
                                       "{0} --- {1} --- {2} --- {3}", record.m_EventId,
                                       handler.OwnerText(), handler.FunctionName(), ex.what());
      } catch (...) {
        foundation::FLog::LogException(
            foundation::LogManager::LogMode_Type_Engine, "{0} --- {1} --- {2} --- {3}",
            record.m_EventId, handler.OwnerText(), handler.FunctionName(), "unknown exception");
      }
    });
  }
  AddEvent2Cache(eve);
}

void ClientEventManager::PushEvent(int eventId, bool isImmediately, float timeLock,
                                   std::vector<std::any> arms) {
  std::shared_ptr<ClientEvent> eve = GetEventFromCache();
  eve->m_EventId = eventId;
  eve->m_Params = std::move(arms);
  eve->m_TimeLock = timeLock;
  if (isImmediately)
    ActionEvent(eve);
  else
    m_ProcessEvents.push_back(std::move(eve));
}

void ClientEventManager::PushImmediateEvent(int eventId, std::vector<std::any> arms) {
  PushEvent(eventId, true, 0, std::move(arms));
}

void ClientEventManager::PushImmediateEvent(std::optional<int> eventId,
                                            std::vector<std::any> arms) {
  if (!eventId) {
    if (OutLog)
      engine::Debug::LogWarning("ClientEventManager.PushImmediateEvent eventId has no value ");
    return;
  }
  PushEvent(*eventId, true, 0, std::move(arms));
}

void ClientEventManager::UpdateManager(float deltaTime) {
  if (m_ProcessEvents.empty()) return;
  std::size_t i = 0;
  while (i < m_ProcessEvents.size()) {
    std::shared_ptr<ClientEvent> eve = m_ProcessEvents[i];
    if (!eve) {
      m_ProcessEvents.erase(m_ProcessEvents.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    eve->m_TimeLock -= deltaTime;
    if (eve->m_TimeLock > 0) {
      ++i;
      continue;
    }
    ActionEvent(eve);
    // Handlers only append to the queue, so the entry is still at its position; look for it
    // anyway in case a handler ran the queue itself.
    if (i < m_ProcessEvents.size() && m_ProcessEvents[i] == eve) {
      m_ProcessEvents.erase(m_ProcessEvents.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      for (std::size_t k = 0; k < m_ProcessEvents.size(); ++k) {
        if (m_ProcessEvents[k] == eve) {
          m_ProcessEvents.erase(m_ProcessEvents.begin() + static_cast<std::ptrdiff_t>(k));
          if (k < i) --i;
          break;
        }
      }
    }
  }
}

// ---- the static facade ----

void ClientEventHelper::RegisterEvent(int eventId, const EventDelegate& handler) {
  if (ClientEventManager::IsReleased()) return;
  if (auto* bus = ClientEventManager::Instance()) bus->RegisterEvent(eventId, handler);
}

void ClientEventHelper::UnRegisterEvent(int eventId, const EventDelegate& handler) {
  if (ClientEventManager::IsReleased()) return;
  if (auto* bus = ClientEventManager::Instance()) bus->UnRegisterEvent(eventId, handler, false);
}

void ClientEventHelper::PushEvent(int eventId, std::vector<std::any> arms) {
  if (ClientEventManager::IsReleased()) return;
  if (auto* bus = ClientEventManager::Instance()) bus->PushImmediateEvent(eventId, std::move(arms));
}

}  // namespace app
