// Binder: registers host classes, static libraries, enumerations, functions and delegate types
// with a LuaState, in nested modules with dotted names.
//
//   bridge::Binder b(state);
//   b.BeginModule("");                                   // the global module
//   b.BeginClass<NetManager, GameSocketClient>("NetManager")  // Lua-side base: a C++ base,
//       .Method("Connect", &NetManager::Connect)         // resolved when first needed, so it
//       .Method("Send", &NetManager::SendA, &NetManager::SendB)  // may be registered later
//       .Property("IsConnected", &NetManager::IsConnected)
//       .Field("m_VerifyPassed", &NetManager::m_VerifyPassed)
//       .Function("Instance", &NetManager::Instance)
//       .EndClass();
//   b.BeginModule("System"); b.RegisterDelegate<void(int)>("Action_int"); b.EndModule();
//   b.EndModule();
//
// Members: methods (member functions, or callables whose first parameter is the object as T* or
// T&), static functions, constructors (ClassName.New(...) and ClassName(...); the object is owned
// by the script), fields, properties (getter and optional setter), static fields and properties,
// constants. Several callables under one name are overloads, chosen by argument count, then by
// the best type match (number, int64/uint64, string, boolean, table, function, host object of a
// class); a trailing std::optional parameter may be left out. Instances compare equal when they
// are the same host object, and print as "ClassName: 0x..." unless a ToString is given.
//
// The call boundary: every bound C function runs the host code inside a try block and raises the
// Lua error only after every C++ object of the call has been destroyed. A wrong argument, a
// destroyed object or a host exception becomes a Lua error naming the class and the member
// ("bad argument #2 to 'NetManager.Connect' (number expected, got string)"). Lua errors raised
// inside (they unwind as foreign exceptions) pass through untouched and run destructors.
//
// DeferClass(fn) registers the class that `fn` registers only when it is first needed: a script
// touches its class table (which stands in the module from the start), or the host pushes an
// object of it or of a class derived from it. A function that registers more than one class, or
// does more than describe its class's members, is run at once. To learn its class, `fn` runs once
// first with every member it describes dropped; it is run again to register the class.
//
// Registering a class twice, or using a Binder after its state closed, throws std::logic_error.
// Main thread only; the registrations live as long as the state.
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bridge/delegate.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"

