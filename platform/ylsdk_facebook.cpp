#include "platform/ylsdk_facebook.h"

#include <random>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client_event_manager.h"
#include "app/game_event_id.h"
#include "app/local_database_manager.h"
#include "engine/application.h"
#include "engine/log.h"
#include "net/net_manager.h"
#include "phone/facebook_sdk.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/message_id.pb.h"

namespace platform {
namespace {

namespace cfg = Velotra::Common::Config;
using app::LocalDatabaseManager;
using phone::FacebookSdk;

constexpr int kSocialType = 10;
constexpr int kBindSucceededEvent = app::FacebookBindSuccess;

struct State {
  bool isBind = false;
  YLSDK_facebook::TextAction applinkCallback;
  YLSDK_facebook::TextAction friendsCallback;
  std::shared_ptr<YLPassportResult> result;
  YLPassportCallback callback;
  bool bindRegistered = false;
  // Bumped by every login, so the late replies of an earlier one are dropped.
  int serial = 0;
};

State& TheState() {
  static State state;
  return state;
}

YLSocialUser& Social() { return *TheState().result->User->Facebook; }

const std::vector<std::string>& ReadPermissions() {
  static const std::vector<std::string> kPermissions = {"public_profile", "user_friends"};
  return kPermissions;
}

void SaveKeys() {
  const YLSocialUser& fb = Social();
  LocalDatabaseManager::SetStringDatabase(YLSDK_facebook::facebook_nickname,
                                          fb.Nickname.value_or(""));
  LocalDatabaseManager::SetStringDatabase(YLSDK_facebook::facebook_openid, fb.OpenId.value_or(""));
  LocalDatabaseManager::SetStringDatabase(YLSDK_facebook::facebook_avatarurl,
                                          fb.AvatarUrl.value_or(""));
}

bool HasOpenId() { return !Social().OpenId.value_or("").empty(); }

app::EventDelegate BindHandler() {
  return app::EventDelegate(&YLSDK_facebook::OnBindSucceeded, "YLSDK_facebook.OnBindSucceeded");
}

// The logs of a graph reply that did not succeed; true when it did.
bool LoggedReply(const phone::FacebookGraphResult* r) {
  if (r == nullptr) {
    engine::Debug::Log("result is null");
    return false;
  }
  if (r->error) {
    engine::Debug::Log("Error Response:\n" + *r->error);
    return false;
  }
  if (r->cancelled) {
    engine::Debug::Log("Cancelled Response:\n" + r->rawResult);
    return false;
  }
  if (r->rawResult.empty()) {
    engine::Debug::Log("Empty Response\n");
    return false;
  }
  engine::Debug::Log("Success Response:\n" + r->rawResult);
  return true;
}

}  // namespace

std::string YLSDK_facebook::RedactedResult(std::string_view raw) {
  nlohmann::json reply = nlohmann::json::parse(raw, nullptr, false);
  if (!reply.is_object()) return "<reply of " + std::to_string(raw.size()) + " bytes>";
  if (reply.contains("access_token")) reply["access_token"] = "***";
  return reply.dump();
}

std::string YLSDK_facebook::NewNonce() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string nonce;
  for (int i = 0; i < 32; ++i) nonce += kAlphabet[pick(device)];
  return nonce;
}

void YLSDK_facebook::LoginWithFacebook(bool isBind, YLPassportCallback callback) {
  State& s = TheState();
  s.callback = std::move(callback);
  s.isBind = isBind;
  if (FacebookSdk::IsInitialized()) {
    FacebookSdk::ActivateApp();
    Login();
    return;
  }
  const int serial = ++s.serial;
  FacebookSdk::Init([serial] {
    if (serial != TheState().serial) return;
    if (FacebookSdk::IsInitialized()) {
      FacebookSdk::ActivateApp();
      Login();
      return;
    }
    engine::Debug::Log("Failed to Initialize the Facebook SDK");
    // The passport callback hears it, instead of a login that never ends.
    TheState().result = std::make_shared<YLPassportResult>();
    TheState().result->User = std::make_shared<YLUser>();
    Answer(YLCode::Social_FB_MissInit, YLMessage::Social_FB_MissInit);
  });
}

