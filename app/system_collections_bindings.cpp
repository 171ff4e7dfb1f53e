#include "app/system_collections_bindings.h"

#include <algorithm>
#include <any>
#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/client_event_bindings.h"
#include "bridge/binder.h"

namespace app {
namespace {

using List = std::vector<std::string>;
using Dictionary = std::map<std::string, std::any>;

// One script value held by the host.
struct ScriptValue {
  std::any value;
};

std::size_t Index(const List& list, int index, bool end) {
  const auto size = static_cast<int>(list.size());
  if (index < 0 || index > size || (!end && index == size))
    throw std::out_of_range("index " + std::to_string(index) + " is out of range (count " +
                            std::to_string(size) + ")");
  return static_cast<std::size_t>(index);
}

}  // namespace
}  // namespace app

namespace bridge {
template <>
struct IsValueType<app::ScriptValue> : std::true_type {};
template <>
struct Stack<app::ScriptValue> {
  static int Match(lua_State*, int) { return 1; }
  static app::ScriptValue Get(lua_State* L, int i) { return {app::ReadEventArgument(L, i)}; }
  static void Push(lua_State* L, const app::ScriptValue& v) { app::PushEventArgument(L, v.value); }
};
}  // namespace bridge

namespace app {

void RegisterListString(bridge::Binder& b) {
  b.BeginClass<List>("List_string")
      .Constructor<>()
      .Constructor<List>()
      .Property("Count", [](const List& l) { return static_cast<int>(l.size()); })
      .Method("Add", [](List& l, std::string item) { l.push_back(std::move(item)); })
      .Method("Insert",
              [](List& l, int index, std::string item) {
                l.insert(l.begin() + static_cast<std::ptrdiff_t>(Index(l, index, true)),
                         std::move(item));
              })
      .Method("Remove",
              [](List& l, const std::string& item) {
                auto it = std::find(l.begin(), l.end(), item);
                if (it == l.end()) return false;
                l.erase(it);
                return true;
              })
      .Method("RemoveAt",
              [](List& l, int index) {
                l.erase(l.begin() + static_cast<std::ptrdiff_t>(Index(l, index, false)));
              })
      .Method("Contains",
              [](const List& l, const std::string& item) {
                return std::find(l.begin(), l.end(), item) != l.end();
              })
      .Method("IndexOf",
              [](const List& l, const std::string& item) {
                auto it = std::find(l.begin(), l.end(), item);
                return it == l.end() ? -1 : static_cast<int>(it - l.begin());
              })
      .Method("Clear", [](List& l) { l.clear(); })
      .Method("get_Item", [](const List& l, int index) { return l[Index(l, index, false)]; })
      .Method("set_Item", [](List& l, int index,
                             std::string item) { l[Index(l, index, false)] = std::move(item); })
      .Method("ToArray", [](const List& l) { return l; })
      .EndClass();
}

void RegisterDictionaryStringObject(bridge::Binder& b) {
  b.BeginClass<Dictionary>("Dictionary_string_object")
      .Constructor<>()
      .Property("Count", [](const Dictionary& d) { return static_cast<int>(d.size()); })
      .Method("Add",
              [](Dictionary& d, const std::string& key, ScriptValue value) {
                if (!d.emplace(key, std::move(value.value)).second)
                  throw std::invalid_argument("an item with the key '" + key +
                                              "' has already been added");
              })
      .Method("get_Item",
              [](const Dictionary& d, const std::string& key) {
                auto it = d.find(key);
                if (it == d.end())
                  throw std::out_of_range("the key '" + key + "' is not in the dictionary");
                return ScriptValue{it->second};
              })
      .Method("set_Item", [](Dictionary& d, const std::string& key,
                             ScriptValue value) { d[key] = std::move(value.value); })
      .Method("ContainsKey",
              [](const Dictionary& d, const std::string& key) { return d.contains(key); })
      .Method("Remove", [](Dictionary& d, const std::string& key) { return d.erase(key) > 0; })
      .Method("Clear", [](Dictionary& d) { d.clear(); })
      .Property("Keys",
                [](const Dictionary& d) {
                  List keys;
                  keys.reserve(d.size());
                  for (const auto& [key, value] : d) keys.push_back(key);
                  return keys;
                })
      .EndClass();
}

}  // namespace app
