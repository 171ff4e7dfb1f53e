// Fixed-size ring queues of streams: SafeQueue holds bit streams, SheetSafeQueue byte streams.
// A queue of `size` slots holds at most size - 1 items (one slot stays free to tell full from
// empty); a queue of fewer than 2 slots holds nothing. The queue owns the items it holds.
//
// Not locked, whatever the name says: one thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "net/bit_mem_stream.h"
#include "net/mem_stream.h"

namespace net {

template <class T>
class RingQueue {
 public:
  explicit RingQueue(int size)
      : m_Capacity(size > 0 ? size : 0), m_Items(static_cast<std::size_t>(m_Capacity)) {}

  // False when full (then `item` stays with the caller); otherwise the queue takes it.
  bool Push(std::unique_ptr<T>& item) {
    if (IsFull()) return false;
    m_Items[static_cast<std::size_t>(m_WriteIndex)] = std::move(item);
    m_WriteIndex = (m_WriteIndex + 1) % m_Capacity;
    return true;
  }

  // False and a null `item` when empty; otherwise the oldest item.
  bool Pop(std::unique_ptr<T>& item) {
    if (Count() == 0) {
      item.reset();
      return false;
    }
    item = std::move(m_Items[static_cast<std::size_t>(m_ReadIndex)]);
    m_ReadIndex = (m_ReadIndex + 1) % m_Capacity;
    return true;
  }

  // False and no items when empty; otherwise every item, oldest first, and the queue emptied.
  bool PopAll(std::vector<std::unique_ptr<T>>& items) {
    items.clear();
    const int n = Count();
    if (n == 0) return false;
    items.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      items.push_back(std::move(m_Items[static_cast<std::size_t>(m_ReadIndex)]));
      m_ReadIndex = (m_ReadIndex + 1) % m_Capacity;
    }
    return true;
  }

  int Count() const {
    if (m_Capacity == 0) return 0;
    return ((m_WriteIndex - m_ReadIndex) % m_Capacity + m_Capacity) % m_Capacity;
  }

 protected:
  bool IsFull() const {
    if (m_Capacity < 2) return true;
    return (m_WriteIndex + 1) % m_Capacity == m_ReadIndex ||
           m_WriteIndex - m_ReadIndex >= m_Capacity - 1;
  }

 private:
  int m_Capacity;
  int m_ReadIndex = 0;
  int m_WriteIndex = 0;
  std::vector<std::unique_ptr<T>> m_Items;
};

class SafeQueue : public RingQueue<BitMemStream> {
 public:
  explicit SafeQueue(int size) : RingQueue(size) {}
  // Room for one more item.
  bool HasIdle() const { return !IsFull(); }
};

class SheetSafeQueue : public RingQueue<MemStream> {
 public:
  explicit SheetSafeQueue(int size) : RingQueue(size) {}
};

}  // namespace net
