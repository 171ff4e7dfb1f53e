#include "engine/routine.h"

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <string>

#include "engine/async_operation.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {
namespace detail {

void SuspendOn(Coroutine* runner, std::coroutine_handle<> leaf, const WaitSpec& wait) {
  assert(runner && "a routine runs only when started with StartCoroutine or awaited");
  Engine& e = *runner->m_engine;
  runner->m_leaf = leaf;
  runner->m_wait = wait.kind;
  runner->m_waitFrame = e.m_frameCount;
  switch (wait.kind) {
    case WaitKind::Seconds:
      runner->m_waitUntil = e.m_time + wait.seconds;
      break;
    case WaitKind::SecondsRealtime:
      runner->m_waitUntil = e.m_realtime + wait.seconds;
      break;
    case WaitKind::Predicate:
      runner->m_predicate = wait.predicate;
      runner->m_negate = wait.negate;
      break;
    case WaitKind::AsyncOperation:
      runner->m_operation = wait.operation;
      wait.operation->m_waiters.push_back(runner);
      break;
    case WaitKind::Coroutine:
      runner->m_awaited = wait.coroutine;
      wait.coroutine->AddRef();
      break;
    default:
      break;
  }
  if (runner->m_stopRequested) return;  // ends when the resume returns
  runner->AddRef();
  if (wait.kind == WaitKind::EndOfFrame) {
    e.m_endOfFrame.push_back(runner);
  } else {
    e.m_waiting.push_back(runner);
  }
}

std::exception_ptr TakeWaitError(Coroutine* runner) {
  return runner ? std::exchange(runner->m_waitError, nullptr) : nullptr;
}

bool IsDone(const AsyncOperation* operation) { return operation->isDone(); }
bool IsDone(const Coroutine* coroutine) { return coroutine->isDone(); }

void WaitAwaiter::await_suspend(Routine::Handle h) { SuspendOn(h.promise().runner, h, m_wait); }

bool PredicateAwaiter::await_ready() {
  if (!m_predicate) throw std::invalid_argument("WaitUntil/WaitWhile without a predicate");
  return m_predicate() != m_negate;
}

void PredicateAwaiter::await_suspend(Routine::Handle h) {
  m_runner = h.promise().runner;
  SuspendOn(m_runner, h,
            {.kind = WaitKind::Predicate, .predicate = &m_predicate, .negate = m_negate});
}

void PredicateAwaiter::await_resume() {
  if (std::exception_ptr e = TakeWaitError(m_runner)) std::rethrow_exception(e);
}

void AsyncOperationAwaiter::await_suspend(Routine::Handle h) {
  SuspendOn(h.promise().runner, h, {.kind = WaitKind::AsyncOperation, .operation = m_op});
}

void CoroutineAwaiter::await_suspend(Routine::Handle h) {
  Coroutine* runner = h.promise().runner;
  if (m_target == runner) {
    Debug::LogError("A routine cannot wait for its own end; it goes on next frame");
    SuspendOn(runner, h, {.kind = WaitKind::NextFrame});
    return;
  }
  SuspendOn(runner, h, {.kind = WaitKind::Coroutine, .coroutine = m_target});
}

bool RoutineAwaiter::await_ready() const noexcept {
  return !m_child->m_handle || m_child->m_handle.done();
}

std::coroutine_handle<> RoutineAwaiter::await_suspend(Routine::Handle parent) noexcept {
  Routine::promise_type& child = m_child->m_handle.promise();
  child.continuation = parent;
  child.runner = parent.promise().runner;
  return m_child->m_handle;
}

void RoutineAwaiter::await_resume() {
  if (m_child->m_handle) {
    if (std::exception_ptr e = m_child->m_handle.promise().exception) std::rethrow_exception(e);
  }
}

}  // namespace detail

Coroutine::Coroutine(Engine* engine, MonoBehaviour* owner, Routine routine)
    : m_engine(engine), m_owner(owner), m_root(std::move(routine)) {}

Coroutine::~Coroutine() { ClearWait(); }

void Coroutine::Resume() {
  AddRef();
  m_running = true;
  std::coroutine_handle<> leaf = std::exchange(m_leaf, {});
  if (leaf) leaf.resume();
  m_running = false;
  if (m_root.done() || m_stopRequested) Finish();
  Release();
}

void Coroutine::Stop() {
  if (m_done) return;
  m_stopRequested = true;
  if (!m_running) Finish();
}

void Coroutine::Finish() {
  if (m_done) return;
  m_done = true;
  ClearWait();
  std::exception_ptr escaped;
  if (m_root.m_handle && m_root.m_handle.done()) escaped = m_root.m_handle.promise().exception;
  // Destroys the frames, nested ones included; their locals' destructors run now.
  Routine frames = std::move(m_root);
  frames = Routine();
  if (escaped) {
    std::string context = "in a routine";
    if (m_owner) {
      context += " of '" + m_owner->name() + "' (" + m_owner->componentType().name + ")";
    }
    try {
      std::rethrow_exception(escaped);
    } catch (const std::exception& ex) {
      Debug::Write(LogType::Exception, ex.what(), context);
    } catch (...) {
      Debug::Write(LogType::Exception, "unknown exception", context);
    }
  }
}

bool Coroutine::IsReady() {
  const Engine& e = *m_engine;
  switch (m_wait) {
    case detail::WaitKind::NextFrame:
      return e.m_frameCount > m_waitFrame;
    case detail::WaitKind::Seconds:
      return e.m_frameCount > m_waitFrame && e.m_time + 1e-9 >= m_waitUntil;
    case detail::WaitKind::SecondsRealtime:
      return e.m_frameCount > m_waitFrame && e.m_realtime + 1e-9 >= m_waitUntil;
    case detail::WaitKind::Predicate:
      try {
        return (*m_predicate)() != m_negate;
      } catch (...) {
        m_waitError = std::current_exception();  // rethrown inside the routine
        return true;
      }
    case detail::WaitKind::AsyncOperation:
      return !m_operation || m_operation->isDone();
    case detail::WaitKind::Coroutine:
      return m_awaited->m_done;
    default:
      return true;
  }
}

void Coroutine::ClearWait() {
  if (m_wait == detail::WaitKind::AsyncOperation && m_operation) m_operation->RemoveWaiter(this);
  if (m_wait == detail::WaitKind::Coroutine && m_awaited) m_awaited->Release();
  m_wait = detail::WaitKind::None;
  m_operation = nullptr;
  m_awaited = nullptr;
  m_predicate = nullptr;
}

}  // namespace engine