void YLSDK_facebook::Login() {
  State& s = TheState();
  const int serial = ++s.serial;
  s.result = std::make_shared<YLPassportResult>();
  s.result->User = std::make_shared<YLUser>();
  auto fb = std::make_shared<YLSocialUser>();
  fb->Nickname = LocalDatabaseManager::GetStringDatabase(facebook_nickname);
  fb->OpenId = LocalDatabaseManager::GetStringDatabase(facebook_openid);
  fb->AvatarUrl = LocalDatabaseManager::GetStringDatabase(facebook_avatarurl);
  fb->Type = static_cast<YLSocialType>(kSocialType);
  s.result->User->Facebook = std::move(fb);
  const bool loggedIn = FacebookSdk::IsLoggedIn();
  engine::Debug::Log(std::string("loginSdk:") + (loggedIn ? "True" : "False"));
  if (loggedIn && HasOpenId() && !s.isBind) {
    LoginOrBind();
    return;
  }
  if (engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer) {
    FacebookSdk::LogInWithLimited(
        ReadPermissions(), true, NewNonce(), [serial](const phone::FacebookLoginResult* r) {
          if (serial != TheState().serial) return;
          if (r == nullptr || r->error) {
            engine::Debug::Log("HandleResultIOS:" +
                               (r ? RedactedResult(r->rawResult) : std::string("null")));
            Answer(YLCode::Social_FB_Error, YLMessage::Unknown);
            return;
          }
          engine::Debug::Log("HandleResultIOS:" + RedactedResult(r->rawResult));
          if (r->cancelled) {
            Answer(YLCode::Social_FB_Cancelled, YLMessage::Social_FB_Cancelled);
            return;
          }
          if (std::optional<phone::FacebookProfile> p = FacebookSdk::CurrentProfile()) {
            YLSocialUser& fb = Social();
            fb.Nickname = p->name;
            fb.OpenId = p->userId;
            fb.AvatarUrl = p->imageUrl;
          } else {
            engine::Debug::Log("HandleResultIOS profile is null:");
          }
          if (HasOpenId())
            LoginOrBind();
          else
            Answer(YLCode::Social_FB_DetailFailed, YLMessage::Social_FB_DetailFailed);
        });
    return;
  }
  FacebookSdk::LogInWithReadPermissions(
      ReadPermissions(), [serial](const phone::FacebookLoginResult* r) {
        if (serial != TheState().serial) return;
        // A login that did not succeed is answered as such: the saved id is no proof of this
        // player.
        if (r == nullptr) {
          engine::Debug::Log("facebook result is null");
          Answer(YLCode::Social_FB_Error, YLMessage::Unknown);
          return;
        }
        if (r->error) {
          engine::Debug::Log("facebook login error:" + *r->error);
          Answer(YLCode::Social_FB_Error, YLMessage::Unknown);
          return;
        }
        if (r->cancelled) {
          engine::Debug::Log("facebook login Cancelled:" + RedactedResult(r->rawResult));
          Answer(YLCode::Social_FB_Cancelled, YLMessage::Social_FB_Cancelled);
          return;
        }
        engine::Debug::Log("facebook login Response:" + RedactedResult(r->rawResult));
        nlohmann::json reply = nlohmann::json::parse(r->rawResult, nullptr, false);
        const nlohmann::json* id =
            reply.is_object() && reply.contains("user_id") ? &reply["user_id"] : nullptr;
        Social().OpenId = id != nullptr && id->is_string() ? id->get<std::string>() : std::string();
        if (HasOpenId()) LoginOrBind();
        FacebookSdk::API("/me", [serial](const phone::FacebookGraphResult* me) {
          if (serial != TheState().serial) return;
          engine::Debug::Log("HandleResult:" + (me ? me->rawResult : std::string()));
          nlohmann::json user = me && !me->error
                                    ? nlohmann::json::parse(me->rawResult, nullptr, false)
                                    : nlohmann::json();
          const bool wasEmpty = !HasOpenId();
          if (!user.is_object() || !user.contains("id") || !user["id"].is_string()) {
            engine::Debug::Log("facebook error:" + (me && me->error ? *me->error : std::string()));
            if (wasEmpty) Answer(YLCode::Social_FB_DetailFailed, YLMessage::Social_FB_DetailFailed);
            return;
          }
          YLSocialUser& fb = Social();
          fb.Nickname = user.value("name", "");
          fb.OpenId = user["id"].get<std::string>();
          SaveKeys();
          if (wasEmpty) LoginOrBind();
        });
        FacebookSdk::API("/me/picture?redirect=0&type=large&height=512&width=512",
                         [serial](const phone::FacebookGraphResult* picture) {
                           if (serial != TheState().serial || !LoggedReply(picture)) return;
                           nlohmann::json reply =
                               nlohmann::json::parse(picture->rawResult, nullptr, false);
                           const nlohmann::json* url =
                               reply.is_object() && reply.contains("data") &&
                                       reply["data"].is_object() && reply["data"].contains("url")
                                   ? &reply["data"]["url"]
                                   : nullptr;
                           if (url == nullptr || !url->is_string()) {
                             engine::Debug::LogError("facebook picture reply without data.url");
                             return;
                           }
                           picUrl = url->get<std::string>();
                           Social().AvatarUrl = picUrl;
                           LocalDatabaseManager::SetStringDatabase(facebook_avatarurl, picUrl);
                         });
      });
}