namespace bridge {

namespace detail {

template <class... A>
struct TypeList {
  static constexpr int size = sizeof...(A);
};

template <class F, class = void>
struct Fn;
template <class R, class... A>
struct Fn<R (*)(A...)> {
  using Ret = R;
  using Args = TypeList<A...>;
  static constexpr bool kMember = false;
};
template <class R, class... A>
struct Fn<R (*)(A...) noexcept> : Fn<R (*)(A...)> {};
template <class C, class R, class... A>
struct Fn<R (C::*)(A...)> {
  using Ret = R;
  using Class = C;
  using Args = TypeList<A...>;
  static constexpr bool kMember = true;
};
template <class C, class R, class... A>
struct Fn<R (C::*)(A...) const> : Fn<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Fn<R (C::*)(A...) noexcept> : Fn<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct Fn<R (C::*)(A...) const noexcept> : Fn<R (C::*)(A...)> {};
template <class M>
struct LambdaFn;
template <class L, class R, class... A>
struct LambdaFn<R (L::*)(A...) const> {
  using Ret = R;
  using Args = TypeList<A...>;
  static constexpr bool kMember = false;
};
template <class L, class R, class... A>
struct LambdaFn<R (L::*)(A...)> : LambdaFn<R (L::*)(A...) const> {};
template <class L, class R, class... A>
struct LambdaFn<R (L::*)(A...) const noexcept> : LambdaFn<R (L::*)(A...) const> {};
template <class F>
struct Fn<F, std::void_t<decltype(&F::operator())>> : LambdaFn<decltype(&F::operator())> {};

template <class List>
struct SplitFirst;
template <class First, class... Rest>
struct SplitFirst<TypeList<First, Rest...>> {
  using Head = First;
  using Tail = TypeList<Rest...>;
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// How many trailing parameters are std::optional (and may be left out).
template <class... A>
constexpr int TrailingOptional() {
  constexpr bool opt[] = {IsOptional<std::remove_cvref_t<A>>::value..., false};
  int n = 0;
  for (int i = static_cast<int>(sizeof...(A)) - 1; i >= 0 && opt[i]; --i) ++n;
  return n;
}

// The object a method runs on, from the Lua self at index 1.
template <class P>
struct SelfOf {
  using Bare = std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<P>>>;
  static decltype(auto) Get(lua_State* L) {
    Bare* p = GetObjectPtr<Bare>(L, 1, false);
    if constexpr (std::is_pointer_v<P>)
      return p;
    else
      return static_cast<P>(*p);
  }
};

}  // namespace detail

// One callable of an overload set. Its operations are plain function pointers that its kind
// sets: with virtual functions, every bound callable would bring a vtable and type info of its
// own, which the loader relocates into private pages of the program image.
struct Overload {
  using Op = int (*)(const Overload& self, lua_State* L, int first, int nargs);
  int arity = 0;     // Lua arguments, without self
  int minArity = 0;  // when trailing optional parameters are left out
  Op score = nullptr;
  Op call = nullptr;
  void (*destroy)(Overload* self) = nullptr;
  int Score(lua_State* L, int first, int nargs) const {  // 0: does not match
    return score(*this, L, first, nargs);
  }
  int Call(lua_State* L, int first, int nargs) const {  // results pushed
    return call(*this, L, first, nargs);
  }
};
struct OverloadDelete {
  void operator()(Overload* o) const { o->destroy(o); }
};
using OverloadPtr = std::unique_ptr<Overload, OverloadDelete>;

// All callables bound under one name; what a bound C function's upvalue points to.
struct OverloadSet : BoundCallable {
  std::string qualifiedName;  // "NetManager.Connect"
  bool isMethod = false;      // Lua argument 1 is the object
  std::vector<OverloadPtr> overloads;
  int Dispatch(lua_State* L) const;
};

// A field or property (instance or static). What it reaches (a field pointer, a getter and a
// setter) is held apart with plain functions to use it, like an Overload's: one class for every
// member, not a vtable for each.
struct Member : BoundCallable {
  std::string qualifiedName;
  bool isStatic = false;
  bool writable = false;
  const void* access = nullptr;
  void (*get)(const void* access, lua_State* L) = nullptr;
  void (*set)(const void* access, lua_State* L, int valueIndex) = nullptr;
  void (*release)(const void* access) = nullptr;
  ~Member() override {
    if (release) release(access);
  }
  void Get(lua_State* L) const { get(access, L); }  // object (if any) at 1; pushes 1
  void Set(lua_State* L, int valueIndex) const { set(access, L, valueIndex); }  // object at 1
};

// Several results of one call (the out parameters of an operation), pushed in order.
template <class... T>
struct Results : std::tuple<T...> {
  using Tuple = std::tuple<T...>;
  using Tuple::Tuple;
};

namespace detail {
template <class R>
struct IsResults : std::false_type {};
template <class... T>
struct IsResults<Results<T...>> : std::true_type {};
}  // namespace detail

// Pushes a call's return value; the number of Lua results.
template <class R, class V>
int PushReturn(lua_State* L, V&& v) {
  if constexpr (detail::IsResults<std::remove_cvref_t<R>>::value) {
    std::apply([L](const auto&... e) { (PushResult<decltype(e)>(L, e), ...); },
               static_cast<const typename std::remove_cvref_t<R>::Tuple&>(v));
    return static_cast<int>(std::tuple_size_v<typename std::remove_cvref_t<R>::Tuple>);
  } else {
    PushResult<R>(L, std::forward<V>(v));
    return 1;
  }
}

template <class F, class SelfParam, class R, class Args>
struct OverloadImpl;

template <class F, class SelfParam, class R, class... A>
struct OverloadImpl<F, SelfParam, R, detail::TypeList<A...>> : Overload {
  F fn;
  explicit OverloadImpl(F f) : fn(std::move(f)) {
    score = [](const Overload& o, lua_State* L, int first, int nargs) {
      return static_cast<const OverloadImpl&>(o).ScoreWith(L, first, nargs,
                                                           std::index_sequence_for<A...>{});
    };
    call = [](const Overload& o, lua_State* L, int first, int) {
      return static_cast<const OverloadImpl&>(o).CallWith(L, first,
                                                          std::index_sequence_for<A...>{});
    };
    destroy = [](Overload* o) { delete static_cast<OverloadImpl*>(o); };
    arity = static_cast<int>(sizeof...(A));
    minArity = arity - detail::TrailingOptional<A...>();
    if constexpr (sizeof...(A) > 0) {
      using Last = std::remove_cvref_t<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>>;
      if constexpr (std::is_same_v<Last, LuaVarArgs>) {
        minArity = arity - 1;  // the rest may be empty, or hold any number of values
        arity = std::numeric_limits<int>::max();
      }
    }
  }

