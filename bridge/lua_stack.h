// Conversions between host values and the Lua stack, and the boxes that carry host objects.
//
// Stack<T> converts one type: Match() scores a stack slot (0 no, 1 convertible, 2 exact; used to
// choose among overloads), Get() reads it (throwing BadArgument on a mismatch) and Push() pushes.
// Supported: bool, integers (range-checked), float/double, std::string / std::string_view /
// const char*, Bytes (any bytes, as Lua strings), signed and unsigned 64-bit integers (boxed, all
// 64 bits kept both ways; numbers are accepted where they are integral), enums (numbers),
// std::optional, std::vector (array tables), LuaFunction, LuaTable, delegates, and host objects of
// registered classes: T* (nil is null), T& (not nil), std::shared_ptr<T> / std::weak_ptr<T>, and
// copyable classes by value (a copy owned by the script).
//
// Host objects reach scripts as checked handles (ObjectBox): the box holds the pointer and an
// AliveToken; ObjectTraits<T>::Token decides the token for a raw T*. Every engine::Object (game
// objects, components, singletons, and every class derived from them) carries its engine handle,
// so it reads dead once destroyed; any other raw pointer counts as living for ever (raw pointers
// of other classes are for host objects that outlive the state; objects that can die otherwise
// are pushed as shared_ptr/weak_ptr). A destroyed object used by a script raises a Lua error
// naming its class.
//
// Main thread only (the Lua state's thread). Nothing here raises a Lua error: mismatches throw
// C++ exceptions that the binder's call boundary turns into Lua errors.
#pragma once

#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "bridge/alive_token.h"
#include "bridge/lua_ref.h"
#include "bridge/state_core.h"
#include "engine/handle.h"
#include "engine/object.h"

namespace bridge {

// Byte buffers: any bytes, carried as Lua strings.
using Bytes = std::vector<std::uint8_t>;

// An error raised towards the script (becomes a Lua error at the call boundary).
class ScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A wrong argument; the boundary adds the class, the member and the position.
class BadArgument : public ScriptError {
 public:
  BadArgument(int index, std::string detail)
      : ScriptError(detail), m_Index(index), m_Detail(std::move(detail)) {}
  int index() const { return m_Index; }
  const std::string& detail() const { return m_Detail; }

 private:
  int m_Index;
  std::string m_Detail;
};

// An error of a protected call into Lua: the message and the stack trace.
class LuaException : public std::runtime_error {
 public:
  LuaException(std::string message, std::string stackTrace)
      : std::runtime_error(message), m_StackTrace(std::move(stackTrace)) {}
  const std::string& stackTrace() const { return m_StackTrace; }

 private:
  std::string m_StackTrace;
};

// Small dense ids of host types, for the per-state class tables.
int NextTypeId();
template <class T>
int TypeId() {
  static const int id = NextTypeId();
  return id;
}

struct ClassInfo {
  std::string name;      // "NetManager"
  std::string fullName;  // "QNNetwork.NetManager"
  int typeId = -1;
  std::type_index type = typeid(void);
  int baseTypeId = -1;               // the Lua-side base (a C++ base), resolved late
  void* (*toBase)(void*) = nullptr;  // pointer to this class -> pointer to the base
  ClassInfo* base = nullptr;
  StateCore* core = nullptr;
  int metaRef = -2;     // instance metatable
  int membersRef = -2;  // instance methods (functions)
  int gettersRef = -2;  // instance getters (lightuserdata Member*)
  int settersRef = -2;  // instance setters (lightuserdata Member*)
  int classRef = -2;    // the class table (static functions, constructors, enum values)
  int staticGetRef = -2;
  int staticSetRef = -2;
  int (*toString)(lua_State* L, void* object) = nullptr;   // pushes a text; optional
  bool (*equals)(const void* a, const void* b) = nullptr;  // value equality; optional
  bool isDelegate = false;

  ClassInfo* Base();  // resolves the base on first need; null when none (yet)
};

inline constexpr std::uint32_t kObjectBoxMagic = 0x4f424a42;  // "BJBO"

struct ObjectBox {
  std::uint32_t magic = kObjectBoxMagic;
  void* ptr = nullptr;             // pointer to an object of class `cls`
  const void* identity = nullptr;  // most-derived address (equality, identity cache)
  ClassInfo* cls = nullptr;
  AliveToken alive;
  std::shared_ptr<void> owner;  // set when the script shares ownership
  std::weak_ptr<void> weakOwner;

