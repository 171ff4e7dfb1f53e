// The manager registry: one persistent root scene object ("GameManager") and a table of named
// managers, each added with its component created on the root object and its start-up routine run
// to its end before the caller moves on. Main thread only.
//
// Ownership: the registry owns its entries (wrappers are shared with the caller that made them);
// the managers' components are engine objects on the root object, destroyed through the engine.
// Look-ups return borrowed pointers that stay valid while the entry and its component live.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/routine.h"

namespace app {

// A manager of the registry: a start-up routine that the registry waits for, and a release step.
class IManager {
 public:
  virtual ~IManager() = default;
  virtual engine::Routine StartUp() = 0;
  virtual void OnRelease() = 0;
};

using DoStartUp = std::function<engine::Routine()>;
using DoStartUpSync = std::function<void()>;
using DoRelease = std::function<void()>;

// Lets a component that is not itself an IManager (most managers are component singletons) take
// part, with optional start-up and release callbacks from the caller.
class ManagerWrapperBase : public IManager {
 public:
  void OnRelease() override;
  engine::Component* AttachedComponent() const { return m_attachedComponent.get(); }

 protected:
  explicit ManagerWrapperBase(DoRelease release) : m_doRelease(std::move(release)) {}

 private:
  friend class Facade;
  DoRelease m_doRelease;
  engine::Handle<engine::Component> m_attachedComponent;
};

class ManagerWrapper : public ManagerWrapperBase {
 public:
  ManagerWrapper() : ManagerWrapperBase(nullptr) {}
  ManagerWrapper(DoStartUp startup, DoRelease release)
      : ManagerWrapperBase(std::move(release)), m_doStartUp(std::move(startup)) {}
  engine::Routine StartUp() override;

 private:
  DoStartUp m_doStartUp;
};

class SyncManagerWrapper : public ManagerWrapperBase {
 public:
  SyncManagerWrapper() : ManagerWrapperBase(nullptr) {}
  SyncManagerWrapper(DoStartUpSync startUpSync, DoRelease release)
      : ManagerWrapperBase(std::move(release)), m_doStartUpSync(std::move(startUpSync)) {}
  void StartUpSync();
  // Always fails: a synchronous wrapper has no asynchronous start-up (std::logic_error).
  engine::Routine StartUp() override;

 private:
  DoStartUpSync m_doStartUpSync;
};

class Facade {
 public:
  static constexpr std::string_view RootObjectName = "GameManager";

  Facade();
  virtual ~Facade();
  Facade(const Facade&) = delete;
  Facade& operator=(const Facade&) = delete;

  // Registers obj under typeName and runs its start-up to its end. A component manager stays
  // owned by the engine (the registry holds it by a checked handle); other managers are shared.
  engine::Routine AddManager(std::string typeName, std::shared_ptr<IManager> obj);
  engine::Routine AddManager(std::string typeName, IManager* componentManager);

  // Creates component T (which implements IManager) on the root object, registers it and runs
  // its start-up to its end.
  template <class T>
  engine::Routine AddManager(std::string typeName);
  // Creates component T on the root object, attaches it to the wrapper, registers the wrapper and
  // runs the wrapper's start-up to its end.
  template <class T>
  engine::Routine AddManager(std::string typeName, std::shared_ptr<ManagerWrapper> wrapper);
  // The same without waiting: the wrapper's synchronous start-up runs within the call.
  template <class T>
  void AddManagerSync(std::string typeName, std::shared_ptr<SyncManagerWrapper> wrapper);

  IManager* GetManager(std::string_view typeName) const;
  // The registered component, or the component attached to a registered wrapper, as T; null when
  // absent or not a T. Throws std::logic_error for an entry that is neither.
  template <class T>
  T* GetManager(std::string_view typeName) const {
    return dynamic_cast<T*>(GetManagerComponent(typeName));
  }

  // Releases every registered manager in the order they were added, then empties the table.
  void Release();
  bool RemoveMananger(std::string_view name, bool destroy);

  // Releases what is registered, then runs SetUpManager() to its end.
  engine::Routine StartUp();
  std::size_t ManagerCount() const { return m_managers.size(); }

 protected:
  virtual engine::Routine SetUpManager();
  engine::GameObject* RootObject() const { return m_rootObject.get(); }

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<IManager> manager;            // null for a component manager
    engine::Handle<engine::Component> component;  // the component manager itself
    IManager* componentManager = nullptr;         // valid while component is alive
  };

  const Entry* Find(std::string_view name) const;
  bool HasAlready(std::string_view name) const;  // logs "Aready has manager:" when true
  bool CanAttach(ManagerWrapperBase& wrapper) const;
  void Attach(ManagerWrapperBase& wrapper, engine::Component* component);
  engine::Component* GetManagerComponent(std::string_view typeName) const;
  static IManager* Live(const Entry& entry);
  static void ReleaseManager(Entry& entry);
  void Register(std::string name, std::shared_ptr<IManager> manager, engine::Component* component,
                IManager* componentManager);

  std::vector<Entry> m_managers;  // in insertion order
  engine::Handle<engine::GameObject> m_rootObject;
};

template <class T>
engine::Routine Facade::AddManager(std::string typeName) {
  if (HasAlready(typeName)) co_return;
  T* component = RootObject()->AddComponent<T>();
  IManager* manager = component;
  Register(std::move(typeName), nullptr, component, manager);
  co_await manager->StartUp();
}

template <class T>
engine::Routine Facade::AddManager(std::string typeName, std::shared_ptr<ManagerWrapper> wrapper) {
  if (HasAlready(typeName) || !CanAttach(*wrapper)) co_return;
  Attach(*wrapper, RootObject()->AddComponent<T>());
  Register(std::move(typeName), wrapper, nullptr, nullptr);
  co_await wrapper->StartUp();
}

template <class T>
void Facade::AddManagerSync(std::string typeName, std::shared_ptr<SyncManagerWrapper> wrapper) {
  if (HasAlready(typeName) || !CanAttach(*wrapper)) return;
  Attach(*wrapper, RootObject()->AddComponent<T>());
  Register(std::move(typeName), wrapper, nullptr, nullptr);
  wrapper->StartUpSync();
}

}  // namespace app