 private:
  template <size_t... I>
  int ScoreWith([[maybe_unused]] lua_State* L, [[maybe_unused]] int first,
                [[maybe_unused]] int nargs, std::index_sequence<I...>) const {
    int total = 1;
    bool ok = true;
    [[maybe_unused]] auto one = [&](int m) {
      if (m <= 0) ok = false;
      total += m;
    };
    (one(static_cast<int>(I) < nargs ? Arg<A>::Match(L, first + static_cast<int>(I)) : 1), ...);
    return ok ? total : 0;
  }
  template <size_t... I>
  int CallWith(lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) const {
    // Braced initialisation evaluates the conversions left to right.
    [[maybe_unused]] std::tuple<typename Arg<A>::Held...> held{
        Arg<A>::Get(L, first + static_cast<int>(I))...};
    if constexpr (std::is_void_v<SelfParam>) {
      if constexpr (std::is_void_v<R>) {
        std::invoke(fn, Arg<A>::Use(std::get<I>(held))...);
        return 0;
      } else {
        return PushReturn<R>(L, std::invoke(fn, Arg<A>::Use(std::get<I>(held))...));
      }
    } else {
      decltype(auto) self = detail::SelfOf<SelfParam>::Get(L);
      if constexpr (std::is_void_v<R>) {
        std::invoke(fn, self, Arg<A>::Use(std::get<I>(held))...);
        return 0;
      } else {
        return PushReturn<R>(L, std::invoke(fn, self, Arg<A>::Use(std::get<I>(held))...));
      }
    }
  }
};

// Builds the overload of a callable; `asMethod` takes the object from Lua argument 1.
template <class F>
OverloadPtr MakeOverload(F f, bool asMethod) {
  using T = detail::Fn<F>;
  using R = typename T::Ret;
  if constexpr (T::kMember) {
    using C = typename T::Class;
    return OverloadPtr(new OverloadImpl<F, C*, R, typename T::Args>(std::move(f)));
  } else {
    if constexpr (T::Args::size > 0) {
      using S = detail::SplitFirst<typename T::Args>;
      using Head = typename S::Head;
      constexpr bool headIsObject =
          std::is_class_v<std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<Head>>>> &&
          (std::is_pointer_v<Head> || std::is_lvalue_reference_v<Head>);
      if constexpr (headIsObject) {
        if (asMethod)
          return OverloadPtr(new OverloadImpl<F, Head, R, typename S::Tail>(std::move(f)));
      }
    }
    if (asMethod) throw std::logic_error("a method needs the object as its first parameter");
    return OverloadPtr(new OverloadImpl<F, void, R, typename T::Args>(std::move(f)));
  }
}

class Binder;

// Registers a class that Binder::DeferClass holds back, on the thread `L` (what the class lookups
// and the class's stand-in table call on its first need); its class.
ClassInfo* ResolveDeferred(lua_State* L, BoundCallable* entry);

// Builds one class (or static library, or enumeration); EndClass() returns to the binder.
template <class T>
class ClassBuilder {
 public:
  ClassBuilder(Binder& binder, ClassInfo* info) : m_Binder(binder), m_Info(info) {}

