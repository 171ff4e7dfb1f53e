#include "engine/component_registry.h"

#include <map>
#include <mutex>

#include "engine/log.h"

namespace engine {
namespace {

struct Registry {
  std::mutex mutex;  // static registration may come from several translation units' initialisers
  std::map<std::string, ComponentType*, std::less<>> types;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();  // never destroyed: used during static init
  return *registry;
}

}  // namespace

bool ComponentRegistry::RegisterType(std::string name, ComponentType& type) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.types.find(name);
  if (it != r.types.end()) {
    if (it->second == &type) return true;
    Debug::LogError("ComponentRegistry: the name '" + name + "' is already registered for " +
                    it->second->name);
    return false;
  }
  type.name = name;
  r.types.emplace(std::move(name), &type);
  return true;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.types.find(name);
  return it == r.types.end() ? nullptr : it->second;
}

}  // namespace engine
