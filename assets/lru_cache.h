// LRU<T> and LRUCache: the recent-use caches of package paths (package loaders) and URLs (web
// loaders).
//
//   LRU<T>    keys, most recent first, at most `size` of them; Put moves a key to the front or
//             admits it and evicts the least recent one.
//   LRUCache  an LRU<std::string> behind a history: once the main cache is full, a key refreshes
//             or enters it only from its k-th access on (k = 2 by default), so one-off uses do
//             not push out the working set.
//
// Main thread only (not thread-safe). Both classes own their keys; evicted list and index nodes
// are kept in node pools and reused, so a full cache allocates nothing per Put.
#pragma once

#include <deque>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace assets {

template <class T>
class LRU {
 public:
  explicit LRU(int size) : m_size(size) {}
  LRU(const LRU&) = delete;
  LRU& operator=(const LRU&) = delete;

  // Present: moved to the front. Absent: put at the front; when the cache already held `size`
  // keys, the least recent one leaves.
  void Put(const T& key) {
    auto it = index.find(key);
    if (it != index.end()) {
      list.splice(list.begin(), list, it->second);
      return;
    }
    // A pooled list node (or a new one) at the front.
    if (!listPool.empty()) {
      list.splice(list.begin(), listPool, listPool.begin());
      list.front() = key;
    } else {
      list.push_front(key);
    }
    if (!indexPool.empty()) {
      auto node = std::move(indexPool.front());
      indexPool.pop_front();
      node.key() = key;
      node.mapped() = list.begin();
      index.insert(std::move(node));
    } else {
      index.emplace(key, list.begin());
    }
    if (count < m_size) {
      ++count;
    } else {
      auto last = std::prev(list.end());
      indexPool.push_back(index.extract(*last));
      listPool.splice(listPool.end(), list, last);
    }
  }

  bool Contains(const T& key) const { return index.count(key) != 0; }
  bool HasSpace() const { return count < m_size; }
  // Keys, most recent first.
  std::vector<T> ToArray() const { return {list.begin(), list.end()}; }

  int size() const { return m_size; }
  void set_size(int size) { m_size = size; }
  int Count() const { return count; }

 private:
  using List = std::list<T>;
  using Index = std::unordered_map<T, typename List::iterator>;

  List list;
  Index index;
  int m_size;
  int count = 0;
  // Nodes of evicted keys, reused first in, first out.
  List listPool;
  std::deque<typename Index::node_type> indexPool;
};

class LRUCache {
 public:
  struct HistoryCounter {
    std::string key;
    int count = 1;
  };

  // A main cache of cacheSize keys, a history of 3 x cacheSize keys, k = 2.
  explicit LRUCache(int cacheSize) : LRUCache(cacheSize, 3 * cacheSize, 2) {}
  LRUCache(int cacheSize, int historySize, int k)
      : mainCache(cacheSize), historySize(historySize), k(k) {}
  LRUCache(const LRUCache&) = delete;
  LRUCache& operator=(const LRUCache&) = delete;

  // Main cache not full: straight in. Full: the key is counted in the history and reaches the
  // main cache (front, evicting its least recent key) from its k-th access on.
  void Put(const std::string& key);
  // Membership of the main cache only.
  bool Contains(const std::string& key) const { return mainCache.Contains(key); }
  // Raises the main size to `size` when it is smaller; the history then holds 3 x the main size.
  void EnsureSize(int size);
  // Main cache keys, most recent first.
  std::vector<std::string> ToArray() const { return mainCache.ToArray(); }

  int size() const { return mainCache.size(); }
  int HistorySize() const { return historySize; }
  // Keys in the history (up to its size; it never shrinks).
  int HistoryCount() const { return historyCount; }

 private:
  using History = std::list<HistoryCounter>;
  using HistoryIndex = std::unordered_map<std::string, History::iterator>;

  LRU<std::string> mainCache;
  HistoryIndex historyIndex;
  History historyList;
  int historySize;
  int historyCount = 0;
  History historyPool;
  std::deque<HistoryIndex::node_type> indexPool;
  int k;
};

}  // namespace assets
