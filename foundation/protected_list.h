// ProtectedList<T>: an ordered list whose callbacks may add or remove members while the list is
// being walked (Traverse). Changes made during a walk are kept aside and applied when the walk
// ends: additions first, then removals.
//
// Not thread-safe: one thread (the main thread for the event bus) uses a list. Re-entrant changes
// from its own callbacks are fine, including a nested Traverse from a callback. The list owns
// copies of its members; a callback receives a copy, so a nested walk that changes the list never
// leaves it holding a dangling reference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace foundation {

template <class T>
class ProtectedList {
 public:
  ProtectedList() = default;

  // Members of the list; additions pending during a walk are not counted.
  int Count() const { return static_cast<int>(_list.size()); }

  // Appends; during a walk the member is appended when the walk ends.
  void Add(const T& t) {
    if (_isLoop) {
      if (!_tempAdds) _tempAdds = std::make_unique<std::vector<T>>();
      _tempAdds->push_back(t);
      return;
    }
    _list.push_back(t);
  }

  // Removes the first equal member; during a walk the removal happens when the walk ends (and the
  // member is no longer visited in it).
  void Remove(const T& t) {
    if (_isLoop) {
      if (!_tempDels) _tempDels = std::make_unique<std::vector<T>>();
      _tempDels->push_back(t);
      return;
    }
    RemoveFirst(t);
  }

  // Membership in the list as it stands (pending changes not counted).
  bool Contains(const T& t) const { return std::find(_list.begin(), _list.end(), t) != _list.end(); }

  // Whether `t` will be a member once the pending changes are applied (outside a walk: Contains).
  bool WillContain(const T& t) const {
    auto count = [&t](const std::vector<T>* v) {
      return v ? static_cast<int>(std::count(v->begin(), v->end(), t)) : 0;
    };
    return count(&_list) + count(_tempAdds.get()) - count(_tempDels.get()) > 0;
  }

  // Calls cb(member) for each member in order. Members removed during the walk are skipped,
  // members added during it are first visited by the next walk. An exception from cb leaves the
  // walk at once and propagates; the list then stays in its walking state (changes keep being
  // deferred) until a later walk completes.
  template <class F>
  void Traverse(F&& cb) {
    _isLoop = true;
    for (std::size_t i = 0; i < _list.size(); ++i) {
      if (_tempDels && !_tempDels->empty() &&
          std::find(_tempDels->begin(), _tempDels->end(), _list[i]) != _tempDels->end()) {
        continue;
      }
      T member = _list[i];
      cb(member);
    }
    _isLoop = false;
    if (_tempAdds && !_tempAdds->empty()) {
      for (const T& t : *_tempAdds) _list.push_back(t);
      _tempAdds->clear();
    }
    if (_tempDels && !_tempDels->empty()) {
      for (const T& t : *_tempDels) RemoveFirst(t);
      _tempDels->clear();
    }
  }

  // Whether a walk is running (or was left by an exception).
  bool IsLooping() const { return _isLoop; }

 private:
  void RemoveFirst(const T& t) {
    auto it = std::find(_list.begin(), _list.end(), t);
    if (it != _list.end()) _list.erase(it);
  }

  std::vector<T> _list;
  std::unique_ptr<std::vector<T>> _tempAdds;
  std::unique_ptr<std::vector<T>> _tempDels;
  bool _isLoop = false;
};

}  // namespace foundation
