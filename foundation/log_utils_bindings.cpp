#include "foundation/log_utils_bindings.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/binder.h"
#include "foundation/flog_bindings.h"
#include "foundation/log_utils.h"

namespace foundation {
namespace {

// Scripts may pass up to this many values in one call.
constexpr std::size_t kMaxArgs = 12;

LogArg ArgOf(const bridge::LuaRef& ref) {
  lua_State* L = ref.GetLuaState();
  if (!L) return {};  // nil: absent
  ref.Push(L);
  const bool table = lua_type(L, -1) == LUA_TTABLE;
  if (!table) {
    lua_pop(L, 1);
    return LogArg(LuaValueText(ref));
  }
  std::vector<std::optional<std::string>> members;
  const int n = static_cast<int>(lua_objlen(L, -1));
  members.reserve(n);
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, -1, i);
    bridge::LuaRef member(L, -1);
    lua_pop(L, 1);
    if (member)
      members.emplace_back(LuaValueText(member));
    else
      members.emplace_back(std::nullopt);
  }
  lua_pop(L, 1);
  return LogArg::Array(std::move(members));
}

template <class... R>
std::vector<LogArg> ArgsOf(const R&... refs) {
  std::vector<LogArg> out;
  out.reserve(sizeof...(R));
  (out.push_back(ArgOf(refs)), ...);
  return out;
}

template <std::size_t>
using Ref = const bridge::LuaRef&;

// One overload per count of values.
template <class Seq>
struct Calls;
template <std::size_t... I>
struct Calls<std::index_sequence<I...>> {
  static void Debug(Ref<I>... a) { LogUtils::Debug(ArgsOf(a...)); }
  static void Warn(Ref<I>... a) { LogUtils::Warn(ArgsOf(a...)); }
  static void Error(Ref<I>... a) { LogUtils::Error(ArgsOf(a...)); }
  static void LogFile(Ref<I>... a) { LogUtils::LogFile(ArgsOf(a...)); }
  static void LogWithDuration(Ref<I>... a) { LogUtils::LogWithDuration(ArgsOf(a...)); }
  static std::string BuildLog(Ref<I>... a) { return LogUtils::BuildLog(ArgsOf(a...)); }
  static void SystemDebug(const std::string& f, Ref<I>... a) {
    LogUtils::SystemDebug(f, ArgsOf(a...));
  }
  static void SystemWarn(const std::string& f, Ref<I>... a) {
    LogUtils::SystemWarn(f, ArgsOf(a...));
  }
  static void SystemError(const std::string& f, Ref<I>... a) {
    LogUtils::SystemError(f, ArgsOf(a...));
  }
};

template <std::size_t N>
using C = Calls<std::make_index_sequence<N>>;

#define HOST_LOG_UTILS_ALL(fn)                                                            \
  &C<0>::fn, &C<1>::fn, &C<2>::fn, &C<3>::fn, &C<4>::fn, &C<5>::fn, &C<6>::fn, &C<7>::fn, \
      &C<8>::fn, &C<9>::fn, &C<10>::fn, &C<11>::fn, &C<kMaxArgs>::fn

}  // namespace

void RegisterLogUtils(bridge::Binder& binder) {
  binder.BeginStaticLib("LogUtils")
      .Function("Debug", HOST_LOG_UTILS_ALL(Debug))
      .Function("Warn", HOST_LOG_UTILS_ALL(Warn))
      .Function("Error", HOST_LOG_UTILS_ALL(Error))
      .Function("SystemDebug", HOST_LOG_UTILS_ALL(SystemDebug))
      .Function("SystemWarn", HOST_LOG_UTILS_ALL(SystemWarn))
      .Function("SystemError", HOST_LOG_UTILS_ALL(SystemError))
      .Function("BuildLog", HOST_LOG_UTILS_ALL(BuildLog))
      .Function("LogFile", HOST_LOG_UTILS_ALL(LogFile))
      .Function("LogWithDuration", HOST_LOG_UTILS_ALL(LogWithDuration))
      .Function("RegisterLogType",
                [](const std::vector<int>& types) {
                  std::vector<engine::LogType> t;
                  for (int v : types)
                    if (v >= 0 && v <= 4) t.push_back(static_cast<engine::LogType>(v));
                  LogUtils::RegisterLogType(t);
                })
      .Function("FlushFile", [] { LogUtils::FlushFile(); })
      .Function("UpdateTime", [] { LogUtils::UpdateTime(); })
      .Function("InitLogWithDuration", [] { LogUtils::InitLogWithDuration(); })
      .EndStaticLib();
}

}  // namespace foundation
