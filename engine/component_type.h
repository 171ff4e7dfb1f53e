// ComponentType: what the engine knows about one component class: its name, how to make one,
// and which per-frame callbacks the class overrides (found at compile time, so components
// without an Update cost nothing per frame).
//
// One static descriptor per class, made on first use; main thread only. Descriptors live for the
// whole process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace engine {

class Component;
class Transform;

struct ComponentType {
  enum Callback : std::uint8_t {
    kStart = 1 << 0,
    kFixedUpdate = 1 << 1,
    kUpdate = 1 << 2,
    kLateUpdate = 1 << 3,
    kOnGUI = 1 << 4,
  };

  // The registered name (ComponentRegistry), else the demangled C++ class name.
  std::string name;
  // Makes a new, unattached instance of the class.
  Component* (*create)() = nullptr;
  // Callback bits of the overridden per-frame callbacks.
  std::uint8_t callbacks = 0;
  // A kind of transform (the plain one or one derived from it, such as a rectangle).
  bool isTransform = false;
  // A script behaviour (MonoBehaviour or derived), so the engine need not cast to find out.
  bool isMonoBehaviour = false;
  // Where the UI pointer-handler part sits in the class's objects, found on the first pointer
  // event (engine/ui/ui_components.cpp): kNotAsked until then, kNoHandler when it has none.
  static constexpr std::ptrdiff_t kNotAsked = -2;
  static constexpr std::ptrdiff_t kNoHandler = -1;
  mutable std::ptrdiff_t pointerHandlerOffset = kNotAsked;

  bool Overrides(Callback c) const { return (callbacks & c) != 0; }

  // The descriptor of T (defined in engine/component.h).
  template <class T>
  static ComponentType& Of();
};

namespace detail {
// Demangled name of a C++ type.
std::string DemangleTypeName(const char* mangled);
}  // namespace detail

}  // namespace engine