  template <class... A>
  ClassBuilder& Constructor() {
    static_assert(std::is_constructible_v<T, A...>, "no such constructor");
    auto make = [](A... a) { return std::make_shared<T>(std::forward<A>(a)...); };
    AddCtor(MakeOverload(make, false));
    return *this;
  }
  template <class... F>
  ClassBuilder& Method(std::string_view name, F... fns) {
    (AddFn(name, MakeOverload(std::move(fns), true), true), ...);
    return *this;
  }
  template <class... F>
  ClassBuilder& Function(std::string_view name, F... fns) {
    (AddFn(name, MakeOverload(std::move(fns), false), false), ...);
    return *this;
  }
  template <class M, class C>
  ClassBuilder& Field(std::string_view name, M C::*field);
  template <class G, class S = std::nullptr_t>
  ClassBuilder& Property(std::string_view name, G getter, S setter = nullptr);
  template <class M>
  ClassBuilder& StaticField(std::string_view name, M* field);
  template <class G, class S = std::nullptr_t>
  ClassBuilder& StaticProperty(std::string_view name, G getter, S setter = nullptr);
  // A constant in the class table (enumeration values, class constants).
  template <class V>
  ClassBuilder& Value(std::string_view name, const V& value);
  // How instances print; `fn` takes const T& and returns something pushable (a string).
  template <class F>
  ClassBuilder& ToString(F fn);

  Binder& EndClass() { return m_Binder; }
  Binder& EndStaticLib() { return m_Binder; }
  Binder& EndEnum() { return m_Binder; }
  ClassInfo* info() const { return m_Info; }

 private:
  void AddFn(std::string_view name, OverloadPtr o, bool method);
  void AddCtor(OverloadPtr o);
  void AddMember(std::string_view name, std::unique_ptr<Member> m);

  Binder& m_Binder;
  ClassInfo* m_Info;
};

class Binder {
 public:
  explicit Binder(LuaState& state);
  // Works on `thread` (the state's main thread or one of its coroutines).
  Binder(LuaState& state, lua_State* thread);
  ~Binder();
  Binder(const Binder&) = delete;
  Binder& operator=(const Binder&) = delete;

  // Opens a module (dotted names nest; "" is the global module) inside the current one.
  Binder& BeginModule(std::string_view name);
  Binder& EndModule();

  // A class under its name in the current module. `Base` (a C++ base of T, or void) is its
  // Lua-side base.
  template <class T, class Base = void>
  ClassBuilder<T> BeginClass(std::string name) {
    void* (*toBase)(void*) = nullptr;
    int baseId = -1;
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>, "Base must be a base class of T");
      toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
      baseId = TypeId<Base>();
    }
    ClassInfo* info = CreateClass(std::move(name), TypeId<T>(), typeid(T), baseId, toBase);
    return ClassBuilder<T>(*this, info);
  }
  // A table of functions (no instances).
  ClassBuilder<void> BeginStaticLib(std::string name);
  // A table of named numbers; fill it with Value().
  ClassBuilder<void> BeginEnum(std::string name) { return BeginStaticLib(std::move(name)); }

  // A delegate type: a factory function `name(fn [, self])` in the current module returning a
  // host Delegate<Sig>. Bad arguments raise a Lua error.
  template <class Sig>
  Binder& RegisterDelegate(std::string name);

  // Registers the class `fn` registers (into the current module) when it is first needed.
  Binder& DeferClass(const std::function<void(Binder&)>& fn);
  // Whether the binder only looks for the class a deferred registration registers (its members
  // are dropped).
  bool Probing() const { return m_Probe != nullptr; }

  // Functions of the current module.
  template <class... F>
  Binder& Function(std::string_view name, F... fns) {
    auto set = NewSet(QualifiedName(name), false);
    (set->overloads.push_back(MakeOverload(std::move(fns), false)), ...);
    SetModuleFunction(name, set);
    return *this;
  }

  lua_State* L() const;
  LuaState& state() const { return m_State; }
  std::string QualifiedName(std::string_view member) const;

  // Internals used by ClassBuilder. `typeId` is TypeId<T>() of the class's host type, or
  // kNoTypeId for a table without instances (static libraries, enumerations), which is not
  // entered in the state's table of types.
  static constexpr int kNoTypeId = -1;
  ClassInfo* CreateClass(std::string name, int typeId, std::type_index type, int baseTypeId,
                         void* (*toBase)(void*), bool inModule = true);
  OverloadSet* NewSet(std::string qualifiedName, bool isMethod);
  void AddFunction(ClassInfo* cls, std::string_view name, OverloadPtr o, bool method);
  void AddConstructor(ClassInfo* cls, OverloadPtr o);
  void AddMember(ClassInfo* cls, std::string_view name, std::unique_ptr<Member> m);
  void AddValue(ClassInfo* cls, std::string_view name);  // value on the stack top; pops it
  void SetModuleFunction(std::string_view name, OverloadSet* set);

