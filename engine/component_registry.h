// ComponentRegistry: component classes registered by name, so that a component can be added by
// its type name (GameObject::AddComponent(std::string_view)), as object templates described as
// data do.
//
//   ENGINE_REGISTER_COMPONENT(PanelRoot);                 // name "PanelRoot"
//   ComponentRegistry::Register<ui::Image>("Image");     // any name
//
// The table is process-wide; registering happens at start-up (the macro registers during static
// initialisation; put it in a source file that is linked in, such as the class's own .cpp) or on
// the main thread. Descriptors live for the whole process.
#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/component_type.h"

namespace engine {

class ComponentRegistry {
 public:
  // Registers T under `name` (which also becomes its descriptor's name). False, with an error
  // line, when the name is already taken by another class; registering the same class under the
  // same name again is fine.
  template <class T>
  static bool Register(std::string name) {
    return RegisterType(std::move(name), ComponentType::Of<T>());
  }
  // The class registered under `name`, or null.
  static const ComponentType* Find(std::string_view name);

 private:
  static bool RegisterType(std::string name, ComponentType& type);
};

}  // namespace engine

#define ENGINE_REGISTER_COMPONENT_CONCAT2(a, b) a##b
#define ENGINE_REGISTER_COMPONENT_CONCAT(a, b) ENGINE_REGISTER_COMPONENT_CONCAT2(a, b)
#define ENGINE_REGISTER_COMPONENT(T)                                   \
  [[maybe_unused]] static const bool ENGINE_REGISTER_COMPONENT_CONCAT( \
      m_engineRegistered, __COUNTER__) = ::engine::ComponentRegistry::Register<T>(#T)
