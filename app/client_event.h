// ClientEvent: the pooled record of one client event: its id, its arguments (dynamically typed
// values: booleans, 32-bit signed and unsigned integers, floats, texts, shared object references
// such as decoded messages; an empty value is an absent argument) and, while it is queued, its
// remaining delay.
//
// Main thread only. The event bus (app/client_event_manager.h) owns the records: a handler borrows
// one for the duration of its call; afterwards the record is reset and reused, so neither it nor
// its arguments may be kept.
#pragma once

#include <any>
#include <memory>
#include <vector>

namespace app {

class ClientEvent : public std::enable_shared_from_this<ClientEvent> {
 public:
  ClientEvent() = default;
  ClientEvent(const ClientEvent&) = delete;
  ClientEvent& operator=(const ClientEvent&) = delete;

  // -1 while the record is free.
  int eventId() const { return m_EventId; }
  // The arguments as stored (empty when the event was pushed without any).
  const std::vector<std::any>& GetParams() const { return m_Params; }
  int GetLength() const { return static_cast<int>(m_Params.size()); }
  // Remaining delay of a queued event in seconds; 0 for an immediate one.
  float timeLock() const { return m_TimeLock; }

  // Argument `index` when it is present and holds exactly a T; otherwise T's default (false, 0,
  // null).
  template <class T>
  T GetParameter(int index) const {
    const T* p = Find<T>(index);
    return p ? *p : T{};
  }
  // The same look-up: true and `value` set when found, else false and `value` = T's default.
  template <class T>
  bool GetParameter(int index, T& value) const {
    const T* p = Find<T>(index);
    value = p ? *p : T{};
    return p != nullptr;
  }

  // Back to the free state: no arguments, id -1, delay 0.
  void Reset() {
    m_Params.clear();
    m_EventId = -1;
    m_TimeLock = 0;
  }

 private:
  friend class ClientEventManager;

  template <class T>
  const T* Find(int index) const {
    if (index < 0 || index >= GetLength()) return nullptr;
    return std::any_cast<T>(&m_Params[static_cast<std::size_t>(index)]);
  }

  std::vector<std::any> m_Params;
  int m_EventId = -1;
  float m_TimeLock = 0;
  bool m_InCache = false;
};

}  // namespace app