  bool IsAlive() const { return ptr != nullptr && alive.IsAlive(); }
};

// The box at `index`, or null when the value is not a host object.
inline ObjectBox* ToBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ObjectBox))
    return nullptr;
  auto* box = static_cast<ObjectBox*>(lua_touserdata(L, index));
  return box->magic == kObjectBoxMagic ? box : nullptr;
}

// The box's pointer as a pointer to the class `typeId` (a base of the box's class, or the class),
// or null when the box's class does not derive from it.
void* Upcast(const ObjectBox* box, int typeId);
// Whether the box's class is (or derives from) the class `typeId`.
inline bool IsA(const ObjectBox* box, int typeId) { return Upcast(box, typeId) != nullptr; }

// Pushes a host object (identity-cached: the same living object gives the same userdata).
void PushObject(lua_State* L, void* ptr, const void* identity, ClassInfo* cls, AliveToken alive,
                std::shared_ptr<void> owner, std::weak_ptr<void> weakOwner);
// The registered class of a type in the state of L, null when not registered.
ClassInfo* FindClass(lua_State* L, int typeId);
ClassInfo* FindClassByType(lua_State* L, std::type_index type);

// Name of the Lua type at index, for messages ("number", "nil", "NetManager", ...).
std::string TypeNameAt(lua_State* L, int index);

// Liveness of raw pointers of T pushed to scripts: engine objects are checked through their
// engine handle (the token reads the handle, which is safe from any thread); anything else lives
// for ever. The one definition for every type: do not specialise it.
template <class T>
struct ObjectTraits {
  static AliveToken Token(T* object) {
    if constexpr (std::is_base_of_v<engine::Object, T>) {
      if (!object || !object->IsAlive()) return AliveToken::Dead();
      return AliveToken::Of(
          std::make_shared<engine::Handle<engine::Object>>(static_cast<engine::Object*>(object)),
          [](const engine::Handle<engine::Object>& h) { return h.get() != nullptr; });
    } else {
      return AliveToken::Forever();
    }
  }
};

// Boxed 64-bit integers.
inline constexpr std::uint32_t kInt64BoxMagic = 0x34364942;  // "BI64"
struct Int64Box {
  std::uint32_t magic = kInt64BoxMagic;
  bool isUnsigned = false;
  std::uint64_t bits = 0;
};
inline Int64Box* ToInt64Box(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(Int64Box))
    return nullptr;
  auto* box = static_cast<Int64Box*>(lua_touserdata(L, index));
  return box->magic == kInt64BoxMagic ? box : nullptr;
}
void PushInt64(lua_State* L, std::int64_t value);
void PushUInt64(lua_State* L, std::uint64_t value);
// Reads a 64-bit value (box, integral number or decimal string); false when not convertible.
bool ReadInt64(lua_State* L, int index, std::int64_t* out);
bool ReadUInt64(lua_State* L, int index, std::uint64_t* out);

template <class T, class = void>
struct Stack;

// Class types with a conversion of their own (not host objects); specialise for new ones.
template <class T>
struct IsValueType : std::false_type {};
template <>
struct IsValueType<std::string> : std::true_type {};
template <>
struct IsValueType<std::string_view> : std::true_type {};
template <class T>
struct IsValueType<std::vector<T>> : std::true_type {};
template <class T>
struct IsValueType<std::optional<T>> : std::true_type {};
template <class T>
struct IsValueType<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsValueType<std::weak_ptr<T>> : std::true_type {};
template <>
struct IsValueType<LuaRef> : std::true_type {};
template <>
struct IsValueType<LuaFunction> : std::true_type {};
template <>
struct IsValueType<LuaTable> : std::true_type {};

template <class T>
concept HasStack = requires {
  Stack<T>::Push;
};

// ---- primitive types ----

template <>
struct Stack<bool> {
  static int Match(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN ? 2 : 0; }
  static bool Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TBOOLEAN) throw BadArgument(i, "boolean expected");
    return lua_toboolean(L, i) != 0;
  }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

