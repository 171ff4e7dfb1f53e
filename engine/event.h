// Event<Args...>: a list of callbacks the engine calls on an occasion (scene loaded, ...).
//
// Main thread only. Callbacks may add or remove callbacks while the event runs: added ones are
// first called the next time, removed ones are not called any more. An exception escaping a
// callback is logged and the others still run.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
namespace detail {
// Logs an exception that escaped a callback (called from inside a catch block).
void LogCallbackException(std::string_view where);
}  // namespace detail

template <class... Args>
class Event {
 public:
  using Callback = std::function<void(Args...)>;

  // Returns an id for Remove.
  int Add(Callback callback) {
    int id = m_nextId++;
    m_entries.push_back(std::make_shared<Entry>(Entry{id, std::move(callback), false}));
    return id;
  }
  int operator+=(Callback callback) { return Add(std::move(callback)); }
  void Remove(int id) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if ((*it)->id == id) {
        (*it)->removed = true;
        m_entries.erase(it);
        return;
      }
    }
  }
  int count() const { return static_cast<int>(m_entries.size()); }

  void Invoke(Args... args) {
    std::vector<std::shared_ptr<Entry>> snapshot = m_entries;
    for (auto& e : snapshot) {
      if (e->removed) continue;
      try {
        e->callback(args...);
      } catch (...) {
        detail::LogCallbackException("an event callback");
      }
    }
  }

 private:
  struct Entry {
    int id;
    Callback callback;
    bool removed;
  };
  std::vector<std::shared_ptr<Entry>> m_entries;
  int m_nextId = 1;
};

}  // namespace engine
