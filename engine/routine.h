// Resumable routines as C++20 coroutines, run by the engine's frame loop.
//
//   Routine Blink(GameObject* go) {
//     for (;;) {
//       go->SetActive(!go->activeSelf());
//       co_await WaitForSeconds{0.5};
//     }
//   }
//   Coroutine* c = someMonoBehaviour->StartCoroutine(Blink(go));
//
// Main thread only. A Routine owns its coroutine frame; it is lazily started: nothing runs until
// it is started with MonoBehaviour::StartCoroutine (which runs it at once up to its first
// suspension) or awaited by another routine. The engine's Coroutine record of a started routine
// is owned by the component that started it.
//
// What a routine may await (nothing else compiles):
//   co_await NextFrame{};                  after the Update pass of the next frame
//   co_await WaitForSeconds{s};            after the Update pass of a later frame once s seconds
//                                          of scaled time have passed
//   co_await WaitForSecondsRealtime{s};    the same in unscaled real time
//   co_await WaitForEndOfFrame{};          at the end of the current frame (after LateUpdate)
//   co_await WaitUntil{pred};              not at all when pred() already holds, else checked
//   co_await WaitWhile{pred};              after each Update pass until it holds (WaitWhile: until
//                                          it no longer holds)
//   co_await OtherRoutine();               runs the nested routine inline; the caller resumes
//                                          when it ends (an exception it throws is rethrown here)
//   co_await *asyncOperation;              when the operation is done (at once if it is already);
//                                          a destroyed operation counts as done
//   co_await coroutine;                    (a Coroutine*) when that routine has ended
//
// A coroutine lambda must not capture anything: captures live in the lambda object, which is
// gone once the call has returned the Routine; pass what it needs as parameters instead.
//
// A routine ends when it returns, when it is stopped, when its component is destroyed or when
// the component's game object becomes inactive; its coroutine frames (nested ones included) are
// destroyed then. An exception escaping a routine ends it (and rethrows in the routine awaiting
// it, up the chain); one escaping the outermost routine is logged with Debug::LogException
// (message: the exception's what()) and the frame goes on.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace engine {

class AsyncOperation;
class Coroutine;
class Engine;
class MonoBehaviour;

struct NextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {
  double seconds = 0;
};
struct WaitForSecondsRealtime {
  double seconds = 0;
};
struct WaitUntil {
  std::function<bool()> predicate;
};
struct WaitWhile {
  std::function<bool()> predicate;
};

namespace detail {

enum class WaitKind : std::uint8_t {
  None,
  NextFrame,
  Seconds,
  SecondsRealtime,
  Predicate,
  AsyncOperation,
  Coroutine,
  EndOfFrame,
};

struct WaitSpec {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
  const std::function<bool()>* predicate = nullptr;
  bool negate = false;
  AsyncOperation* operation = nullptr;
  Coroutine* coroutine = nullptr;
};

// Registers the suspended routine `leaf` of `runner` with the engine.
void SuspendOn(Coroutine* runner, std::coroutine_handle<> leaf, const WaitSpec& wait);
// An exception raised while the engine checked the wait (a predicate that threw), or null.
std::exception_ptr TakeWaitError(Coroutine* runner);
bool IsDone(const AsyncOperation* operation);
bool IsDone(const Coroutine* coroutine);

class RoutineAwaiter;

}  // namespace detail

class [[nodiscard]] Routine {
 public:
  class promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      Reset();
      m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  // Holds a coroutine frame.
  explicit operator bool() const { return static_cast<bool>(m_handle); }
  // Has run to its end (returned or thrown).
  bool done() const { return m_handle && m_handle.done(); }

 private:
  friend class Coroutine;
  friend class MonoBehaviour;
  friend class detail::RoutineAwaiter;
  explicit Routine(Handle h) : m_handle(h) {}
  void Reset() {
    if (m_handle) std::exchange(m_handle, {}).destroy();
  }

  Handle m_handle;
};

namespace detail {

// Waits that the engine resumes (frames, seconds, end of frame).
class WaitAwaiter {
 public:
  explicit WaitAwaiter(WaitSpec wait) : m_wait(wait) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h);
  void await_resume() {}

 private:
  WaitSpec m_wait;
};

// WaitUntil / WaitWhile: owns the predicate while the routine waits.
class PredicateAwaiter {
 public:
  PredicateAwaiter(std::function<bool()> predicate, bool negate)
      : m_predicate(std::move(predicate)), m_negate(negate) {}
  bool await_ready();
  void await_suspend(Routine::Handle h);
  void await_resume();

 private:
  std::function<bool()> m_predicate;
  bool m_negate;
  Coroutine* m_runner = nullptr;
};

class AsyncOperationAwaiter {
 public:
  explicit AsyncOperationAwaiter(AsyncOperation* op) : m_op(op) {}
  bool await_ready() const { return !m_op || IsDone(m_op); }
  void await_suspend(Routine::Handle h);
  void await_resume() {}

 private:
  AsyncOperation* m_op;
};