template <class T>
struct Stack<
    T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && (sizeof(T) < 8)>> {
  static int Match(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TNUMBER) return 2;
    return ToInt64Box(L, i) ? 1 : 0;
  }
  static T Get(lua_State* L, int i) {
    if (lua_type(L, i) == LUA_TNUMBER) {
      double d = lua_tonumber(L, i);
      // Fractions truncate towards zero; values outside the type's range are refused.
      if (!(d > static_cast<double>(std::numeric_limits<T>::min()) - 1.0 &&
            d < static_cast<double>(std::numeric_limits<T>::max()) + 1.0))
        throw BadArgument(i, "number out of range");
      return static_cast<T>(d);
    }
    if (Int64Box* b = ToInt64Box(L, i)) {
      bool fits = b->isUnsigned
                      ? b->bits <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                      : (static_cast<std::int64_t>(b->bits) >= std::numeric_limits<T>::min() &&
                         static_cast<std::int64_t>(b->bits) <= std::numeric_limits<T>::max());
      if (!fits) throw BadArgument(i, "number out of range");
      return static_cast<T>(b->bits);
    }
    throw BadArgument(i, "number expected");
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 8>> {
  static constexpr bool kSigned = std::is_signed_v<T>;
  static int Match(lua_State* L, int i) {
    if (Int64Box* b = ToInt64Box(L, i)) return b->isUnsigned != kSigned ? 2 : 1;
    return lua_type(L, i) == LUA_TNUMBER ? 1 : 0;
  }
  static T Get(lua_State* L, int i) {
    if constexpr (kSigned) {
      std::int64_t v;
      if (!ReadInt64(L, i, &v)) throw BadArgument(i, "int64 expected");
      return static_cast<T>(v);
    } else {
      std::uint64_t v;
      if (!ReadUInt64(L, i, &v)) throw BadArgument(i, "uint64 expected");
      return static_cast<T>(v);
    }
  }
  static void Push(lua_State* L, T v) {
    if constexpr (kSigned)
      PushInt64(L, static_cast<std::int64_t>(v));
    else
      PushUInt64(L, static_cast<std::uint64_t>(v));
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static int Match(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER ? 2 : 0; }
  static T Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TNUMBER) throw BadArgument(i, "number expected");
    return static_cast<T>(lua_tonumber(L, i));
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using U = std::underlying_type_t<T>;
  static int Match(lua_State* L, int i) { return Stack<U>::Match(L, i); }
  static T Get(lua_State* L, int i) { return static_cast<T>(Stack<U>::Get(L, i)); }
  static void Push(lua_State* L, T v) { Stack<U>::Push(L, static_cast<U>(v)); }
};

inline int MatchString(lua_State* L, int i) {
  int t = lua_type(L, i);
  return t == LUA_TSTRING ? 2 : (t == LUA_TNUMBER ? 1 : 0);
}
inline std::string_view GetStringView(lua_State* L, int i) {
  int t = lua_type(L, i);
  if (t != LUA_TSTRING && t != LUA_TNUMBER) throw BadArgument(i, "string expected");
  size_t len = 0;
  const char* s = lua_tolstring(L, i, &len);
  return {s, len};
}

template <>
struct Stack<std::string> {
  static int Match(lua_State* L, int i) { return MatchString(L, i); }
  static std::string Get(lua_State* L, int i) { return std::string(GetStringView(L, i)); }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};
template <>
struct Stack<std::string_view> {
  static int Match(lua_State* L, int i) { return MatchString(L, i); }
  static std::string_view Get(lua_State* L, int i) { return GetStringView(L, i); }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};
template <>
struct Stack<const char*> {
  static int Match(lua_State* L, int i) { return lua_isnil(L, i) ? 1 : MatchString(L, i); }
  static const char* Get(lua_State* L, int i) {
    return lua_isnil(L, i) ? nullptr : GetStringView(L, i).data();
  }
  static void Push(lua_State* L, const char* v) {
    if (v)
      lua_pushstring(L, v);
    else
      lua_pushnil(L);
  }
};
template <>
struct Stack<Bytes> {
  static int Match(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING ? 2 : 0; }
  static Bytes Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TSTRING) throw BadArgument(i, "string (bytes) expected");
    size_t len = 0;
    const char* s = lua_tolstring(L, i, &len);
    return Bytes(reinterpret_cast<const std::uint8_t*>(s),
                 reinterpret_cast<const std::uint8_t*>(s) + len);
  }
  static void Push(lua_State* L, const Bytes& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
};