 private:
  struct Probe;
  friend ClassInfo* ResolveDeferred(lua_State* L, BoundCallable* entry);
  [[noreturn]] void StopProbe() const;
  lua_State* Thread() const;  // L() without ending a probe

  LuaState& m_State;
  lua_State* m_Thread = nullptr;  // null: the state's main thread
  Probe* m_Probe = nullptr;
  BoundCallable* m_Adopt = nullptr;  // the deferred class being registered: its table is kept
  int m_BaseTop = 0;
  std::vector<int> m_ModuleDepth;  // tables pushed by each open module
  std::vector<std::string> m_ModuleNames;
};

// ---- ClassBuilder templates ----

template <class T>
void ClassBuilder<T>::AddFn(std::string_view name, OverloadPtr o, bool method) {
  m_Binder.AddFunction(m_Info, name, std::move(o), method);
}
template <class T>
void ClassBuilder<T>::AddCtor(OverloadPtr o) {
  m_Binder.AddConstructor(m_Info, std::move(o));
}
template <class T>
void ClassBuilder<T>::AddMember(std::string_view name, std::unique_ptr<Member> m) {
  m_Binder.AddMember(m_Info, name, std::move(m));
}

namespace detail {

struct MemberKind {
  bool isStatic = false;
  bool writable = false;
};

// The member for the access `a` (one of the kinds below).
template <class A>
std::unique_ptr<Member> MakeMember(A a) {
  auto m = std::make_unique<Member>();
  m->isStatic = a.isStatic;
  m->writable = a.writable;
  m->access = new A(std::move(a));
  m->get = [](const void* x, lua_State* L) { static_cast<const A*>(x)->Get(L); };
  m->set = [](const void* x, lua_State* L, int v) { static_cast<const A*>(x)->Set(L, v); };
  m->release = [](const void* x) { delete static_cast<const A*>(x); };
  return m;
}

template <class C, class M>
struct FieldMember : MemberKind {
  M C::*field;
  explicit FieldMember(M C::*f) : field(f) { writable = !std::is_const_v<M>; }
  void Get(lua_State* L) const {
    C* self = GetObjectPtr<C>(L, 1, false);
    PushResult<M&>(L, self->*field);
  }
  void Set(lua_State* L, int v) const {
    if constexpr (!std::is_const_v<M>) {
      C* self = GetObjectPtr<C>(L, 1, false);
      self->*field = Stack<std::remove_cv_t<M>>::Get(L, v);
    }
  }
};

template <class S>
struct SetterValue {
  using Args = typename Fn<S>::Args;
  template <class List>
  struct Last;
  template <class... X>
  struct Last<TypeList<X...>> {
    using type = std::remove_cvref_t<std::tuple_element_t<sizeof...(X) - 1, std::tuple<X...>>>;
  };
  using type = typename Last<Args>::type;
};

template <class T, class G, class S>
struct PropertyMember : MemberKind {
  G getter;
  S setter;
  PropertyMember(G g, S s) : getter(std::move(g)), setter(std::move(s)) {
    writable = !std::is_same_v<S, std::nullptr_t>;
  }
  void Get(lua_State* L) const {
    T* self = GetObjectPtr<T>(L, 1, false);
    using R = typename Fn<G>::Ret;
    if constexpr (Fn<G>::kMember || std::is_invocable_v<const G&, T*>)
      PushResult<R>(L, std::invoke(getter, self));
    else
      PushResult<R>(L, std::invoke(getter, *self));
  }
  void Set(lua_State* L, int v) const {
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      T* self = GetObjectPtr<T>(L, 1, false);
      using V = typename SetterValue<S>::type;
      V value = Stack<V>::Get(L, v);
      if constexpr (Fn<S>::kMember || std::is_invocable_v<const S&, T*, V>)
        std::invoke(setter, self, std::move(value));
      else
        std::invoke(setter, *self, std::move(value));
    }
  }
};

template <class M>
struct StaticFieldMember : MemberKind {
  M* field;
  explicit StaticFieldMember(M* f) : field(f) {
    isStatic = true;
    writable = !std::is_const_v<M>;
  }
  void Get(lua_State* L) const { PushResult<M&>(L, *field); }
  void Set(lua_State* L, int v) const {
    if constexpr (!std::is_const_v<M>) *field = Stack<std::remove_cv_t<M>>::Get(L, v);
  }
};

