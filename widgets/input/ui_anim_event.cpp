#include "widgets/input/ui_anim_event.h"

#include "app/cs_to_lua_helper.h"
#include "app/lua_manager.h"
#include "bridge/lua_ref.h"

namespace widgets {

void UIAnimEvent::CallAnimEvent(const std::string& luaFun) {
  app::LuaManager* manager = app::CsToLuaHelper::host->luaManager
                                 ? app::CsToLuaHelper::host->luaManager()
                                 : engine::Object::FindObjectOfType<app::LuaManager>(true);
  if (!manager) return;
  bridge::LuaFunction fn = manager->GetFunction(luaFun);
  if (fn) fn.Call();
}

}  // namespace widgets
