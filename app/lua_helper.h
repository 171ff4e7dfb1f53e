// LuaHelper: the static helpers the scripts call for configuration bytes, callbacks into Lua,
// client events and the platform number. Configuration rows and documents come from the
// configuration store through a seam (LuaHelperConfigSource, filled by the start-up), since the
// store lives in a higher layer; the manager getters are added to the script class by the
// start-up's share of the registry (app/lua_helper_bindings.h).
//
// Main thread only. Nothing returned is owned by the caller beyond the returned values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "app/reflection_helper.h"
#include "bridge/lua_ref.h"
#include "engine/seam.h"

namespace engine {
class Animation;
}

namespace app {

// The configuration store's raw reads: the payload, and the row's or document's type name in
// *type; nothing on a miss.
struct LuaHelperConfigSource {
  std::function<std::optional<std::string>(std::string_view xmlName, std::string* type)> getXml;
  std::function<std::optional<std::string>(std::uint32_t id, std::string* type)> getISheet;
  // A row of the language's string-keyed sheet ("sheet_name_{0}_key_string").
  std::function<std::optional<std::string>(std::string_view language, std::string_view key,
                                           std::string* type)>
      getSSheet;
  // A row of "sheet_name_message_code".
  std::function<std::optional<std::string>(std::int32_t code, std::string* type)> getMessageCode;
  std::function<void(std::string_view blockName)> restSheetDataByBlockName;
};

// What a configuration read gives the scripts: the type name (empty on a miss) and the bytes.
struct LuaConfigData {
  std::string type;
  std::string bytes;
};

class LuaHelper {
 public:
  LuaHelper() = delete;

  // The configuration store's reads (the start-up fills it with the configuration manager's).
  static inline engine::Seam<LuaHelperConfigSource> configSource{"LuaHelper.configSource"};

  // The registered type of that full class name, or null.
  static const Type* GetType(std::string_view classname);

  static LuaConfigData GetXMLData(std::string_view xmlName);
  // A miss also logs "GetISheetData Failed: {0}" through the game-side logger.
  static LuaConfigData GetISheetData(std::uint32_t sheetId, bool isOnlyWarning);
  // In the sheet of the current language.
  static LuaConfigData GetSSheetData(std::string_view sheetKey);
  static LuaConfigData GetMessageCodeData(std::int32_t code);
  static void RestSheetDataByBlockName(std::string_view block_name);

  // The bytes OnCallLuaFunc hands its function: the first data_Length bytes of the buffer, never
  // more than the buffer holds (a negative length gives none).
  static std::string_view CallLuaFuncBytes(std::string_view data_buffer, std::int64_t data_Length);
  // "OnJsonCallback data:>>" + data + " lenght:>>" + the text's length (in UTF-16 units).
  static std::string JsonCallbackLine(std::string_view data);

  // The analytics payload of a script table (TraceEvent): each entry with a text or number key
  // and a text, number or boolean value as texts (numbers and booleans as Lua writes them); an
  // entry of another kind is left out with a warning line. No table: an empty map.
  static std::map<std::string, std::string> TraceEventPayload(const bridge::LuaTable& luaTable);
  // Shows the first frame of the state `name` and holds it: plays the state, sets its time to 0,
  // applies it and disables it. A null animation does nothing; a name the animation has no state
  // of logs a warning and changes nothing.
  static void ResetAni(engine::Animation* animation, std::string_view name);

  // Pushes the client event with no arguments, immediately.
  static void Push(int eventId);
  static int GetPlatform() { return 2; }

  // The store product ids' address: "https://" and the application constants' HTTP host, then,
  // unless the HTTP port is 80, ":" and the port, then "/client/config?keys=cfg_pay_productIds".
  static std::string ProductIdsCfgUrl();
  // The answer to that request: an empty one is ignored; otherwise the value at "data" then
  // "cfg_pay_productIds" goes, as JSON text, to the Lua function "StoreManager.GetProductids".
  // A malformed answer is logged as a warning and Lua is not called.
  static void OnProductIdsCfgReponse(std::string_view json);
  // How the host calls a named Lua function with one text (the start-up fills it with the Lua
  // manager's call; while it is empty nothing is called).
  using ScriptCaller = std::function<void(std::string_view funcName, const std::string& arg)>;
  static inline engine::Seam<ScriptCaller> scriptCaller{"LuaHelper.scriptCaller"};
};

}  // namespace app
