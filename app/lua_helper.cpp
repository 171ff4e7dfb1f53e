#include "app/lua_helper.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/game_log_manager.h"
#include "app/localization_assistant.h"
#include "bridge/lua_stack.h"
#include "engine/legacy_animation.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace app {
namespace {

const LuaHelperConfigSource& Source() { return *LuaHelper::configSource; }

const LuaHelper::ScriptCaller& Caller() { return *LuaHelper::scriptCaller; }

LuaConfigData From(std::optional<std::string> bytes, std::string type) {
  if (!bytes) return {};
  return {std::move(type), std::move(*bytes)};
}

}  // namespace

const Type* LuaHelper::GetType(std::string_view classname) {
  return ReflectionHelper::GetType(classname);
}

LuaConfigData LuaHelper::GetXMLData(std::string_view xmlName) {
  HOST_ASSERT_MAIN_THREAD("LuaHelper.GetXMLData");
  if (!Source().getXml) return {};
  std::string type;
  auto bytes = Source().getXml(xmlName, &type);
  return From(std::move(bytes), std::move(type));
}

LuaConfigData LuaHelper::GetISheetData(std::uint32_t sheetId, bool isOnlyWarning) {
  HOST_ASSERT_MAIN_THREAD("LuaHelper.GetISheetData");
  std::string type;
  std::optional<std::string> bytes;
  if (Source().getISheet) bytes = Source().getISheet(sheetId, &type);
  if (!bytes) {
    const std::vector<std::string> values{std::to_string(sheetId)};
    if (isOnlyWarning)
      GameLogManager::LogWarning(-1, "GetISheetData Failed: {0}", values);
    else
      GameLogManager::LogError(-1, "GetISheetData Failed: {0}", values);
  }
  return From(std::move(bytes), std::move(type));
}

LuaConfigData LuaHelper::GetSSheetData(std::string_view sheetKey) {
  HOST_ASSERT_MAIN_THREAD("LuaHelper.GetSSheetData");
  if (!Source().getSSheet) return {};
  std::optional<std::string> language = LocalizationAssistant::Instance()->CurrentLanguageName();
  if (!language) return {};
  std::string type;
  auto bytes = Source().getSSheet(*language, sheetKey, &type);
  return From(std::move(bytes), std::move(type));
}

LuaConfigData LuaHelper::GetMessageCodeData(std::int32_t code) {
  HOST_ASSERT_MAIN_THREAD("LuaHelper.GetMessageCodeData");
  if (!Source().getMessageCode) return {};
  std::string type;
  auto bytes = Source().getMessageCode(code, &type);
  return From(std::move(bytes), std::move(type));
}

void LuaHelper::RestSheetDataByBlockName(std::string_view block_name) {
  if (Source().restSheetDataByBlockName) Source().restSheetDataByBlockName(block_name);
}

std::string_view LuaHelper::CallLuaFuncBytes(std::string_view data_buffer,
                                             std::int64_t data_Length) {
  const std::int64_t size = static_cast<std::int64_t>(data_buffer.size());
  return data_buffer.substr(
      0, static_cast<std::size_t>(std::clamp<std::int64_t>(data_Length, 0, size)));
}

std::string LuaHelper::JsonCallbackLine(std::string_view data) {
  std::size_t units = 0;
  for (unsigned char c : data) {
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;        // a four-byte sequence is a surrogate pair
  }
  return "OnJsonCallback data:>>" + std::string(data) + " lenght:>>" + std::to_string(units);
}

namespace {

// The text of the value at `index` as Lua writes it, for texts, numbers and booleans; none for
// another kind. Converts a copy, so a key being iterated stays as it is.
std::optional<std::string> LuaText(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
    case LUA_TNUMBER: {
      lua_pushvalue(L, index);
      size_t len = 0;
      const char* text = lua_tolstring(L, -1, &len);
      std::string out(text, len);
      lua_pop(L, 1);
      return out;
    }
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? "true" : "false";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::map<std::string, std::string> LuaHelper::TraceEventPayload(const bridge::LuaTable& luaTable) {
  std::map<std::string, std::string> payload;
  lua_State* L = luaTable.GetLuaState();
  if (L == nullptr) return payload;
  luaTable.Push(L);
  const int table = lua_gettop(L);
  lua_pushnil(L);
  while (lua_next(L, table) != 0) {
    std::optional<std::string> key = LuaText(L, -2);
    std::optional<std::string> value = LuaText(L, -1);
    if (key && value) {
      payload[*key] = std::move(*value);
    } else {
      engine::Debug::LogWarning("TraceEvent: an entry that is not a text, number or boolean (" +
                                std::string(luaL_typename(L, -2)) + " = " +
                                std::string(luaL_typename(L, -1)) + ") is left out");
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  return payload;
}

void LuaHelper::ResetAni(engine::Animation* animation, std::string_view name) {
  HOST_ASSERT_MAIN_THREAD("LuaHelper.ResetAni");
  if (animation == nullptr) return;
  const std::string stateName(name);
  if (!animation->Play(stateName)) {
    engine::Debug::LogWarning("ResetAni: no animation state " + stateName);
    return;
  }
  engine::AnimationState* state = animation->GetState(stateName);
  state->time = 0;
  animation->Sample();
  state->enabled = false;
}

void LuaHelper::Push(int eventId) { ClientEventHelper::PushEvent(eventId); }

std::string LuaHelper::ProductIdsCfgUrl() {
  std::string url = "https://" + AppConst::HttpAddr();
  if (AppConst::HttpPort() != 80) url += ":" + std::to_string(AppConst::HttpPort());
  return url + "/client/config?keys=cfg_pay_productIds";
}

void LuaHelper::OnProductIdsCfgReponse(std::string_view json) {
  if (json.empty()) return;
  using Json = nlohmann::ordered_json;
  Json doc = Json::parse(json, nullptr, false);
  if (doc.is_discarded()) {
    engine::Debug::LogWarning("OnProductIdsCfgReponse: the answer is not JSON");
    return;
  }
  const Json* data = doc.is_object() && doc.contains("data") ? &doc["data"] : nullptr;
  if (!data || !data->is_object() || !data->contains("cfg_pay_productIds")) {
    engine::Debug::LogWarning("OnProductIdsCfgReponse: the answer has no data.cfg_pay_productIds");
    return;
  }
  const std::string ids =
      (*data)["cfg_pay_productIds"].dump(-1, ' ', false, Json::error_handler_t::replace);
  if (Caller()) Caller()("StoreManager.GetProductids", ids);
}

}  // namespace app
