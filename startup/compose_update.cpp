// The start-up and hot update's seams: its platform services, the Lua manager for the
// stop-service notice and the application frame's start-up for the launcher.
#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/lua_binder.h"
#include "app/lua_manager.h"
#include "phone/url_opener.h"
#include "platform/bi_log.h"
#include "platform/native_plugin_tools.h"
#include "platform/plugin_tool.h"
#include "platform/yl_network.h"
#include "startup/app_facade.h"
#include "startup/composers.h"
#include "update/launcher.h"
#include "update/service_manager.h"
#include "update/service_manager_bindings.h"
#include "update/update_platform.h"

namespace app {
namespace {

// The platform services the start-up and hot update use: the account SDK's POST, the studio
// plugin's packaged files, the tools plugin's free space, the phone's URL opener and the
// analytics log.
update::UpdatePlatform UpdateFlowPlatform() {
  update::UpdatePlatform p;
  p.post = [](const std::string& url, const nlohmann::json& content,
              std::function<void(const update::PostResult&)> handler) {
    platform::YLNetwork* client = platform::YLNetwork::Instance();
    if (!client) {
      handler(update::PostResult{});
      return;
    }
    client->POST(url, platform::YLValue(content),
                 [handler = std::move(handler)](const platform::YLDataResult& answer) {
                   update::PostResult result;
                   result.Code = answer.Code;
                   result.Message = answer.Message.value_or("Net error");
                   if (answer.Data && answer.Data->is_object())
                     result.Data = nlohmann::json(*answer.Data);
                   handler(result);
                 });
  };
  p.pluginToolInstance = [] { platform::PluginTool::instance(); };
  p.copyAFile = [](const std::string& source, const std::string& destination) {
    platform::PluginTool::instance().CopyAFile(source, destination);
  };
  p.assetFileExist = [](const std::string& path) {
    return platform::PluginTool::instance().AssetFileExist(path);
  };
  p.freeDiskSize = [] { return platform::NativePluginTools::FreeDiskSize(); };
  p.openURL = [](const std::string& url) { phone::UrlOpener::OpenURL(url); };
  p.setLoginProcessBI = [](const std::string& action, const std::string& detail) {
    platform::BILog::SetLoginProcessBI(action, detail);
  };
  return p;
}

}  // namespace

void ComposeUpdate() {
  update::platformServices.Fill(UpdateFlowPlatform());
  update::ServiceManager::getLuaManager.Fill([]() -> LuaManager* {
    return AppFacade::HasInstance() ? AppFacade::Instance().LuaManager() : nullptr;
  });
  update::LauncherGame::startUp.Fill([] { return AppFacade::Instance().StartUp(); });
  LuaBinder::Provide("ServiceManager", update::RegisterServiceManager);
  LuaBinder::Provide("ServiceManager.ServiceDelegate",
                     update::RegisterServiceManagerServiceDelegate);
}

}  // namespace app
