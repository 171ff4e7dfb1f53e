#include "foundation/flog_bindings.h"

#include <string>
#include <vector>

#include "bridge/binder.h"
#include "foundation/flog.h"

namespace foundation {

std::string LuaValueText(const bridge::LuaRef& ref) {
  lua_State* L = ref.GetLuaState();
  if (!L) return {};
  ref.Push(L);
  std::string out;
  const int t = lua_type(L, -1);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) {
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    out.assign(s, len);
  } else if (t == LUA_TBOOLEAN) {
    out = lua_toboolean(L, -1) ? "True" : "False";
  } else if (t != LUA_TNIL && t != LUA_TNONE) {
    out = bridge::TypeNameAt(L, -1);
  }
  lua_pop(L, 1);
  return out;
}

namespace {

template <int Level>
void Plain(int logType, const std::string& text) {
  if (LogManager::LevelPasses(Level)) LogManager::Write(logType, Level, text, true);
}

template <int Level>
void WithValues(int logType, const std::string& format, const std::vector<bridge::LuaRef>& values) {
  if (!LogManager::LevelPasses(Level) || !LogManager::WouldLog(logType, Level)) return;
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const auto& v : values) texts.push_back(LuaValueText(v));
  std::vector<FormatArg> args(texts.begin(), texts.end());
  LogManager::Write(logType, Level, FLog::Format(format, args.data(), args.size()), true);
}

}  // namespace

void RegisterFLog(bridge::Binder& binder) {
  binder.BeginStaticLib("FLog")
      .Function("Log", &Plain<PLOG_LEVEL_LOG>, &WithValues<PLOG_LEVEL_LOG>)
      .Function("LogWarning", &Plain<PLOG_LEVEL_WARNING>, &WithValues<PLOG_LEVEL_WARNING>)
      .Function("LogError", &Plain<PLOG_LEVEL_ERROR>, &WithValues<PLOG_LEVEL_ERROR>)
      .Function("LogException", &Plain<PLOG_LEVEL_EXCEPTION>, &WithValues<PLOG_LEVEL_EXCEPTION>)
      .Function("UrlEncode", [](const std::string& s, const std::string& encoding,
                                bool upper) { return FLog::UrlEncode(s, encoding, upper); })
      .EndStaticLib();
}

}  // namespace foundation