class CoroutineAwaiter {
 public:
  explicit CoroutineAwaiter(Coroutine* target) : m_target(target) {}
  bool await_ready() const { return !m_target || IsDone(m_target); }
  void await_suspend(Routine::Handle h);
  void await_resume() {}

 private:
  Coroutine* m_target;
};

// A nested routine: starts it inline (symmetric transfer) and resumes the caller when it ends.
class RoutineAwaiter {
 public:
  explicit RoutineAwaiter(Routine* child) : m_child(child) {}
  explicit RoutineAwaiter(Routine&& child) : m_owned(std::move(child)), m_child(&m_owned) {}
  RoutineAwaiter(RoutineAwaiter&& other) noexcept
      : m_owned(std::move(other.m_owned)),
        m_child(other.m_child == &other.m_owned ? &m_owned : other.m_child) {}
  bool await_ready() const noexcept;
  std::coroutine_handle<> await_suspend(Routine::Handle parent) noexcept;
  void await_resume();

 private:
  Routine m_owned;
  Routine* m_child;
};

}  // namespace detail

class Routine::promise_type {
 public:
  Routine get_return_object() noexcept { return Routine(Handle::from_promise(*this)); }
  std::suspend_always initial_suspend() noexcept { return {}; }
  auto final_suspend() noexcept {
    struct Final {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        std::coroutine_handle<> parent = h.promise().continuation;
        return parent ? parent : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    return Final{};
  }
  void return_void() noexcept {}
  void unhandled_exception() noexcept { exception = std::current_exception(); }

  detail::WaitAwaiter await_transform(NextFrame) {
    return detail::WaitAwaiter({.kind = detail::WaitKind::NextFrame});
  }
  detail::WaitAwaiter await_transform(WaitForEndOfFrame) {
    return detail::WaitAwaiter({.kind = detail::WaitKind::EndOfFrame});
  }
  detail::WaitAwaiter await_transform(WaitForSeconds w) {
    return detail::WaitAwaiter({.kind = detail::WaitKind::Seconds, .seconds = w.seconds});
  }
  detail::WaitAwaiter await_transform(WaitForSecondsRealtime w) {
    return detail::WaitAwaiter({.kind = detail::WaitKind::SecondsRealtime, .seconds = w.seconds});
  }
  detail::PredicateAwaiter await_transform(WaitUntil w) {
    return detail::PredicateAwaiter(std::move(w.predicate), false);
  }
  detail::PredicateAwaiter await_transform(WaitWhile w) {
    return detail::PredicateAwaiter(std::move(w.predicate), true);
  }
  detail::AsyncOperationAwaiter await_transform(AsyncOperation& op) {
    return detail::AsyncOperationAwaiter(&op);
  }
  detail::CoroutineAwaiter await_transform(Coroutine* c) { return detail::CoroutineAwaiter(c); }
  detail::CoroutineAwaiter await_transform(Coroutine& c) { return detail::CoroutineAwaiter(&c); }
  detail::RoutineAwaiter await_transform(Routine&& r) {
    return detail::RoutineAwaiter(std::move(r));
  }
  detail::RoutineAwaiter await_transform(Routine& r) { return detail::RoutineAwaiter(&r); }

  // Set by the engine: the record of the outermost routine, the awaiting routine, and what
  // escaped this one.
  Coroutine* runner = nullptr;
  std::coroutine_handle<> continuation;
  std::exception_ptr exception;
};

// The engine's record of a routine started with MonoBehaviour::StartCoroutine.
class Coroutine {
 public:
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;

  // The routine has ended (returned, thrown or stopped).
  bool isDone() const { return m_done; }
  // The component that started it; null once that component's memory is gone.
  MonoBehaviour* owner() const { return m_owner; }

 private:
  friend class MonoBehaviour;
  friend class Engine;
  friend class AsyncOperation;
  friend void detail::SuspendOn(Coroutine*, std::coroutine_handle<>, const detail::WaitSpec&);
  friend std::exception_ptr detail::TakeWaitError(Coroutine*);

  Coroutine(Engine* engine, MonoBehaviour* owner, Routine routine);
  ~Coroutine();

  void AddRef() { ++m_refs; }
  void Release() {
    if (--m_refs == 0) delete this;
  }
  // Runs the routine until it suspends again or ends.
  void Resume();
  // Ends the routine now, or at its next suspension when it is running.
  void Stop();
  void Finish();
  // Whether the engine may resume it now (checked after the Update pass).
  bool IsReady();
  void ClearWait();

  Engine* m_engine;
  MonoBehaviour* m_owner;
  Routine m_root;
  std::coroutine_handle<> m_leaf;  // the innermost suspended routine
  detail::WaitKind m_wait = detail::WaitKind::None;
  bool m_negate = false;
  bool m_running = false;
  bool m_stopRequested = false;
  bool m_done = false;
  int m_refs = 0;
  int m_waitFrame = 0;
  double m_waitUntil = 0;
  const std::function<bool()>* m_predicate = nullptr;
  AsyncOperation* m_operation = nullptr;
  Coroutine* m_awaited = nullptr;
  std::exception_ptr m_waitError;
};

}  // namespace engine
