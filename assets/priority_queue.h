// PriorityQueue<T>: waiting work ordered by an integer priority, smallest value first and first in,
// first out within one value. Used by the asset manager's request queue, the package loader's
// queue of package loads and the asset facade's panel queue.
//
// Main thread only (not thread-safe). Items are stored by value; the queue owns its copies.
#pragma once

#include <deque>
#include <map>
#include <stdexcept>
#include <utility>

namespace assets {

template <class T>
class PriorityQueue {
 public:
  // Appends obj to the queue of its priority (any int, negatives included).
  void Enqueue(int priority, T obj) { queues[priority].push_back(std::move(obj)); }

  // Removes and returns the oldest item of the smallest priority value. Throws std::logic_error
  // "priority queue is empty." when nothing is queued (test IsEmpty() first).
  T Dequeue() {
    DropEmptyQueues();
    if (queues.empty()) throw std::logic_error("priority queue is empty.");
    std::deque<T>& front = queues.begin()->second;
    T obj = std::move(front.front());
    front.pop_front();
    return obj;
  }

  // The item Dequeue() would return, left in place; same error when empty.
  T& Peek() {
    DropEmptyQueues();
    if (queues.empty()) throw std::logic_error("priority queue is empty.");
    return queues.begin()->second.front();
  }

  bool IsEmpty() {
    DropEmptyQueues();
    return queues.empty();
  }

  void Clear() { queues.clear(); }

 private:
  // Only the front is cleaned: an emptied queue stays in the map until it reaches the front, so
  // a burst at one priority keeps reusing one entry.
  void DropEmptyQueues() {
    while (!queues.empty() && queues.begin()->second.empty()) queues.erase(queues.begin());
  }

  std::map<int, std::deque<T>> queues;
};

}  // namespace assets
