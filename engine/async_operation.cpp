#include "engine/async_operation.h"

#include <algorithm>

#include "engine/event.h"

namespace engine {

AsyncOperation::~AsyncOperation() {
  // Routines still waiting resume as if the operation had completed.
  for (Coroutine* c : m_waiters) c->m_operation = nullptr;
}

void AsyncOperation::CompletedEvent::operator+=(Callback callback) {
  if (!callback) return;
  if (m_op->m_done) {
    try {
      callback(m_op);
    } catch (...) {
      detail::LogCallbackException("a completed callback");
    }
    return;
  }
  m_op->m_callbacks.push_back(std::move(callback));
}

void AsyncOperation::SetProgress(float progress) {
  if (m_done) return;
  m_progress = std::clamp(progress, 0.0f, 1.0f);
}

void AsyncOperation::Complete() {
  if (m_done) return;
  m_done = true;
  m_progress = 1;
  std::vector<Callback> callbacks = std::move(m_callbacks);
  m_callbacks.clear();
  for (auto& cb : callbacks) {
    try {
      cb(this);
    } catch (...) {
      detail::LogCallbackException("a completed callback");
    }
  }
}

void AsyncOperation::RemoveWaiter(Coroutine* c) {
  auto it = std::find(m_waiters.begin(), m_waiters.end(), c);
  if (it != m_waiters.end()) m_waiters.erase(it);
}

}  // namespace engine
