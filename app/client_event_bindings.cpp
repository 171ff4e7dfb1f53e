#include "app/client_event_bindings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/client_event.h"
#include "bridge/binder.h"

namespace app {
namespace {

// The arguments of a record as a Lua array (absent arguments leave holes).
struct ParamsView {
  const std::vector<std::any>* values = nullptr;
};

}  // namespace
}  // namespace app

namespace bridge {
template <>
struct IsValueType<app::ParamsView> : std::true_type {};
template <>
struct Stack<app::ParamsView> {
  static void Push(lua_State* L, const app::ParamsView& v) {
    const int n = v.values ? static_cast<int>(v.values->size()) : 0;
    lua_createtable(L, n, 0);
    for (int i = 0; i < n; ++i) {
      app::PushEventArgument(L, (*v.values)[static_cast<std::size_t>(i)]);
      lua_rawseti(L, -2, i + 1);
    }
  }
};
}  // namespace bridge

namespace app {

void PushEventArgument(lua_State* L, const std::any& value) {
  if (!value.has_value()) {
    lua_pushnil(L);
  } else if (const bool* b = std::any_cast<bool>(&value)) {
    lua_pushboolean(L, *b ? 1 : 0);
  } else if (const int* i = std::any_cast<int>(&value)) {
    lua_pushnumber(L, *i);
  } else if (const unsigned* u = std::any_cast<unsigned>(&value)) {
    lua_pushnumber(L, *u);
  } else if (const float* f = std::any_cast<float>(&value)) {
    lua_pushnumber(L, *f);
  } else if (const double* d = std::any_cast<double>(&value)) {
    lua_pushnumber(L, *d);
  } else if (const std::int64_t* i64 = std::any_cast<std::int64_t>(&value)) {
    bridge::PushInt64(L, *i64);
  } else if (const std::uint64_t* u64 = std::any_cast<std::uint64_t>(&value)) {
    bridge::PushUInt64(L, *u64);
  } else if (const std::string* s = std::any_cast<std::string>(&value)) {
    lua_pushlstring(L, s->data(), s->size());
  } else if (const bridge::LuaRef* r = std::any_cast<bridge::LuaRef>(&value)) {
    r->Push(L);
  } else {
    lua_pushnil(L);
  }
}

std::any ReadEventArgument(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return {};
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) != 0;
    case LUA_TNUMBER:
      return static_cast<double>(lua_tonumber(L, index));
    case LUA_TSTRING: {
      std::size_t len = 0;
      const char* s = lua_tolstring(L, index, &len);
      return std::string(s, len);
    }
    default:
      if (bridge::Int64Box* box = bridge::ToInt64Box(L, index)) {
        if (box->isUnsigned) return box->bits;
        return static_cast<std::int64_t>(box->bits);
      }
      return bridge::LuaRef(L, index);
  }
}

void RegisterClientEvent(bridge::Binder& binder) {
  binder.BeginClass<ClientEvent>("ClientEvent")
      .Property("eventId", [](const ClientEvent& e) { return e.eventId(); })
      .Method("GetParams", [](const ClientEvent& e) { return ParamsView{&e.GetParams()}; })
      .Method("GetLength", [](const ClientEvent& e) { return e.GetLength(); })
      .EndClass();
}

}  // namespace app
