// The platform services' seams: the purchase service's account id (the login manager's) for its
// reports, and what the analytics log's tick reads (the game manager's frame rate, the
// connection's ping and the panel manager's open panels). The game server's quality answer goes
// to the game manager's handler, which applies it to the quality tiers.
#include <string>
#include <utility>
#include <vector>

#include "net/net_manager.h"
#include "net/net_managerto_lua.h"
#include "platform/agora_manager.h"
#include "platform/agora_manager_bindings.h"
#include "platform/bi_log.h"
#include "platform/google_cmp_manager_bindings.h"
#include "platform/iap_manager.h"
#include "platform/iap_manager_bindings.h"
#include "platform/iron_source_manager_bindings.h"
#include "platform/permission_manager_bindings.h"
#include "platform/platform_helpers_bindings.h"
#include "platform/ylsdk.h"
#include "platform/ylsdk_apple_auth.h"
#include "platform/ylsdk_bindings.h"
#include "platform/ylsdk_facebook.h"
#include "platform/ylsdk_facebook_bindings.h"
#include "schema/proto/message_id.pb.h"
#include "schema/proto/system_messages.pb.h"
#include "startup/app_facade.h"
#include "startup/composers.h"
#include "startup/game_manager.h"
#include "widgets/media/audio_mgr.h"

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
  // The permissions', the face effects' and the small helpers' script classes.
  platform::ProvidePermissionLuaBindings();
  platform::ProvidePlatformHelpersLuaBindings();
  // The ad-mediation service's script classes.
  platform::ProvideIronSourceLuaBindings();
  // The quality answer (replacing the entry of an earlier composition).
  using QualityAnswer = Velotra::Common::Config::PBGetQualitySettingResponse;
  net::NetManager::GetInstance()->Register<QualityAnswer>(
      Velotra::Common::Config::MSG_QualitySetting_Response,
      net::MsgPBCallbackDelegate<QualityAnswer>(
          [](int msgId, int retCode, const QualityAnswer& pb) {
            if (!AppFacade::HasInstance()) return;
            if (GameManager* game = AppFacade::Instance().GameManager())
              game->OnQualitySettingRespose(msgId, retCode, pb);
          }));
  // The voice and video chat: its script classes, and whether it is in a channel for the audio
  // manager's volumes.
  platform::ProvideAgoraLuaBindings();
  widgets::AudioMgr::inVoiceRoom.Fill([] {
    return platform::AgoraManager::HasInstance() && platform::AgoraManager::Instance()->InRoom();
  });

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