template <>
struct Stack<LuaFunction> {
  static int Match(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TFUNCTION ? 2 : (t == LUA_TNIL || t == LUA_TNONE ? 1 : 0);
  }
  static LuaFunction Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t != LUA_TFUNCTION && t != LUA_TNIL && t != LUA_TNONE)
      throw BadArgument(i, "function expected");
    return LuaFunction(L, i);
  }
  static void Push(lua_State* L, const LuaFunction& v) { v.Push(L); }
};
template <>
struct Stack<LuaTable> {
  static int Match(lua_State* L, int i) {
    int t = lua_type(L, i);
    return t == LUA_TTABLE ? 2 : (t == LUA_TNIL || t == LUA_TNONE ? 1 : 0);
  }
  static LuaTable Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    if (t != LUA_TTABLE && t != LUA_TNIL && t != LUA_TNONE) throw BadArgument(i, "table expected");
    return LuaTable(L, i);
  }
  static void Push(lua_State* L, const LuaTable& v) { v.Push(L); }
};
template <>
struct Stack<LuaRef> {
  static int Match(lua_State*, int) { return 1; }
  static LuaRef Get(lua_State* L, int i) { return LuaRef(L, i); }
  static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
};

// The remaining Lua arguments of a call, as the last parameter of a bound function: every value
// from its position to the top of the stack (none or many), read where they stand while the call
// runs.
struct LuaVarArgs {
  lua_State* L = nullptr;
  int first = 0;  // stack index of the first value
  int count = 0;
};
template <>
struct IsValueType<LuaVarArgs> : std::true_type {};
template <>
struct Stack<LuaVarArgs> {
  static int Match(lua_State*, int) { return 1; }
  static LuaVarArgs Get(lua_State* L, int i) {
    const int top = lua_gettop(L);
    return LuaVarArgs{L, i, top >= i ? top - i + 1 : 0};
  }
};

template <class T>
struct Stack<std::optional<T>> {
  static int Match(lua_State* L, int i) {
    return lua_isnoneornil(L, i) ? 1 : Stack<T>::Match(L, i);
  }
  static std::optional<T> Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Stack<T>::Get(L, i);
  }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v)
      Stack<T>::Push(L, *v);
    else
      lua_pushnil(L);
  }
};

template <class T>
T* GetObjectPtr(lua_State* L, int i, bool allowNil);

// Array tables; also a host object of the vector type itself when one is registered as a class
// (a list the script made), read as a copy.
template <class T>
struct Stack<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
  static bool IsList(lua_State* L, int i) {
    ObjectBox* box = ToBox(L, i);
    return box && IsA(box, TypeId<std::vector<T>>());
  }
  static int Match(lua_State* L, int i) {
    return lua_type(L, i) == LUA_TTABLE || IsList(L, i) ? 2 : 0;
  }
  static std::vector<T> Get(lua_State* L, int i) {
    if (lua_type(L, i) != LUA_TTABLE && IsList(L, i))
      return *GetObjectPtr<std::vector<T>>(L, i, false);
    if (lua_type(L, i) != LUA_TTABLE) throw BadArgument(i, "table expected");
    if (i < 0 && i > LUA_REGISTRYINDEX) i = lua_gettop(L) + i + 1;
    std::vector<T> out;
    int n = static_cast<int>(lua_objlen(L, i));
    out.reserve(static_cast<size_t>(n));
    for (int k = 1; k <= n; ++k) {
      lua_rawgeti(L, i, k);
      try {
        out.push_back(Stack<T>::Get(L, -1));
      } catch (const BadArgument& e) {
        std::string detail = "element " + std::to_string(k) + ": " + e.detail();
        if (detail.ends_with(" expected")) detail += ", got " + TypeNameAt(L, -1);
        lua_pop(L, 1);
        throw BadArgument(i, detail);
      }
      lua_pop(L, 1);
    }
    return out;
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t k = 0; k < v.size(); ++k) {
      Stack<T>::Push(L, v[k]);
      lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
  }
};

// ---- host objects ----

[[noreturn]] void ThrowNotRegistered(const char* typeName);
[[noreturn]] void ThrowDestroyed(int index, const ObjectBox* box);
[[noreturn]] void ThrowWrongObject(int index, lua_State* L, int typeId);

template <class T>
T* GetObjectPtr(lua_State* L, int i, bool allowNil) {
  int t = lua_type(L, i);
  if (t != LUA_TUSERDATA) {
    if (allowNil && (t == LUA_TNIL || t == LUA_TNONE)) return nullptr;
    ThrowWrongObject(i, L, TypeId<T>());
  }
  auto* box = static_cast<ObjectBox*>(lua_touserdata(L, i));
  if (lua_objlen(L, i) != sizeof(ObjectBox) || box->magic != kObjectBoxMagic)
    ThrowWrongObject(i, L, TypeId<T>());
  void* p = box->cls->typeId == TypeId<T>() ? box->ptr : Upcast(box, TypeId<T>());
  if (!p) ThrowWrongObject(i, L, TypeId<T>());
  if (!box->alive.IsAlive()) ThrowDestroyed(i, box);
  return static_cast<T*>(p);
}

