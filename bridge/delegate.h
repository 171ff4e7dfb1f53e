// Delegate<R(A...)>: a host callable made from a Lua function (and optionally a self table), or
// from a host function.
//
// Scripts make one through the factory registered for its type (Binder::RegisterDelegate):
// `Action_int(fn)` or `Action_int(fn, self)`; a host parameter of a delegate type also accepts a
// plain Lua function. Two delegates made from the same function and the same self (or none)
// compare equal, so a handler can be removed with a new delegate made the same way. Calling one
// runs the Lua function protected: an error is logged with its stack trace and the call returns a
// default value. Main thread only (a copy may be destroyed on any thread; see bridge/lua_ref.h).
#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "bridge/lua_stack.h"

namespace bridge {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
 public:
  using Signature = R(A...);

  Delegate() = default;
  explicit Delegate(LuaFunction fn, LuaTable self = {})
      : m_Func(std::move(fn)), m_Self(std::move(self)) {}
  explicit Delegate(std::function<R(A...)> native)
      : m_Native(std::make_shared<std::function<R(A...)>>(std::move(native))) {}

  explicit operator bool() const { return m_Native ? bool(*m_Native) : m_Func.IsValid(); }
  const LuaFunction& function() const { return m_Func; }
  const LuaTable& self() const { return m_Self; }

  R operator()(A... args) const {
    if (m_Native) return (*m_Native)(std::forward<A>(args)...);
    if constexpr (std::is_void_v<R>) {
      if (m_Self.IsValid())
        m_Func.Call(m_Self, args...);
      else
        m_Func.Call(args...);
    } else {
      std::optional<R> r = m_Self.IsValid() ? m_Func.template Invoke<R>(m_Self, args...)
                                            : m_Func.template Invoke<R>(args...);
      return r ? std::move(*r) : R{};
    }
  }

  friend bool operator==(const Delegate& a, const Delegate& b) {
    if (a.m_Native || b.m_Native) return a.m_Native == b.m_Native;
    return a.m_Func.Identity() == b.m_Func.Identity() && a.m_Self.Identity() == b.m_Self.Identity();
  }

 private:
  LuaFunction m_Func;
  LuaTable m_Self;
  std::shared_ptr<std::function<R(A...)>> m_Native;
};

template <class Sig>
struct IsValueType<Delegate<Sig>> : std::true_type {};

template <class Sig>
struct Stack<Delegate<Sig>> {
  using D = Delegate<Sig>;
  static int Match(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t == LUA_TFUNCTION || t == LUA_TNIL || t == LUA_TNONE) return 1;
    ObjectBox* box = ToBox(L, i);
    return box && IsA(box, TypeId<D>()) ? 2 : 0;
  }
  static D Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t == LUA_TNIL || t == LUA_TNONE) return D();
    if (t == LUA_TFUNCTION) return D(LuaFunction(L, i));
    ObjectBox* box = ToBox(L, i);
    if (!box || !IsA(box, TypeId<D>()))
      throw BadArgument(i, "function or delegate expected, got " + TypeNameAt(L, i));
    return *static_cast<D*>(Upcast(box, TypeId<D>()));
  }
  static void Push(lua_State* L, const D& d) {
    if (!d) {
      lua_pushnil(L);
      return;
    }
    if (FindClass(L, TypeId<D>())) {
      auto copy = std::make_shared<D>(d);
      PushObjectPtr(L, copy.get(), AliveToken::Forever(), copy, {});
    } else {
      d.function().Push(L);
    }
  }
};

}  // namespace bridge
