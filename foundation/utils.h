// Utils: scene-object look-ups by relative path, component replacement, enumeration name tables,
// byte sizes as text, the listener count of an engine event, and emoji detection and removal.
//
// Main thread only for the scene helpers (they read the scene); the text helpers may run on any
// thread. Returned objects are borrowed from the engine.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/transform.h"

namespace foundation {

class Utils {
 public:
  static constexpr std::string_view kNotAnEnum = "Enum type must be an enumeration type";

  // The names of an enumeration type's values in the order of its values. `EnumType` is a type
  // description with IsEnum() and EnumMembers() (each member with a name and a value); a type that
  // is not an enumeration raises std::invalid_argument("Enum type must be an enumeration type").
  template <class EnumType>
  static std::vector<std::string> GetEnumStringArray(const EnumType& enumType) {
    if (!enumType.IsEnum()) throw std::invalid_argument(std::string(kNotAnEnum));
    // Ordered by value as unsigned numbers (so negative values come last), ties in member order.
    std::vector<std::pair<std::uint64_t, std::string>> members;
    for (const auto& m : enumType.EnumMembers())
      members.emplace_back(static_cast<std::uint64_t>(static_cast<std::int64_t>(m.value)), m.name);
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    names.reserve(members.size());
    for (auto& m : members) names.push_back(std::move(m.second));
    return names;
  }
  // The value of the named member; the same error for a type that is not an enumeration, and
  // std::invalid_argument for a name the type lacks.
  template <class EnumType>
  static int GetEnumValue(const EnumType& enumType, std::string_view enumName) {
    if (!enumType.IsEnum()) throw std::invalid_argument(std::string(kNotAnEnum));
    for (const auto& m : enumType.EnumMembers())
      if (m.name == enumName) return m.value;
    throw std::invalid_argument("Requested value '" + std::string(enumName) + "' was not found.");
  }

  // size / 1024 / 1024 as a float with two decimals and "MB" (1572864 gives "1.50MB").
  static std::string Size2String(std::uint64_t size);

  // The number of listeners registered on an engine event.
  template <class Event>
  static int GetListenerNumber(const Event& ev) {
    return ev.count();
  }

  // The scene object (or node) at the relative path below the object, or null.
  static engine::GameObject* Child(engine::GameObject* go, std::string_view subnode);
  static engine::GameObject* Child(engine::Transform* node, std::string_view subnode);
  static engine::Transform* TranChild(engine::Transform* node, std::string_view subnode);
  // The same below the parent (siblings and their descendants).
  static engine::GameObject* Peer(engine::GameObject* go, std::string_view subnode);
  static engine::GameObject* Peer(engine::Transform* node, std::string_view subnode);
  static engine::Transform* TranPeer(engine::Transform* node, std::string_view subnode);

  // Whether the text holds an emoji: a pictographic code point of the supplementary planes
  // (U+1F000 and up, regional indicators and skin-tone modifiers included), with an optional
  // variation selector U+FE0F, skin-tone modifier and U+200D-joined continuation. The text is
  // UTF-8; bytes that are not well-formed UTF-8 are never part of a match.
  static bool CheckEmoji(std::string_view text);
  // The text with every emoji sequence removed (everything else kept byte for byte).
  static std::string ReplaceEmoji(std::string_view text);

  // Destroys (end of frame) every T on the object and adds a new one; null for an absent object.
  template <class T>
  static T* Add(engine::GameObject* go) {
    if (go == nullptr || !go->IsAlive()) return nullptr;
    for (T* old : go->GetComponents<T>()) engine::Object::Destroy(old);
    return go->AddComponent<T>();
  }
  template <class T>
  static T* Add(engine::Transform* node) {
    return node && node->IsAlive() ? Add<T>(node->gameObject()) : nullptr;
  }

  // The component T of the object at the relative path, or null.
  template <class T>
  static T* Get(engine::GameObject* go, std::string_view subnode) {
    engine::GameObject* target = Child(go, subnode);
    return target ? target->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* Get(engine::Transform* node, std::string_view subnode) {
    engine::GameObject* target = Child(node, subnode);
    return target ? target->GetComponent<T>() : nullptr;
  }
  template <class T>
  static T* Get(engine::Component* component, std::string_view subnode) {
    return component && component->IsAlive() ? Get<T>(component->gameObject(), subnode) : nullptr;
  }
  // All components T of the object at the path; empty when there is no such object.
  template <class T>
  static std::vector<T*> GetComponents(engine::Transform* node, std::string_view subnode) {
    engine::GameObject* target = Child(node, subnode);
    return target ? target->GetComponents<T>() : std::vector<T*>{};
  }
};

}  // namespace foundation
