/*
 * Carries a Sign in with Apple login through a chain of asynchronous package calls that ends in
 * GameLogin, the one place where the passport callback is called. A stored user id leads to a
 * credential check, no stored id to the quick login, and both fall back to SignIn, which opens the
 * sheet. Keep writes the user id and name to the members and the settings before GameLogin reads
 * the members into the answer. The package's answers come out of Update, so their handlers hold an
 * engine handle instead of a bare pointer and do nothing once the component is gone.
 */
#include "platform/ylsdk_apple_auth.h"

#include <exception>
#include <utility>

#include "app/local_database_manager.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "platform/masked_email.h"

namespace platform {
namespace {

using app::LocalDatabaseManager;

// Puts the space in only when both parts are there: "Ann" and "Lee" give "Ann Lee", an empty given
// name gives "Lee", and two empty parts give an empty string.
std::string FormatName(const phone::AppleFullName& name) {
  if (name.givenName.empty()) return name.familyName;
  if (name.familyName.empty()) return name.givenName;
  return name.givenName + " " + name.familyName;
}

}  // namespace

void YLSDK_AppleAuth::OnInit() {
  // Built ahead of the platform check because GameLogin writes through both pointers, also for the
  // failure it reports when there is no manager.
  m_result = std::make_shared<YLPassportResult>();
  m_result->User = std::make_shared<YLUser>();
  if (!phone::AppleAuth::IsCurrentPlatformSupported()) {
    engine::Debug::LogWarning(
        "[Apple Auth] \xE2\x9A\xA0\xEF\xB8\x8F Current platform does not support Sign in with "
        "Apple");
    // m_manager stays null from here on; LoginApple and Update test for that.
    return;
  }
  m_manager = std::make_unique<phone::AppleAuthManager>();
  m_manager->SetCredentialsRevokedCallback(
      [self = engine::Handle<YLSDK_AppleAuth>(this)](const std::string& text) {
        if (YLSDK_AppleAuth* live = self.get()) live->OnRevoked(text);
      });
  engine::Debug::Log("[Apple Auth] \xE2\x9C\x85 Apple Auth Manager initialized successfully");
}

void YLSDK_AppleAuth::OnRelease() { m_manager.reset(); }

void YLSDK_AppleAuth::Update() {
  if (m_manager) m_manager->Update();
}

// Reports whatever openId and nickname hold at this moment, so callers set or clear them first.
// Without a callback it returns before touching m_result.
void YLSDK_AppleAuth::GameLogin(std::int32_t code) {
  if (!m_callback) return;
  // A new record for each answer, so a Siwa pointer that a receiver kept from an earlier answer
  // keeps its old values.
  auto siwa = std::make_shared<YLSocialUser>();
  siwa->OpenId = openId;
  siwa->Nickname = nickname;
  siwa->AvatarUrl = std::string();
  siwa->Type = static_cast<YLSocialType>(16);
  m_result->Code = code;
  m_result->User->Siwa = std::move(siwa);
  m_result->Message = std::string(YLMessage::Unknown);
  // A copy: the callback may start another login, which replaces the stored one.
  const YLPassportCallback callback = m_callback;
  callback(YLPassportHandlerType::Login, *m_result);
}

// The callback stays stored after the answer, because OnRevoked may need it much later. There is a
// single slot: an answer still under way when a second login starts goes to the newer callback.
void YLSDK_AppleAuth::LoginApple(YLPassportCallback callback) {
  m_callback = std::move(callback);
  if (!m_manager) {
    // No Sign in with Apple here: a failed login rather than one that never ends.
    GameLogin(YLCode::Unknown);
    return;
  }
  const std::string stored = LocalDatabaseManager::GetStringDatabase(kUserIdKey);
  if (stored.empty()) {
    QuickLogin();
    return;
  }
  // Loaded before the check because an Authorized state brings no credential with it; GameLogin(0)
  // then answers with these stored values.
  openId = stored;
  nickname = LocalDatabaseManager::GetStringDatabase(kNicknameKey);
  engine::Handle<YLSDK_AppleAuth> self(this);
  m_manager->GetCredentialState(
      stored,
      [self](phone::AppleCredentialState state) {
        YLSDK_AppleAuth* live = self.get();
        if (live == nullptr) return;
        switch (state) {
          case phone::AppleCredentialState::Authorized:
            live->GameLogin(0);
            return;
          case phone::AppleCredentialState::Revoked:
          case phone::AppleCredentialState::NotFound:
            // With the id emptied the next LoginApple starts at the quick login. The members are
            // cleared before GameLogin, so the 51005 answer carries an empty user id.
            LocalDatabaseManager::SetStringDatabase(kUserIdKey, "");
            live->openId.clear();
            live->nickname.clear();
            live->GameLogin(YLCode::Social_Apple_AppleRevoked);
            return;
          case phone::AppleCredentialState::Transferred:
            // The account moved to another team: sign in again to get the new user id.
            engine::Debug::LogWarning("[Apple Auth] Credential transferred, signing in again");
            live->SignIn();
            return;
        }
      },
      [self](const phone::AppleAuthError& error) {
        YLSDK_AppleAuth* live = self.get();
        if (live == nullptr) return;
        engine::Debug::Log("Error while trying to get credential state " +
                           std::to_string(error.code) + " " + error.text);
        // An error says nothing about the credential, so the stored id is left alone until Keep
        // overwrites it. Should the sheet fail as well, the 10005 answer still carries that id:
        // receivers must go by the code.
        live->SignIn();
      });
}

// Called before GameLogin(0) on both success paths. signIn is true for the sheet and false for the
// quick login; it chooses the log texts and whether the e-mail is looked at.
void YLSDK_AppleAuth::Keep(const phone::AppleCredential& credential, bool signIn) {
  openId = credential.userId;
  LocalDatabaseManager::SetStringDatabase(kUserIdKey, openId);
  engine::Debug::Log(std::string(signIn ? "[Apple Auth] Sign in success. User ID: "
                                        : "[Apple Auth] Quick login success. User ID: ") +
                     openId);
  if (signIn && credential.email) {
    engine::Debug::Log("[Apple Auth] Email received: " + MaskedEmail(*credential.email));
    engine::Debug::LogWarning(
        "[Apple Auth] \xE2\x9A\xA0\xEF\xB8\x8F Email only received once! Send to backend!");
  }
  // Apple hands over the name at the first authorization, so a later credential usually has none;
  // the nickname member and its setting then stay as they were.
  if (credential.appleId && credential.fullName) {
    nickname = FormatName(*credential.fullName);
    LocalDatabaseManager::SetStringDatabase(kNicknameKey, nickname);
    engine::Debug::Log("[Apple Auth] User name: " + nickname);
    if (signIn)
      engine::Debug::LogWarning(
          "[Apple Auth] \xE2\x9A\xA0\xEF\xB8\x8F Full name only received once! Send to backend!");
  } else {
    engine::Debug::LogWarning("[Apple Auth] FullName is null, using default nickname");
  }
}

// Does not answer with a failure itself: an error and a missing credential both go on to SignIn.
void YLSDK_AppleAuth::QuickLogin() {
  engine::Handle<YLSDK_AppleAuth> self(this);
  m_manager->QuickLogin(
      [self](const std::optional<phone::AppleCredential>& credential) {
        YLSDK_AppleAuth* live = self.get();
        if (live == nullptr) return;
        if (!credential) {
          engine::Debug::LogWarning("[Apple Auth] Quick Login Failed - credential is null");
          live->SignIn();
          return;
        }
        live->Keep(*credential, false);
        live->GameLogin(0);
      },
      [self](const phone::AppleAuthError& error) {
        YLSDK_AppleAuth* live = self.get();
        if (live == nullptr) return;
        engine::Debug::LogWarning("[Apple Auth] Quick Login Failed - " +
                                  std::to_string(error.code) + ": " + error.text);
        live->SignIn();
      });
}

void YLSDK_AppleAuth::SignIn() {
  engine::Handle<YLSDK_AppleAuth> self(this);
  try {
    // The two flags ask for the full name and the e-mail.
    m_manager->LoginWithAppleId(
        true, true,
        [self](const std::optional<phone::AppleCredential>& credential) {
          YLSDK_AppleAuth* live = self.get();
          if (live == nullptr) return;
          if (!credential) {
            engine::Debug::LogWarning(
                "[Apple Auth] Sign in with Apple failed - credential is null");
            live->GameLogin(YLCode::Unknown);
            return;
          }
          live->Keep(*credential, true);
          live->GameLogin(0);
        },
        [self](const phone::AppleAuthError& error) {
          YLSDK_AppleAuth* live = self.get();
          if (live == nullptr) return;
          engine::Debug::LogWarning("[Apple Auth] Sign in with Apple failed - " +
                                    std::to_string(error.code) + ": " + error.text);
          live->GameLogin(YLCode::Unknown);
        });
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[Apple Auth] Sign in with Apple exception: ") + e.what());
    engine::Debug::LogError("[Apple Auth] Stack trace: (not available)");
    GameLogin(YLCode::Unknown);
  }
}

// May come at any time after OnInit. Before the first login there is no callback, so just the
// clearing takes effect.
void YLSDK_AppleAuth::OnRevoked(const std::string& text) {
  engine::Debug::LogWarning("[Apple Auth] Credentials revoked: " + text);
  LocalDatabaseManager::SetStringDatabase(kUserIdKey, "");
  LocalDatabaseManager::SetStringDatabase(kNicknameKey, "");
  openId.clear();
  nickname.clear();
  GameLogin(YLCode::Social_Apple_AppleTransferred);
}

}  // namespace platform
