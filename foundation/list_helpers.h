// List helpers: ListPool<T> (a one-slot static pool of lists), ListEx (reserve, shuffle, remove
// duplicates), SortList<T> over SortListData (a list kept in ascending order of an integer key,
// with binary search) and the get-or-add of a component on a scene object or its placement node
// (SceneObjectEx, SceneNodeEx).
//
// Main thread only (ListPool's slot is a plain static; Shuffle draws the engine's random numbers).
// SortList borrows its elements (the caller owns them); lists handed out by ListPool are the
// caller's.
#pragma once

#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/game_object.h"
#include "engine/random.h"
#include "engine/transform.h"

namespace foundation {

template <class T>
class ListPool {
 public:
  // The parked list as it was parked (not cleared), emptying the slot; a new list when empty.
  static std::vector<T> Get() {
    if (!list) return {};
    std::vector<T> out = std::move(*list);
    list.reset();
    return out;
  }
  // Parks `l` when the slot is empty; otherwise `l` is dropped.
  static void Release(std::vector<T> l) {
    if (!list) list = std::move(l);
  }

 private:
  static inline std::optional<std::vector<T>> list;
};

class ListEx {
 public:
  // Raises the capacity to `capacity` when it is smaller; never shrinks.
  template <class T>
  static void Reserve(std::vector<T>& array, int capacity) {
    if (capacity > 0 && array.capacity() < static_cast<std::size_t>(capacity))
      array.reserve(static_cast<std::size_t>(capacity));
  }
  // For each index i, swaps the elements at i and a uniformly drawn index of the whole list.
  template <class T>
  static void Shuffle(std::vector<T>& array) {
    const int count = static_cast<int>(array.size());
    for (int i = 0; i < count; ++i) {
      const int j = engine::Random::Range(0, count);
      std::swap(array[static_cast<std::size_t>(i)], array[static_cast<std::size_t>(j)]);
    }
  }
  // Keeps the first occurrence of each value, in list order.
  template <class T>
  static void RemoveDuplicate(std::vector<T>& list) {
    std::unordered_set<T> seen;
    std::vector<T> kept;
    kept.reserve(list.size());
    for (T& v : list)
      if (seen.insert(v).second) kept.push_back(std::move(v));
    list = std::move(kept);
  }
};

class SortListData {
 public:
  SortListData() = default;
  explicit SortListData(int key) : mKey(key) {}
  virtual ~SortListData() = default;
  // 1 when key < mKey, -1 when key > mKey, 0 when equal.
  virtual int Compare(int key) const {
    if (key < mKey) return 1;
    if (key > mKey) return -1;
    return 0;
  }
  int mKey = 0;
};

template <class T>
class SortList {
 public:
  SortList() = default;

  T* operator[](int i) const { return array.at(static_cast<std::size_t>(i)); }
  T*& operator[](int i) { return array.at(static_cast<std::size_t>(i)); }
  int Count() const { return static_cast<int>(array.size()); }

  T* QuickFind(int key) {
    int index = -1;
    return QuickFind(key, index);
  }
  // `index` is the position found, -1 when not found.
  T* QuickFind(int key, int& index) {
    Search s = Find(key);
    index = s.found ? s.mid : -1;
    return s.found ? array[static_cast<std::size_t>(s.mid)] : nullptr;
  }
  // Inserts `value` where the search for `key` ends; always true.
  bool Add(int key, T* value) {
    Search s = Find(key);
    int pos = s.found ? s.mid : (s.last < 0 ? s.mid + 1 : s.mid);
    if (pos < 0) pos = 0;
    if (pos >= Count())
      array.push_back(value);
    else
      array.insert(array.begin() + pos, value);
    return true;
  }
  bool RemoveByKey(int key) {
    Search s = Find(key);
    if (!s.found) return false;
    array.erase(array.begin() + s.mid);
    return true;
  }
  bool RemoveAt(int index) {
    if (index < 0 || index >= Count()) return false;
    array.erase(array.begin() + index);
    return true;
  }
  bool Remove(T* value) {
    for (auto it = array.begin(); it != array.end(); ++it) {
      if (*it == value) {
        array.erase(it);
        return true;
      }
    }
    return false;
  }
  void Clear() { array.clear(); }

  std::vector<T*> array;

 private:
  struct Search {
    bool found = false;
    int mid = 0;
    int last = 0;  // the last comparison's result
  };
  // Binary search; null elements met on the way are removed.
  Search Find(int key) {
    Search s;
    int low = 0;
    int high = Count() - 1;
    while (low <= high) {
      s.mid = (low + high) / 2;
      while (array[static_cast<std::size_t>(s.mid)] == nullptr) {
        array.erase(array.begin() + s.mid);
        --high;
        if (high < low) return s;
        if (s.mid > high) s.mid = high;  // the removed element was the last one in range
      }
      s.last = array[static_cast<std::size_t>(s.mid)]->Compare(key);
      if (s.last == 0) {
        s.found = true;
        return s;
      }
      if (s.last > 0)
        high = s.mid - 1;
      else
        low = s.mid + 1;
    }
    return s;
  }
};

class SceneObjectEx {
 public:
  // The component T of the scene object, else a new T added to it; null for an absent object.
  template <class T>
  static T* GetOrAddComponent(engine::GameObject* go) {
    if (go == nullptr || !go->IsAlive()) return nullptr;
    if (T* t = go->GetComponent<T>()) return t;
    return go->AddComponent<T>();
  }
};

class SceneNodeEx {
 public:
  // The same on the placement node's scene object.
  template <class T>
  static T* GetOrAddComponent(engine::Transform* node) {
    if (node == nullptr || !node->IsAlive()) return nullptr;
    return SceneObjectEx::GetOrAddComponent<T>(node->gameObject());
  }
};

}  // namespace foundation