template <class G, class S>
struct StaticPropertyMember : MemberKind {
  G getter;
  S setter;
  StaticPropertyMember(G g, S s) : getter(std::move(g)), setter(std::move(s)) {
    isStatic = true;
    writable = !std::is_same_v<S, std::nullptr_t>;
  }
  void Get(lua_State* L) const {
    using R = typename Fn<G>::Ret;
    PushResult<R>(L, std::invoke(getter));
  }
  void Set(lua_State* L, int v) const {
    if constexpr (!std::is_same_v<S, std::nullptr_t>) {
      using V = typename SetterValue<S>::type;
      std::invoke(setter, Stack<V>::Get(L, v));
    }
  }
};

}  // namespace detail

template <class T>
template <class M, class C>
ClassBuilder<T>& ClassBuilder<T>::Field(std::string_view name, M C::*field) {
  static_assert(std::is_base_of_v<C, T>, "field of another class");
  AddMember(name, detail::MakeMember(detail::FieldMember<C, M>(field)));
  return *this;
}

template <class T>
template <class G, class S>
ClassBuilder<T>& ClassBuilder<T>::Property(std::string_view name, G getter, S setter) {
  AddMember(name, detail::MakeMember(
                      detail::PropertyMember<T, G, S>(std::move(getter), std::move(setter))));
  return *this;
}

template <class T>
template <class M>
ClassBuilder<T>& ClassBuilder<T>::StaticField(std::string_view name, M* field) {
  AddMember(name, detail::MakeMember(detail::StaticFieldMember<M>(field)));
  return *this;
}

template <class T>
template <class G, class S>
ClassBuilder<T>& ClassBuilder<T>::StaticProperty(std::string_view name, G getter, S setter) {
  AddMember(name, detail::MakeMember(
                      detail::StaticPropertyMember<G, S>(std::move(getter), std::move(setter))));
  return *this;
}

template <class T>
template <class V>
ClassBuilder<T>& ClassBuilder<T>::Value(std::string_view name, const V& value) {
  if (m_Binder.Probing()) return *this;  // only the class is looked for
  Push(m_Binder.L(), value);
  m_Binder.AddValue(m_Info, name);
  return *this;
}

template <class T>
template <class F>
ClassBuilder<T>& ClassBuilder<T>::ToString(F fn) {
  static_assert(std::is_empty_v<F>, "the text function must not capture");
  m_Info->toString = [](lua_State* L, void* object) -> int {
    Push(L, F{}(*static_cast<const T*>(object)));
    return 1;
  };
  return *this;
}

// ---- delegates ----

namespace detail {
// A delegate factory's overload, `inner`, behind a check of its arguments: a bad first argument
// (not a function) must fail, not pick the nil-accepting conversion.
OverloadPtr FunctionFirst(OverloadPtr inner);

template <class Sig>
struct DelegateFactory {
  using D = Delegate<Sig>;
  static std::shared_ptr<D> Make(LuaFunction fn, std::optional<LuaTable> self) {
    if (!fn) throw BadArgument(1, "function expected");
    return std::make_shared<D>(std::move(fn), self ? std::move(*self) : LuaTable());
  }
};
}  // namespace detail

template <class Sig>
Binder& Binder::RegisterDelegate(std::string name) {
  using D = Delegate<Sig>;
  // Delegate types named apart that share one host signature are one host type: the first name
  // registers the type, every further name only its own factory (delegates made by either compare
  // equal).
  if (FindClass(L(), TypeId<D>()) == nullptr) {
    ClassInfo* info = CreateClass(name, TypeId<D>(), typeid(D), -1, nullptr, false);
    info->isDelegate = true;
    info->equals = [](const void* a, const void* b) {
      return *static_cast<const D*>(a) == *static_cast<const D*>(b);
    };
  }
  auto set = NewSet(QualifiedName(name), false);
  set->overloads.push_back(MakeOverload(
      +[](LuaFunction fn, std::optional<LuaTable> self) {
        return detail::DelegateFactory<Sig>::Make(std::move(fn), std::move(self));
      },
      false));
  set->overloads.back() = detail::FunctionFirst(std::move(set->overloads.back()));
  SetModuleFunction(name, set);
  return *this;
}

}  // namespace bridge