void YLSDK_facebook::LoginOrBind() {
  State& s = TheState();
  SaveKeys();
  if (!s.isBind) {
    Answer(0, {});
    return;
  }
  cfg::PBUpdateUserBindRequest request;
  request.set_qvid(qvid ? qvid() : std::string());
  request.set_bindtype(kSocialType);
  request.set_bindkey(Social().OpenId.value_or(""));
  net::NetManager::GetInstance()->Send(cfg::SC_MSG_UpdateBind_Request, request);
  if (!s.bindRegistered) {
    app::ClientEventHelper::RegisterEvent(kBindSucceededEvent, BindHandler());
    s.bindRegistered = true;
  }
}

void YLSDK_facebook::OnBindSucceeded(app::ClientEvent& /*e*/) {
  State& s = TheState();
  // One confirmation answers one bind: a later bind registers again.
  app::ClientEventHelper::UnRegisterEvent(kBindSucceededEvent, BindHandler());
  s.bindRegistered = false;
  if (!s.result) return;
  Answer(0, {});
}

void YLSDK_facebook::Answer(std::int32_t code, std::string_view message) {
  State& s = TheState();
  engine::Debug::Log("ylsdk_facebook gameLogin");
  s.result->Code = code;
  if (code != 0) s.result->Message = std::string(message);
  if (!s.callback) {
    engine::Debug::Log("loginCallback is null");
    return;
  }
  const YLPassportCallback callback = s.callback;
  callback(YLPassportHandlerType::Login, *s.result);
}

void YLSDK_facebook::Friends(TextAction handler) {
  engine::Debug::Log("facebook friends:");
  TheState().friendsCallback = std::move(handler);
  FacebookSdk::API("/me/friends", [](const phone::FacebookGraphResult* r) {
    engine::Debug::Log("facebook HandleFriendsResult");
    if (!LoggedReply(r)) return;
    nlohmann::json reply = nlohmann::json::parse(r->rawResult, nullptr, false);
    std::string ids;
    if (reply.is_object() && reply.contains("data") && reply["data"].is_array()) {
      bool first = true;
      for (const nlohmann::json& f : reply["data"]) {
        if (!f.is_object() || !f.contains("id") || !f["id"].is_string()) continue;
        ids += (first ? "" : ";") + f["id"].get<std::string>();
        first = false;
      }
    }
    engine::Debug::Log("strCallback:" + ids);
    if (const TextAction handler = TheState().friendsCallback) handler(ids);
  });
}

void YLSDK_facebook::Invite(const std::string& title, const std::string& message) {
  FacebookSdk::ShareLink(std::string(kLinkUrl), title, message, "");
}

void YLSDK_facebook::ShareLink(const std::string& title, const std::string& message,
                               const std::string& url, const std::string& imageUrl) {
  FacebookSdk::ShareLink(url, title, message, imageUrl);
}

void YLSDK_facebook::Request(const std::string& title, const std::string& caption,
                             const std::string& description, const std::string& imageUrl) {
  FacebookSdk::FeedShare("", std::string(kLinkUrl), title, caption, description, imageUrl, "");
}

void YLSDK_facebook::GetApplink(TextAction handler) {
  TheState().applinkCallback = std::move(handler);
  appLinkCallback();
}

void YLSDK_facebook::appLinkCallback() {
  const TextAction handler = TheState().applinkCallback;
  if (handler && !deeplinkURL.empty()) handler(deeplinkURL);
}

void YLSDK_facebook::ResetForTesting() {
  TheState() = State();
  deeplinkURL.clear();
  picUrl.clear();
}

}  // namespace platform

namespace platform {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"platform.YLSDK_facebook", engine::ResetLayer::Platform,
                                         [] { YLSDK_facebook::ResetForTesting(); }};

}  // namespace
}  // namespace platform