inline int MatchObject(lua_State* L, int i, int typeId, bool allowNil) {
  if (lua_isnoneornil(L, i)) return allowNil ? 1 : 0;
  ObjectBox* box = ToBox(L, i);
  return box && IsA(box, typeId) ? 2 : 0;
}

template <class T>
void PushObjectPtr(lua_State* L, T* p, AliveToken token, std::shared_ptr<void> owner,
                   std::weak_ptr<void> weak) {
  using U = std::remove_cv_t<T>;
  if (!p) {
    lua_pushnil(L);
    return;
  }
  U* up = const_cast<U*>(p);
  if constexpr (std::is_polymorphic_v<U>) {
    const std::type_info& dyn = typeid(*up);
    if (dyn != typeid(U)) {
      if (ClassInfo* c = FindClassByType(L, dyn)) {
        void* full = dynamic_cast<void*>(up);
        PushObject(L, full, full, c, std::move(token), std::move(owner), std::move(weak));
        return;
      }
    }
    ClassInfo* c = FindClass(L, TypeId<U>());
    if (!c) ThrowNotRegistered(typeid(U).name());
    PushObject(L, up, dynamic_cast<const void*>(up), c, std::move(token), std::move(owner),
               std::move(weak));
  } else {
    ClassInfo* c = FindClass(L, TypeId<U>());
    if (!c) ThrowNotRegistered(typeid(U).name());
    PushObject(L, up, up, c, std::move(token), std::move(owner), std::move(weak));
  }
}

template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  using U = std::remove_cv_t<T>;
  static int Match(lua_State* L, int i) { return MatchObject(L, i, TypeId<U>(), true); }
  static T* Get(lua_State* L, int i) { return GetObjectPtr<U>(L, i, true); }
  static void Push(lua_State* L, T* p) {
    PushObjectPtr(L, p, ObjectTraits<U>::Token(const_cast<U*>(p)), nullptr, {});
  }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
  using U = std::remove_cv_t<T>;
  static int Match(lua_State* L, int i) { return MatchObject(L, i, TypeId<U>(), true); }
  static std::shared_ptr<T> Get(lua_State* L, int i) {
    U* p = GetObjectPtr<U>(L, i, true);
    if (!p) return nullptr;
    ObjectBox* box = ToBox(L, i);
    std::shared_ptr<void> owner = box->owner ? box->owner : box->weakOwner.lock();
    if (!owner) throw BadArgument(i, "the " + box->cls->name + " is not shared with the script");
    return std::shared_ptr<T>(owner, p);
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& p) {
    std::shared_ptr<void> owner = std::const_pointer_cast<U>(p);
    PushObjectPtr(L, p.get(), AliveToken::Forever(), std::move(owner), {});
  }
};

template <class T>
struct Stack<std::weak_ptr<T>> {
  using U = std::remove_cv_t<T>;
  static int Match(lua_State* L, int i) { return MatchObject(L, i, TypeId<U>(), true); }
  static std::weak_ptr<T> Get(lua_State* L, int i) { return Stack<std::shared_ptr<T>>::Get(L, i); }
  static void Push(lua_State* L, const std::weak_ptr<T>& w) {
    std::shared_ptr<T> p = w.lock();
    std::shared_ptr<void> vp = std::const_pointer_cast<U>(p);
    std::weak_ptr<void> wv = vp;
    PushObjectPtr(L, p.get(), AliveToken::Watch(wv), nullptr, wv);
  }
};

// Registered classes by value: read as a copy, pushed as a copy owned by the script.
template <class T>
struct Stack<T, std::enable_if_t<std::is_class_v<T> && !IsValueType<T>::value>> {
  static constexpr bool kHostObject = true;
  static int Match(lua_State* L, int i) { return MatchObject(L, i, TypeId<T>(), false); }
  static T Get(lua_State* L, int i) {
    static_assert(std::is_copy_constructible_v<T>, "host objects by value must be copyable");
    return *GetObjectPtr<T>(L, i, false);
  }
  static void Push(lua_State* L, const T& v) {
    if constexpr (std::is_copy_constructible_v<T>) {
      auto copy = std::make_shared<T>(v);
      PushObjectPtr(L, copy.get(), AliveToken::Forever(), copy, {});
    } else {
      static_assert(std::is_copy_constructible_v<T>, "host objects by value must be copyable");
    }
  }
};

