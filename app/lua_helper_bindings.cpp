#include "app/lua_helper_bindings.h"

#include <cstdint>
#include <optional>
#include <string>

#include "app/lua_helper.h"
#include "bridge/lua_stack.h"
#include "engine/legacy_animation.h"
#include "engine/log.h"

namespace app {
namespace {

using TypeAndBytes = bridge::Results<std::string, std::string>;

TypeAndBytes Pair(LuaConfigData d) { return {std::move(d.type), std::move(d.bytes)}; }

void OnCallLuaFunc(const std::string& data_buffer, std::int64_t data_Length,
                   const bridge::LuaFunction& func) {
  if (data_Length < 0 || data_Length > static_cast<std::int64_t>(data_buffer.size())) {
    engine::Debug::LogError("OnCallLuaFunc length out of range: " + std::to_string(data_Length) +
                            " of " + std::to_string(data_buffer.size()));
  }
  if (func) {
    std::string_view bytes = LuaHelper::CallLuaFuncBytes(data_buffer, data_Length);
    func.Call(bridge::Bytes(bytes.begin(), bytes.end()));
  }
  engine::Debug::LogWarning("OnCallLuaFunc length:>>" + std::to_string(data_buffer.size()));
}

void OnJsonCallFunc(const std::string& data, const bridge::LuaFunction& func) {
  engine::Debug::LogWarning(LuaHelper::JsonCallbackLine(data));
  if (func) func.Call(data);
}

}  // namespace

void AddLuaHelperMembers(bridge::ClassBuilder<void>& lib) {
  lib.Function("GetType",
               [](const std::string& classname) -> std::optional<std::string> {
                 const Type* t = LuaHelper::GetType(classname);
                 if (!t) return std::nullopt;
                 return t->FullName();
               })
      .Function("GetXMLData",
                [](const std::string& xmlName) { return Pair(LuaHelper::GetXMLData(xmlName)); })
      .Function("GetISheetData",
                [](std::uint32_t sheetId, bool isOnlyWarning) {
                  return Pair(LuaHelper::GetISheetData(sheetId, isOnlyWarning));
                })
      .Function(
          "GetSSheetData",
          [](const std::string& sheetKey) { return Pair(LuaHelper::GetSSheetData(sheetKey)); })
      .Function("GetMessageCodeData",
                [](std::int32_t code) { return Pair(LuaHelper::GetMessageCodeData(code)); })
      .Function("RestSheetDataByBlockName",
                [](const std::string& name) { LuaHelper::RestSheetDataByBlockName(name); })
      .Function("OnCallLuaFunc", &OnCallLuaFunc)
      .Function("OnJsonCallFunc", &OnJsonCallFunc)
      .Function("ResetAni", [](engine::Animation* animation,
                               const std::string& name) { LuaHelper::ResetAni(animation, name); })
      .Function("Push", [](int eventId) { LuaHelper::Push(eventId); })
      .Function("GetPlatform", [] { return LuaHelper::GetPlatform(); })
      .Function("OnProductIdsCfgReponse",
                [](const std::string& json) { LuaHelper::OnProductIdsCfgReponse(json); });
}

void RegisterLuaHelper(bridge::Binder& binder,
                       const std::function<void(bridge::ClassBuilder<void>&)>& addGetters) {
  bridge::ClassBuilder<void> lib = binder.BeginStaticLib("LuaHelper");
  AddLuaHelperMembers(lib);
  if (addGetters) addGetters(lib);
  lib.EndStaticLib();
}

}  // namespace app
