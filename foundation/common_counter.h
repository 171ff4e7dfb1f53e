// CommonCounter<K, V>: for each key, a list of values (the live or cached instances of one kind),
// with a per-list cap that can destroy an offered engine object instead of listing it, and an
// optional de-duplication.
//
// Main thread only (it may destroy engine objects); not thread-safe. V is a pointer type; the
// counter borrows the values it lists (the engine or the owning manager owns them). Lists handed
// out by GetList are owned by the counter and stay valid until their key is removed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/object.h"

namespace foundation {

template <class K, class V>
class CommonCounter {
  static_assert(std::is_pointer_v<V>, "CommonCounter values are pointers");

 public:
  using List = std::vector<V>;

  CommonCounter() = default;

  void set_maxCount(int count) { m_MaxCount = count; }

  // Adds `value` to the list of `type` and returns that list's count. A null value is ignored
  // (0). With `autoDelRepeat` a listed value is not listed again. With `autoDestory`, an engine
  // object offered to a list that already holds m_MaxCount values is destroyed (end of frame)
  // instead of listed.
  int AddValue(const K& type, V value, bool autoDestory, bool autoDelRepeat) {
    if (value == nullptr) return 0;
    List& list = *GetList(type, true);
    const int count = static_cast<int>(list.size());
    if (autoDelRepeat && std::find(list.begin(), list.end(), value) != list.end()) return count;
    if constexpr (std::is_convertible_v<V, engine::Object*>) {
      if (count >= m_MaxCount && autoDestory) {
        engine::Object::Destroy(value);
        return count;
      }
    }
    list.push_back(value);
    return static_cast<int>(list.size());
  }

  // The key's list; when missing, a new empty list registered under the key if `autoAdd`, else
  // null.
  List* GetList(const K& type, bool autoAdd) {
    auto it = mPool.find(type);
    if (it != mPool.end()) return &it->second;
    if (!autoAdd) return nullptr;
    return &mPool[type];
  }

  int GetTypeCount(const K& type) const {
    auto it = mPool.find(type);
    return it == mPool.end() ? 0 : static_cast<int>(it->second.size());
  }

  int GetTotalCount() const {
    int total = 0;
    for (const auto& [key, list] : mPool) total += static_cast<int>(list.size());
    return total;
  }

  // A new list of every key, in the map's enumeration order.
  std::vector<K> GetAllTypes() const {
    std::vector<K> keys;
    keys.reserve(mPool.size());
    for (const auto& [key, list] : mPool) keys.push_back(key);
    return keys;
  }

  // The most recently added value of the key (removed from its list); null when there is none.
  // The key goes once its list is empty.
  V PopupValue(const K& type) {
    auto it = mPool.find(type);
    if (it == mPool.end() || it->second.empty()) return nullptr;
    V value = it->second.back();
    it->second.pop_back();
    if (it->second.empty()) mPool.erase(it);
    return value;
  }

  // Removes the first equal value and returns the remaining count; the key goes (and 0 is
  // returned) when its list is empty afterwards. A null value is ignored (0).
  int RemoveValue(const K& type, V value) {
    if (value == nullptr) return 0;
    auto it = mPool.find(type);
    if (it == mPool.end()) return 0;
    List& list = it->second;
    if (auto found = std::find(list.begin(), list.end(), value); found != list.end())
      list.erase(found);
    if (list.empty()) {
      mPool.erase(it);
      return 0;
    }
    return static_cast<int>(list.size());
  }

  void RemoveType(const K& type) { mPool.erase(type); }

 private:
  std::unordered_map<K, List> mPool;
  int m_MaxCount = std::numeric_limits<std::int32_t>::max();
};

}  // namespace foundation