// ---- argument and result adapters (references to host objects are not copied) ----

template <class A>
struct Arg {
  using Bare = std::remove_cvref_t<A>;
  static constexpr bool kObjectRef = std::is_reference_v<A> && std::is_class_v<Bare> && requires {
    Stack<Bare>::kHostObject;
  };
  using Held = std::conditional_t<kObjectRef, Bare*, Bare>;
  static int Match(lua_State* L, int i) {
    if constexpr (kObjectRef)
      return MatchObject(L, i, TypeId<Bare>(), false);
    else
      return Stack<Bare>::Match(L, i);
  }
  static Held Get(lua_State* L, int i) {
    if constexpr (kObjectRef)
      return GetObjectPtr<Bare>(L, i, false);
    else
      return Stack<Bare>::Get(L, i);
  }
  static decltype(auto) Use(Held& h) {
    if constexpr (kObjectRef)
      return static_cast<A>(*h);
    else if constexpr (std::is_rvalue_reference_v<A>)
      return std::move(h);
    else
      return static_cast<Held&>(h);
  }
};

template <class T>
void Push(lua_State* L, const T& v);

template <class R>
void PushResult(lua_State* L, R&& r) {
  using Bare = std::remove_cvref_t<R>;
  if constexpr (std::is_lvalue_reference_v<R> && std::is_class_v<Bare> &&
                requires { Stack<Bare>::kHostObject; }) {
    Stack<Bare*>::Push(L, &r);  // a reference to a host object: a handle, not a copy
  } else {
    Stack<Bare>::Push(L, r);
  }
}

template <class T>
void Push(lua_State* L, const T& v) {
  Stack<std::remove_cvref_t<T>>::Push(L, v);
}
inline void Push(lua_State* L, const char* v) { Stack<const char*>::Push(L, v); }

// ---- LuaFunction / LuaTable templates ----

template <class... A>
bool LuaFunction::Call(const A&... args) const {
  lua_State* L = GetLuaState();
  if (!L) return false;
  int h = BeginPCall(L);
  try {
    (bridge::Push(L, args), ...);
  } catch (const std::exception& e) {
    LogLuaError("LuaFunction.Call", std::string("cannot pass an argument: ") + e.what());
    lua_settop(L, h - 1);
    return false;
  }
  if (!PCall(L, h, static_cast<int>(sizeof...(A)), 0)) return false;
  EndPCall(L, h);
  return true;
}

template <class... A>
void LuaFunction::CallOrThrow(const A&... args) const {
  lua_State* L = GetLuaState();
  if (!L) throw LuaException("the Lua function is no longer valid", "");
  int h = BeginPCall(L);
  try {
    (bridge::Push(L, args), ...);
  } catch (...) {
    lua_settop(L, h - 1);
    throw;
  }
  PCallOrThrow(L, h, static_cast<int>(sizeof...(A)));
}

template <class R, class... A>
std::optional<R> LuaFunction::Invoke(const A&... args) const {
  lua_State* L = GetLuaState();
  if (!L) return std::nullopt;
  int h = BeginPCall(L);
  try {
    (bridge::Push(L, args), ...);
  } catch (const std::exception& e) {
    LogLuaError("LuaFunction.Invoke", std::string("cannot pass an argument: ") + e.what());
    lua_settop(L, h - 1);
    return std::nullopt;
  }
  if (!PCall(L, h, static_cast<int>(sizeof...(A)), 1)) return std::nullopt;
  std::optional<R> result;
  try {
    result = Stack<R>::Get(L, -1);
  } catch (const std::exception& e) {
    LogLuaError("LuaFunction.Invoke", std::string("unexpected result: ") + e.what());
  }
  EndPCall(L, h);
  return result;
}

template <class T>
std::optional<T> LuaTable::Get(std::string_view key) const {
  lua_State* L = GetLuaState();
  if (!L) return std::nullopt;
  Push(L);
  lua_pushlstring(L, key.data(), key.size());
  lua_rawget(L, -2);
  std::optional<T> out;
  if (Stack<T>::Match(L, -1) > 0) {
    try {
      out = Stack<T>::Get(L, -1);
    } catch (const std::exception&) {
    }
  }
  lua_pop(L, 2);
  return out;
}

template <class T>
void LuaTable::Set(std::string_view key, const T& value) const {
  lua_State* L = GetLuaState();
  if (!L) return;
  Push(L);
  lua_pushlstring(L, key.data(), key.size());
  bridge::Push(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

}  // namespace bridge
