// LuaCoroutine: Lua coroutines that wait on the engine's routines.
//
// Register(state, runner) installs these globals for scripts:
//   StartCoroutine(fn)      wraps fn as a Lua coroutine, runs it at once up to its first wait and
//                           returns the coroutine;
//   StopCoroutine(co)       cancels the coroutine's wait on the host: it is never resumed by the
//                           host again (nil and coroutines that do not wait are ignored);
//   WaitForSeconds(s)       waits s seconds of scaled time;
//   WaitForFixedUpdate()    waits until a fixed step has run (resumes after the Update pass of
//                           the first frame in which one has run since the wait began);
//   WaitForEndOfFrame()     waits until the end of the current frame;
//   Yield(x)                x nil: waits one frame; x a host asynchronous operation (or a class
//                           derived from it) or a host routine record: waits until it is done
//                           (no wait at all when it already is, or when it has been destroyed).
// The waits may only be called from inside a Lua coroutine (a Lua error otherwise). Each waiting
// coroutine is driven by one engine routine started on the runner; the routine resumes the
// coroutine when the wait is over and goes on with its next wait. The coroutine is resumed from
// inside a call on the state's main thread, so host code that asks whether the state is running
// a call (before closing it, say) sees that it is.
//
// A coroutine ends quietly (it is never resumed again) when the runner is destroyed or its game
// object is deactivated, or when the state is closed: a routine never resumes into a closed
// state. An error raised inside a resumed coroutine is logged as an error with the coroutine's
// stack trace; the coroutine is dead then and the frame goes on. A coroutine waiting on the host
// that some script resumes by hand drops that wait; its next wait starts afresh.
//
// Main thread only. The runner is borrowed through a checked handle; what Register installs
// lives as long as the state.
#pragma once

#include "bridge/lua_state.h"
#include "engine/component.h"

namespace bridge {

class LuaCoroutine {
 public:
  // Installs the globals above into `state`, with `runner` running the host routines. Calling it
  // again replaces the globals (coroutines already waiting keep their runner).
  static void Register(LuaState& state, engine::MonoBehaviour* runner);
};

}  // namespace bridge
