#include "bridge/lua_coroutine.h"

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "bridge/lua_ref.h"
#include "bridge/lua_stack.h"
#include "bridge/state_core.h"
#include "engine/async_operation.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace bridge {
namespace {

enum class WaitKind : std::uint8_t {
  None,
  Seconds,
  FixedUpdate,
  EndOfFrame,
  NextFrame,
  Operation,
  Routine
};

// What a coroutine waits for. `target` keeps the awaited host object's Lua value alive and is
// read again (checked) when the wait begins.
struct Request {
  WaitKind kind = WaitKind::None;
  double seconds = 0;
  LuaRef target;
};

// One Lua coroutine that the host drives.
struct Task {
  const void* key = nullptr;  // the coroutine's identity (its lua_State)
  LuaRef thread;              // keeps the coroutine alive while the host drives it
  Request pending;            // the wait asked for during the last resume
  engine::Coroutine* driver = nullptr;
  bool resuming = false;  // the driver (or StartCoroutine) is running the coroutine now
  bool stopped = false;
};

struct Support {
  engine::Handle<engine::MonoBehaviour> runner;
  std::unordered_map<const void*, std::shared_ptr<Task>> tasks;

  std::shared_ptr<Task> Find(const void* key) const {
    auto it = tasks.find(key);
    return it == tasks.end() ? nullptr : it->second;
  }
  void Erase(const std::shared_ptr<Task>& task) {
    auto it = tasks.find(task->key);
    if (it != tasks.end() && it->second == task) tasks.erase(it);
  }
};

// Keeps the support alive for the routines that outlive a state (the state owns one share).
struct SupportHolder : BoundCallable {
  std::shared_ptr<Support> support;
};

std::shared_ptr<Support> SupportOf(lua_State* L) {
  auto* holder = static_cast<SupportHolder*>(lua_touserdata(L, lua_upvalueindex(1)));
  return holder->support;
}

// Resumes `co` (suspended or fresh) with no arguments; an error is logged with its stack trace.
void ResumeThread(lua_State* from, lua_State* co) {
  int status = lua_resume(co, 0);
  if (status == 0 || status == LUA_YIELD) {
    lua_settop(co, 0);  // results and yielded values are not used
    return;
  }
  const char* message = lua_tostring(co, -1);
  lua_checkstack(from, 4);
  luaL_traceback(from, co, message ? message : "(error object is not a string)", 0);
  size_t len = 0;
  const char* text = lua_tolstring(from, -1, &len);
  LogLuaError("LuaCoroutine", std::string_view(text, len));
  lua_pop(from, 1);
}

// Runs on the main thread's stack: the resume happens inside a call of the state.
int ResumeTrampoline(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  if (co && lua_status(co) == LUA_YIELD) ResumeThread(L, co);
  return 0;
}

void ResumeFromHost(lua_State* L, const LuaRef& thread) {
  int top = lua_gettop(L);
  lua_pushcfunction(L, &ResumeTrampoline);
  thread.Push(L);
  if (lua_pcall(L, 1, 0, 0) != 0) {
    const char* message = lua_tostring(L, -1);
    LogLuaError("LuaCoroutine", message ? message : "?");
  }
  lua_settop(L, top);
}

// The awaited host object of a request, when it is still alive.
engine::AsyncOperation* OperationOf(lua_State* L, const LuaRef& target) {
  target.Push(L);
  ObjectBox* box = ToBox(L, -1);
  lua_pop(L, 1);
  if (!box || !box->IsAlive()) return nullptr;
  auto* op = static_cast<engine::AsyncOperation*>(Upcast(box, TypeId<engine::AsyncOperation>()));
  return op && !op->isDone() ? op : nullptr;
}

engine::Coroutine* RoutineOf(lua_State* L, const LuaRef& target) {
  target.Push(L);
  ObjectBox* box = ToBox(L, -1);
  lua_pop(L, 1);
  if (!box || !box->IsAlive()) return nullptr;
  auto* routine = static_cast<engine::Coroutine*>(Upcast(box, TypeId<engine::Coroutine>()));
  return routine && !routine->isDone() ? routine : nullptr;
}

// Whether the box's class is (or derives from) the class `typeId`, also once its object is gone.
bool DerivesFrom(const ObjectBox* box, int typeId) {
  for (ClassInfo* c = box->cls; c; c = c->Base())
    if (c->typeId == typeId) return true;
  return false;
}

struct TaskGuard {
  std::shared_ptr<Support> support;
  std::shared_ptr<Task> task;
  ~TaskGuard() { support->Erase(task); }
};

// The engine routine of one coroutine: waits, resumes, and goes on with the next wait.
engine::Routine Drive(std::shared_ptr<Support> support, std::shared_ptr<Task> task) {
  TaskGuard guard{support, task};
  for (;;) {
    Request request = std::exchange(task->pending, Request{});
    lua_State* L = task->thread.GetLuaState();
    if (request.kind == WaitKind::None || task->stopped || !L) co_return;
    switch (request.kind) {
      case WaitKind::Seconds: {
        engine::WaitForSeconds wait{request.seconds};
        co_await wait;
        break;
      }
      case WaitKind::FixedUpdate: {
        double since = engine::Time::fixedTime();
        engine::WaitUntil wait{[since] { return engine::Time::fixedTime() > since; }};
        co_await std::move(wait);
        break;
      }
      case WaitKind::EndOfFrame: {
        engine::WaitForEndOfFrame wait;
        co_await wait;
        break;
      }
      case WaitKind::NextFrame: {
        engine::NextFrame wait;
        co_await wait;
        break;
      }
      case WaitKind::Operation:
        if (engine::AsyncOperation* op = OperationOf(L, request.target)) co_await *op;
        break;
      case WaitKind::Routine:
        if (engine::Coroutine* routine = RoutineOf(L, request.target)) co_await routine;
        break;
      case WaitKind::None:
        break;
    }
    request = Request{};
    L = task->thread.GetLuaState();  // the state may have closed meanwhile
    if (!L || task->stopped) co_return;
    task->resuming = true;
    ResumeFromHost(L, task->thread);
    task->resuming = false;
  }
}

void StartDriver(const std::shared_ptr<Support>& support, const std::shared_ptr<Task>& task) {
  engine::MonoBehaviour* runner = support->runner.get();
  engine::Coroutine* driver = runner ? runner->StartCoroutine(Drive(support, task)) : nullptr;
  if (driver && !driver->isDone())
    task->driver = driver;
  else
    support->Erase(task);
}

// Asks for a wait of the running coroutine L and yields it.
int WaitOn(lua_State* L, Request request) {
  std::shared_ptr<Support> support = SupportOf(L);
  const void* key = L;
  std::shared_ptr<Task> task = support->Find(key);
  if (task && task->resuming) {
    // Driven by the host right now: the driver goes on with this wait once the resume returns.
    if (!task->stopped) task->pending = std::move(request);
  } else {
    if (task) {
      // Resumed by hand while it waited: that wait is void.
      support->Erase(task);
      if (engine::MonoBehaviour* runner = support->runner.get())
        runner->StopCoroutine(task->driver);
    }
    if (support->runner) {
      task = std::make_shared<Task>();
      task->key = key;
      lua_pushthread(L);
      task->thread = LuaRef(L, -1);
      lua_pop(L, 1);
      task->pending = std::move(request);
      support->tasks[key] = task;
      StartDriver(support, task);
    }
  }
  task.reset();
  support.reset();
  return lua_yield(L, 0);
}

void CheckInCoroutine(lua_State* L, const char* name) {
  if (lua_pushthread(L)) {
    lua_pop(L, 1);
    luaL_error(L, "%s: not inside a coroutine", name);
  }
  lua_pop(L, 1);
}

int LuaWaitForSeconds(lua_State* L) {
  double seconds = luaL_checknumber(L, 1);
  CheckInCoroutine(L, "WaitForSeconds");
  Request request;
  request.kind = WaitKind::Seconds;
  request.seconds = seconds;
  return WaitOn(L, std::move(request));
}

int LuaWaitForFixedUpdate(lua_State* L) {
  CheckInCoroutine(L, "WaitForFixedUpdate");
  Request request;
  request.kind = WaitKind::FixedUpdate;
  return WaitOn(L, std::move(request));
}

int LuaWaitForEndOfFrame(lua_State* L) {
  CheckInCoroutine(L, "WaitForEndOfFrame");
  Request request;
  request.kind = WaitKind::EndOfFrame;
  return WaitOn(L, std::move(request));
}

int LuaYield(lua_State* L) {
  CheckInCoroutine(L, "Yield");
  if (lua_isnoneornil(L, 1)) {
    Request request;
    request.kind = WaitKind::NextFrame;
    return WaitOn(L, std::move(request));
  }
  ObjectBox* box = ToBox(L, 1);
  bool isOperation = box && DerivesFrom(box, TypeId<engine::AsyncOperation>());
  bool isRoutine = box && !isOperation && DerivesFrom(box, TypeId<engine::Coroutine>());
  if (!isOperation && !isRoutine) {
    lua_pushfstring(L, "nil, an asynchronous operation or a routine expected, got %s",
                    TypeNameAt(L, 1).c_str());
    return luaL_argerror(L, 1, lua_tostring(L, -1));
  }
  // Done or destroyed: nothing to wait for.
  LuaRef target(L, 1);
  bool waits = isOperation ? OperationOf(L, target) != nullptr : RoutineOf(L, target) != nullptr;
  if (!waits) return 0;
  Request request;
  request.kind = isOperation ? WaitKind::Operation : WaitKind::Routine;
  request.target = std::move(target);
  return WaitOn(L, std::move(request));
}

int LuaStartCoroutine(lua_State* L) {
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_State* co = lua_newthread(L);
  int threadIndex = lua_gettop(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, co, 1);
  {
    std::shared_ptr<Support> support = SupportOf(L);
    auto task = std::make_shared<Task>();
    task->key = co;
    task->thread = LuaRef(L, threadIndex);
    task->resuming = true;
    support->tasks[co] = task;
    ResumeThread(L, co);
    task->resuming = false;
    if (task->pending.kind != WaitKind::None && !task->stopped && lua_status(co) == LUA_YIELD)
      StartDriver(support, task);
    else
      support->Erase(task);
  }
  lua_settop(L, threadIndex);
  return 1;
}

int LuaStopCoroutine(lua_State* L) {
  if (lua_isnoneornil(L, 1)) return 0;
  luaL_checktype(L, 1, LUA_TTHREAD);
  const void* key = lua_tothread(L, 1);
  std::shared_ptr<Support> support = SupportOf(L);
  std::shared_ptr<Task> task = support->Find(key);
  if (!task) return 0;
  if (task->resuming) {
    // Running now (it stops itself, or it resumed the caller): its next wait ends it.
    task->stopped = true;
    task->pending = Request{};
    return 0;
  }
  support->Erase(task);
  if (engine::MonoBehaviour* runner = support->runner.get()) runner->StopCoroutine(task->driver);
  return 0;
}

}  // namespace

void LuaCoroutine::Register(LuaState& state, engine::MonoBehaviour* runner) {
  lua_State* L = state.L();
  StateCore* core = L ? CoreOf(L) : nullptr;
  if (!core) return;
  auto holder = std::make_unique<SupportHolder>();
  holder->support = std::make_shared<Support>();
  holder->support->runner = engine::Handle<engine::MonoBehaviour>(runner);
  void* upvalue = holder.get();
  core->callables.push_back(std::move(holder));
  const luaL_Reg functions[] = {
      {"WaitForSeconds", &LuaWaitForSeconds},       {"WaitForFixedUpdate", &LuaWaitForFixedUpdate},
      {"WaitForEndOfFrame", &LuaWaitForEndOfFrame}, {"Yield", &LuaYield},
      {"StartCoroutine", &LuaStartCoroutine},       {"StopCoroutine", &LuaStopCoroutine},
  };
  for (const luaL_Reg& fn : functions) {
    lua_pushlightuserdata(L, upvalue);
    lua_pushcclosure(L, fn.func, 1);
    lua_setglobal(L, fn.name);
  }
}

}  // namespace bridge
