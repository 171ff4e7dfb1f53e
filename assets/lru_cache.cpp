#include "assets/lru_cache.h"

namespace assets {

void LRUCache::Put(const std::string& key) {
  if (mainCache.HasSpace()) {
    mainCache.Put(key);
    return;
  }
  auto it = historyIndex.find(key);
  if (it == historyIndex.end()) {
    // First sight while the main cache is full: remembered in the history only.
    if (!historyPool.empty()) {
      historyList.splice(historyList.begin(), historyPool, historyPool.begin());
      historyList.front().key = key;
      historyList.front().count = 1;
    } else {
      historyList.push_front(HistoryCounter{key, 1});
    }
    if (!indexPool.empty()) {
      auto node = std::move(indexPool.front());
      indexPool.pop_front();
      node.key() = key;
      node.mapped() = historyList.begin();
      historyIndex.insert(std::move(node));
    } else {
      historyIndex.emplace(key, historyList.begin());
    }
    if (historyCount < historySize) {
      ++historyCount;
    } else {
      auto last = std::prev(historyList.end());
      indexPool.push_back(historyIndex.extract(last->key));
      historyPool.splice(historyPool.end(), historyList, last);
    }
    return;
  }
  HistoryCounter& counter = *it->second;
  ++counter.count;
  if (counter.count < k) {
    historyList.splice(historyList.begin(), historyList, it->second);
    return;
  }
  mainCache.Put(key);
}

void LRUCache::EnsureSize(int size) {
  if (mainCache.size() < size) mainCache.set_size(size);
  historySize = 3 * mainCache.size();
}

}  // namespace assets
