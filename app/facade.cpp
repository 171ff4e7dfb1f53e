#include "app/facade.h"

#include <stdexcept>
#include <utility>

#include "engine/log.h"

namespace app {

void ManagerWrapperBase::OnRelease() {
  if (m_doRelease) m_doRelease();
}

engine::Routine ManagerWrapper::StartUp() {
  if (m_doStartUp) co_await m_doStartUp();
}

void SyncManagerWrapper::StartUpSync() {
  if (m_doStartUpSync) m_doStartUpSync();
}

engine::Routine SyncManagerWrapper::StartUp() {
  throw std::logic_error("Can not aysnc startup a SyncManagerWrapper");
  co_return;
}

Facade::Facade() {
  engine::GameObject* root = engine::GameObject::Find(RootObjectName);
  if (root == nullptr) root = engine::GameObject::Create(std::string(RootObjectName));
  engine::Object::DontDestroyOnLoad(root);
  m_rootObject = root;
}

Facade::~Facade() = default;

const Facade::Entry* Facade::Find(std::string_view name) const {
  for (const Entry& e : m_managers)
    if (e.name == name) return &e;
  return nullptr;
}

bool Facade::HasAlready(std::string_view name) const {
  if (Find(name) == nullptr) return false;
  engine::Debug::LogError("Aready has manager:" + std::string(name));
  return true;
}

bool Facade::CanAttach(ManagerWrapperBase& wrapper) const {
  if (!wrapper.m_attachedComponent) return true;
  engine::Debug::LogError("wrapper already attach component");
  return false;
}

void Facade::Attach(ManagerWrapperBase& wrapper, engine::Component* component) {
  wrapper.m_attachedComponent = component;
}

IManager* Facade::Live(const Entry& entry) {
  if (entry.manager) return entry.manager.get();
  return entry.component ? entry.componentManager : nullptr;
}

void Facade::Register(std::string name, std::shared_ptr<IManager> manager,
                      engine::Component* component, IManager* componentManager) {
  m_managers.push_back(Entry{std::move(name), std::move(manager),
                             engine::Handle<engine::Component>(component), componentManager});
}

engine::Routine Facade::AddManager(std::string typeName, std::shared_ptr<IManager> obj) {
  if (Find(typeName) != nullptr) {
    engine::Debug::LogError("Already has manager named:" + typeName);
    co_return;
  }
  IManager* manager = obj.get();
  Register(std::move(typeName), std::move(obj), nullptr, nullptr);
  co_await manager->StartUp();
}

engine::Routine Facade::AddManager(std::string typeName, IManager* componentManager) {
  if (Find(typeName) != nullptr) {
    engine::Debug::LogError("Already has manager named:" + typeName);
    co_return;
  }
  if (auto* component = dynamic_cast<engine::Component*>(componentManager)) {
    Register(std::move(typeName), nullptr, component, componentManager);
  } else {
    // Not an engine object: the caller keeps it alive for as long as it is registered.
    Register(std::move(typeName), std::shared_ptr<IManager>(componentManager, [](IManager*) {}),
             nullptr, nullptr);
  }
  co_await componentManager->StartUp();
}

IManager* Facade::GetManager(std::string_view typeName) const {
  const Entry* entry = Find(typeName);
  if (entry == nullptr) {
    engine::Debug::LogError("GetManager Failed,Manager not Add or StartUp yet : " +
                            std::string(typeName));
    return nullptr;
  }
  return Live(*entry);
}

engine::Component* Facade::GetManagerComponent(std::string_view typeName) const {
  IManager* manager = GetManager(typeName);
  if (manager == nullptr) return nullptr;
  if (auto* component = dynamic_cast<engine::Component*>(manager)) return component;
  if (auto* wrapper = dynamic_cast<ManagerWrapperBase*>(manager))
    return wrapper->AttachedComponent();
  throw std::logic_error("Not valid manager found." + std::string(typeName));
}

void Facade::ReleaseManager(Entry& entry) {
  IManager* manager = Live(entry);
  if (manager == nullptr) return;  // its component is already destroyed
  manager->OnRelease();
  if (auto* component = dynamic_cast<engine::Component*>(manager)) {
    engine::Object::Destroy(component);
  } else if (auto* wrapper = dynamic_cast<ManagerWrapperBase*>(manager)) {
    if (engine::Component* attached = wrapper->AttachedComponent())
      engine::Object::Destroy(attached);
  }
}

void Facade::Release() {
  // Walk a copy: a manager's OnRelease may look managers up (the table is still whole) but cannot
  // disturb the walk.
  std::vector<Entry> entries = m_managers;
  for (Entry& entry : entries) ReleaseManager(entry);
  m_managers.clear();
}

bool Facade::RemoveMananger(std::string_view name, bool destroy) {
  for (auto it = m_managers.begin(); it != m_managers.end(); ++it) {
    if (it->name != name) continue;
    Entry entry = std::move(*it);
    m_managers.erase(it);
    if (destroy) ReleaseManager(entry);
    return true;
  }
  return false;
}

engine::Routine Facade::StartUp() {
  Release();
  co_await SetUpManager();
}

engine::Routine Facade::SetUpManager() { co_return; }

}  // namespace app
