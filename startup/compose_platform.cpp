// The platform services' seams: the purchase service's account id (the login manager's) for its
// reports, and what the analytics log's tick reads (the game manager's frame rate, the
// connection's ping and the panel manager's open panels).
#include <string>
#include <utility>
#include <vector>

#include "net/net_manager.h"
#include "net/net_managerto_lua.h"
#include "platform/bi_log.h"
#include "platform/google_cmp_manager_bindings.h"
#include "platform/iap_manager.h"
#include "platform/iap_manager_bindings.h"
#include "platform/ylsdk.h"
#include "platform/ylsdk_apple_auth.h"
#include "platform/ylsdk_bindings.h"
#include "platform/ylsdk_facebook.h"
#include "platform/ylsdk_facebook_bindings.h"
#include "startup/app_facade.h"
#include "startup/composers.h"
#include "startup/game_manager.h"

namespace app {

void ComposePlatform() {
  platform::IAPManager::services.Fill({[]() -> std::string {
                                         if (!AppFacade::HasInstance()) return {};
                                         net::NetManagertoLua* login =
                                             AppFacade::Instance().NetManager();
                                         return login ? login->GetUID() : std::string();
                                       },
                                       {}});
  platform::BILog::tickSources.Fill({[] {
                                       if (!AppFacade::HasInstance()) return 0.0f;
                                       GameManager* game = AppFacade::Instance().GameManager();
                                       return game ? game->FPS() : 0.0f;
                                     },
                                     [] { return net::NetManager::GetInstance()->PingValue; },
                                     ActivePanelNames});
  // The account SDK's, the consent's and the purchase service's script classes.
  platform::ProvideAccountSdkLuaBindings();
  platform::ProvideConsentLuaBindings();
  platform::ProvideIapLuaBindings();

  // The account SDK's Sign in with Apple and social providers; a social bind carries the login
  // manager's account id.
  platform::YLSDK_Passport::appleProvider.Fill([](platform::YLPassportCallback callback) {
    if (platform::YLSDK_AppleAuth* apple = platform::YLSDK_AppleAuth::Instance())
      apple->LoginApple(std::move(callback));
  });
  platform::YLSDK_Passport::socialProvider.Fill(
      [](bool isBind, platform::YLPassportCallback callback) {
        platform::YLSDK_facebook::LoginWithFacebook(isBind, std::move(callback));
      });
  platform::YLSDK_facebook::qvid.Fill([]() -> std::string {
    if (!AppFacade::HasInstance()) return {};
    net::NetManagertoLua* login = AppFacade::Instance().NetManager();
    return login ? login->GetUID() : std::string();
  });
  platform::ProvideFacebookLuaBindings();
}

}  // namespace app
