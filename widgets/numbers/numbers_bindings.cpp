#include "widgets/numbers/numbers_bindings.h"

#include <lua.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "bridge/lua_stack.h"
#include "engine/ui/ui_components.h"
#include "widgets/numbers/chip_converter.h"
#include "widgets/numbers/number_scroll_tx.h"
#include "widgets/numbers/text_sp.h"

namespace widgets {

namespace {

// Raises the Lua error `message` as it stands (no member name in front).
[[noreturn]] void RaisePlain(lua_State* L, const char* message) {
  lua_pushstring(L, message);
  lua_error(L);
  std::abort();  // not reached: lua_error does not return
}

// A signed amount as the bridge reads one: a number, a decimal text or a signed box (an unsigned
// box is the unsigned forms' argument).
bool SignedAt(lua_State* L, int i, std::int64_t* out) {
  if (bridge::Int64Box* b = bridge::ToInt64Box(L, i); b && b->isUnsigned) return false;
  return bridge::ReadInt64(L, i, out);
}

std::string ConvertTo(bridge::LuaVarArgs a) {
  lua_State* L = a.L;
  const int i = a.first;
  std::int64_t s = 0;
  std::uint64_t u = 0;
  if (a.count == 2) {
    if (SignedAt(L, i, &s) && lua_type(L, i + 1) == LUA_TNUMBER) {
      const double kmbt = lua_tonumber(L, i + 1);
      // Truncated to 32 bits; out of range (and NaN) as the most negative value.
      const int k =
          kmbt >= -2147483648.0 && kmbt < 2147483648.0 ? static_cast<int>(kmbt) : -2147483647 - 1;
      return ChipConverter::ConvertTo(s, k);
    }
    if (bridge::ReadUInt64(L, i, &u) && lua_type(L, i + 1) == LUA_TBOOLEAN)
      return ChipConverter::ConvertTo(u, lua_toboolean(L, i + 1) != 0);
  } else if (a.count == 1) {
    if (SignedAt(L, i, &s)) return ChipConverter::ConvertTo(s, 3);
    if (bridge::ReadUInt64(L, i, &u)) return ChipConverter::ConvertTo(u, true);
  }
  RaisePlain(L, "invalid arguments to method: ChipConverter.ConvertTo");
}

std::string ConvertToWithComma(bridge::LuaVarArgs a) {
  lua_State* L = a.L;
  const int i = a.first;
  if (a.count == 1) {
    std::int64_t s = 0;
    std::uint64_t u = 0;
    if (lua_type(L, i) == LUA_TSTRING) {
      // A text is grouped as it stands, its characters as digits.
      std::size_t len = 0;
      const char* text = lua_tolstring(L, i, &len);
      return ChipConverter::ConvertToWithComma(std::string_view(text, len));
    }
    if (SignedAt(L, i, &s)) return ChipConverter::ConvertToWithComma(s);
    if (bridge::ReadUInt64(L, i, &u)) return ChipConverter::ConvertToWithComma(u);
  }
  RaisePlain(L, "invalid arguments to method: ChipConverter.ConvertToWithComma");
}

// The digits of a 32-bit or 64-bit number appended to a Lua list.
void AppendDigits(bridge::LuaVarArgs a) {
  lua_State* L = a.L;
  const int i = a.first;
  if (a.count != 2 || lua_type(L, i + 1) != LUA_TTABLE)
    throw bridge::BadArgument(2, "table expected");
  std::vector<std::int32_t> slice;
  std::int64_t n = 0;
  if (bridge::ToInt64Box(L, i) == nullptr && lua_type(L, i) == LUA_TNUMBER &&
      lua_tonumber(L, i) >= -2147483648.0 && lua_tonumber(L, i) <= 2147483647.0) {
    NumberScrollTx::SpliteNumber(static_cast<std::int32_t>(lua_tonumber(L, i)), slice);
  } else if (bridge::ReadInt64(L, i, &n)) {
    NumberScrollTx::SpliteNumber(n, slice);
  } else {
    throw bridge::BadArgument(1, "number expected");
  }
  int at = static_cast<int>(lua_objlen(L, i + 1));
  for (std::int32_t d : slice) {
    lua_pushnumber(L, d);
    lua_rawseti(L, i + 1, ++at);
  }
}

NumberScrollTx::Options RollOptions(std::optional<bool> withComma,
                                    std::optional<std::string> header,
                                    std::optional<bridge::LuaFunction> callback,
                                    std::optional<int> deltaCount,
                                    std::optional<bridge::LuaFunction> repeatCallBack,
                                    std::optional<float> waitTime, std::optional<int> KMBT) {
  NumberScrollTx::Options o;
  o.withComma = withComma.value_or(false);
  o.header = header.value_or("");
  if (callback && callback->IsValid()) o.callback = [fn = std::move(*callback)] { fn.Call(); };
  o.deltaCount = deltaCount.value_or(50);
  if (o.deltaCount <= 0) throw std::invalid_argument("deltaCount must be positive");
  if (repeatCallBack && repeatCallBack->IsValid())
    o.repeatCallBack = [fn = std::move(*repeatCallBack)](const std::string& s) { fn.Call(s); };
  o.waitTime = waitTime.value_or(0.02F);
  o.KMBT = KMBT.value_or(3);
  return o;
}

}  // namespace

void RegisterChipConverter(bridge::Binder& binder) {
  binder.BeginClass<ChipConverter>("ChipConverter")
      .Function("ConvertTo", &ConvertTo)
      .Function("ConvertFrom",
                [](const std::string& txt) {
                  auto r = ChipConverter::ConvertFrom(txt);
                  if (!r) throw std::runtime_error(r.message());
                  return *r;
                })
      .Function("ConvertToWithComma", &ConvertToWithComma)
      .Function("ConvertToWithFirstTwo",
                [](std::int64_t money) { return ChipConverter::ConvertToWithFirstTwo(money); })
      .Constructor<>()
      .StaticProperty(
          "units", [] { return ChipConverter::units(); },
          [](std::vector<std::string> letters) {
            if (!ChipConverter::SetUnits(std::move(letters)))
              throw std::invalid_argument(
                  "units must hold at least one letter, one character each");
          })
      .EndClass();
}

void RegisterNumberScrollTx(bridge::Binder& binder) {
  using C = NumberScrollTx;
  using Fn = std::optional<bridge::LuaFunction>;
  binder.BeginClass<C, engine::MonoBehaviour>("NumberScrollTx")
      .Method("NumberScrollChange",
              [](C& c, engine::Text* text, std::int64_t to, std::optional<bool> withComma,
                 std::optional<std::string> header, Fn callback, std::optional<int> deltaCount,
                 Fn repeatCallBack, std::optional<float> waitTime, std::optional<int> KMBT) {
                if (!text) throw bridge::BadArgument(2, "Text expected");
                auto s = c.NumberScrollChange(
                    text, to,
                    RollOptions(withComma, std::move(header), std::move(callback), deltaCount,
                                std::move(repeatCallBack), waitTime, KMBT));
                if (!s) throw std::runtime_error(s.message());
              })
      .Method("NumberScrollChange2",
              [](C& c, engine::Text* text, std::int64_t from, std::int64_t to,
                 std::optional<bool> withComma, std::optional<std::string> header, Fn callback,
                 std::optional<int> deltaCount, Fn repeatCallBack, std::optional<float> waitTime,
                 std::optional<int> KMBT) {
                if (!text) throw bridge::BadArgument(2, "Text expected");
                c.NumberScrollChange2(
                    text, from, to,
                    RollOptions(withComma, std::move(header), std::move(callback), deltaCount,
                                std::move(repeatCallBack), waitTime, KMBT));
              })
      .Method(
          "ClearScrollMap", [](C& c) { c.ClearScrollMap(); },
          [](C& c, engine::Text* text) {
            if (text) c.ClearScrollMap(text);
          })
      .Method("StopTargetTextScroll",
              [](C& c, engine::Text* text, std::int64_t to, Fn repeatCallBack) {
                if (!text) return;
                NumberScrollTx::RepeatCallBack cb;
                if (repeatCallBack && repeatCallBack->IsValid())
                  cb = [fn = std::move(*repeatCallBack)](const std::string& s) { fn.Call(s); };
                c.StopTargetTextScroll(text, to, cb);
              })
      .Function("SpliteNumber", &AppendDigits)
      .Function("GetFigure", [](std::int64_t number) { return NumberScrollTx::GetFigure(number); })
      .Function("HelpGetMilliseconds",
                [](std::int64_t time) { return NumberScrollTx::HelpGetMilliseconds(time); })
      .Function("GetStringLengthInText",
                [](engine::Text* text, const std::string& message) {
                  if (!text) throw bridge::BadArgument(1, "Text expected");
                  return NumberScrollTx::GetStringLengthInText(text, message);
                })
      .EndClass();
}

void RegisterTextSP(bridge::Binder& binder) {
  binder.BeginClass<TextSP, engine::Text>("TextSP")
      .Method("ToGoalValue",
              [](TextSP& t, std::int64_t goalValue, std::optional<float> runTime,
                 std::optional<std::string> curColor, std::optional<std::string> str) {
                auto s = t.ToGoalValue(goalValue, runTime.value_or(1.0F),
                                       curColor.value_or("#ffffffff"), str.value_or(""));
                if (!s) throw std::runtime_error(s.message());
              })
      .Field("isRunning", &TextSP::isRunning)
      .EndClass();
}

}  // namespace widgets
