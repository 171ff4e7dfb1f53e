/*
 * Connects the scripts with the platform login, the game server connection and a set of small
 * engine services. A login result from the platform is stored, then a connection is opened and a
 * login request built from that result is sent; Update times the answer. A loss event either ends
 * in a tip, when the player was still logging in, or starts a coroutine that retries with growing
 * pauses and finally returns to the login screen. The flags m_isLogin, m_isBack2Login and
 * m_reconnectRunning decide which of these happens, so the order in which they are set matters.
 * Platform features are reached through optional hooks in services, tested before each call.
 */
#include "net/net_managerto_lua.h"

#include <any>
#include <charconv>
#include <functional>
#include <utility>

#include "app/app_const.h"
#include "app/cs_to_lua_helper.h"
#include "app/date_time_utility.h"
#include "app/local_database_manager.h"
#include "app/localization_assistant.h"
#include "app/util.h"
#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "engine/seam.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "foundation/flog.h"
#include "foundation/log_manager.h"
#include "foundation/path_utility.h"
#include "net/login_code.h"
#include "net/net_manager.h"
#include "schema/debug_cmd_parser.h"
#include "schema/game_config_manager.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/proto/system_messages.pb.h"

namespace net {
namespace {

namespace cfg = Velotra::Common::Config;
using app::LocalDatabaseManager;

// The services pointer is dereferenced without a test, so it must be set before anything here
// runs. The hooks inside it may each be empty.
const NetManagertoLua::Services& TheServices() { return *NetManagertoLua::services; }

// Built on first use, so it can be reached during static initialisation of any file. An empty
// function means the real time is used.
std::function<std::int64_t()>& TheClock() {
  static std::function<std::int64_t()> clock;
  return clock;
}

std::int64_t NowMs() { return TheClock() ? TheClock()() : app::Util::GetTime(); }

app::CsToLuaHelper& Helper() { return *app::CsToLuaHelper::GetInstance(); }

// Accepts the text only if all of it is one decimal int. "42" and "-7" pass, while "", "12a",
// "+5", " 5" and values too large for an int give nullopt.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
  return value;
}

const char* OsName() {
  switch (engine::Application::platform()) {
    case engine::RuntimePlatform::Android:
      return "android";
    case engine::RuntimePlatform::IPhonePlayer:
      return "ios";
    default:
      return "editor";
  }
}

// Treats a missing result and a result without a user alike as having no social account. Callers
// ask for Facebook first, so it wins when both accounts are present.
bool HasSocial(const std::optional<LoginPassportResult>& r, bool facebook) {
  if (!r || !r->User) return false;
  return facebook ? r->User->Facebook.has_value() : r->User->Siwa.has_value();
}

// The flag travels as a bool inside std::any, and LoginEnd reads it back with that exact type.
// Pushing an int instead would be read as a failed login.
void PushLoginFinished(bool ok) {
  app::ClientEventHelper::PushEvent(login_event::kLoginFinished, {std::any(ok)});
}

}  // namespace

const NetManagertoLua::Services& NetManagertoLua::TheServicesForScripts() { return TheServices(); }

void NetManagertoLua::SetClockForTesting(std::function<std::int64_t()> clock) {
  TheClock() = std::move(clock);
}

// Registration and unregistration both build their delegate here, so the pair for an id matches.
// An id not named in the switch gets the go-to-login handler, which is how kKickedOut is served.
app::ClientEventManager::EventDelegate NetManagertoLua::Delegate(int which) {
  using D = app::ClientEventManager::EventDelegate;
  switch (which) {
    case login_event::kLoginFinished:
      return D::Bind<&NetManagertoLua::LoginEnd>(this);
    case login_event::kNetworkLost:
      return D::Bind<&NetManagertoLua::OnStartReconnect>(this);
    default:
      return D::Bind<&NetManagertoLua::OnStopConnectAndGoLogin>(this);
  }
}

void NetManagertoLua::Awake() {
  HOST_ASSERT_MAIN_THREAD("NetManagertoLua::Awake");
  for (int id : {login_event::kLoginFinished, login_event::kNetworkLost, login_event::kKickedOut})
    app::ClientEventHelper::RegisterEvent(id, Delegate(id));
  m_registered = true;
  if (TheServices().addPassportHandler) {
    // The handler may be called after this object is gone, so it holds a handle and not a raw
    // pointer. A late result then finds null and is dropped.
    engine::Handle<NetManagertoLua> self(this);
    TheServices().addPassportHandler([self](int handlerType, const LoginPassportResult& result) {
      if (NetManagertoLua* manager = self.get()) manager->OnSDKLoginFinished(handlerType, result);
    });
  }
}

void NetManagertoLua::OnDestroy() {
  // The retry routine is stopped before the network thread goes, so no retry can use the
  // connection afterwards.
  StopReconnect();
  if (NetManager* net = NetManager::GetInstance()) net->DestroyThread();
  // The flag and HasInstance together keep teardown from unregistering what was not registered, or
  // from touching an event manager that no longer exists.
  if (m_registered && app::ClientEventManager::HasInstance()) {
    for (int id : {login_event::kLoginFinished, login_event::kNetworkLost, login_event::kKickedOut})
      app::ClientEventHelper::UnRegisterEvent(id, Delegate(id));
  }
  m_registered = false;
  if (m_progressRegistered && app::ClientEventManager::HasInstance())
    app::ClientEventHelper::UnRegisterEvent(
        login_event::kLoadingProgress,
        app::ClientEventManager::EventDelegate::Bind<&NetManagertoLua::ShowProcess>(this));
  m_progressRegistered = false;
}

// The connection watches its unanswered requests only once verified, so a login the server
// never answers would leave the player waiting for good: after the unanswered-request time-out
// it counts as a network loss like any other unanswered request.
void NetManagertoLua::Update() {
  // A set m_loginWaitSince means a login request is out and unanswered. SendVerifyMessage sets it
  // and ends the idling; DisconnectServer clears it, so a deliberate disconnect cannot later be
  // reported as a time-out.
  if (!m_loginWaitSince) {
    // Nothing to watch until the next login request.
    SetUpdateIdle(true);
    return;
  }
  NetManager* net = NetManager::GetInstance();
  if (net->VerifyPassed()) {
    m_loginWaitSince.reset();
    return;
  }
  if (engine::Time::realtimeSinceStartup() - *m_loginWaitSince <= net->DEFAULT_UNRSP_TIMEOUT)
    return;
  // Cleared before the event is pushed, so one unanswered request reports one loss and not one per
  // frame.
  m_loginWaitSince.reset();
  engine::Debug::LogWarning("PBLoginRequest : no answer within " +
                            std::to_string(net->DEFAULT_UNRSP_TIMEOUT) + " s");
  app::ClientEventHelper::PushEvent(login_event::kNetworkLost);
}

void NetManagertoLua::OnApplicationPause(bool paused) {
  NetManager::GetInstance()->isApplicationPause.store(paused);
}

// ---- login entry points ----

void NetManagertoLua::SDKLoginAuto(const bridge::LuaFunction& func) {
  const std::string first = LocalDatabaseManager::GetStringDatabase(LOGIN_FIRST);
  engine::Debug::Log("SDKLoginAuto.." + first);
  // Automatic login runs only after GameLogin has stored "false" here. On a fresh install the
  // value is something else, so the wait panel closes and the player chooses a login.
  if (first != "false") {
    Helper().CloseLuaUI("p_waitPanel");
    return;
  }
  // Stays 0 if no platform was stored and the call leaves it alone; otherwise it is the 1, 10 or
  // 16 that GameLogin wrote.
  int type = 0;
  LocalDatabaseManager::GetIntDatabase(LOGIN_LASTPLATFORM, type);
  SDKLoginByType(func, type, false);
}

void NetManagertoLua::SDKLoginByType(const bridge::LuaFunction& func, int type,
                                     bool isResetAccount) {
  // An empty function keeps the callback already held. The retry through SDKLoginFacebook in
  // OnSDKLoginFinished relies on this, so the script that began the login still hears its end.
  if (func) m_LoginEnd = func;
  const Services& s = TheServices();
  // A reset takes the place of the login call, and type is not used for it. The login goes on when
  // a result of type Reset reaches OnSDKLoginFinished.
  if (isResetAccount) {
    if (s.resetAccount) s.resetAccount();
    return;
  }
  if (s.login) s.login(type);
}

// A guest whose account was bound earlier must not simply log in again: the stored flag "true"
// sends this login through the account reset. The flag is then set to "false", so the next guest
// login is an ordinary one.
void NetManagertoLua::SDKLoginGuest(const bridge::LuaFunction& func) {
  const bool reset = LocalDatabaseManager::GetStringDatabase(LOGIN_GUEST_NEED_RESET) == "true";
  Helper().SetStartLuaUI("p_waitPanel");
  if (!reset) {
    SDKLoginByType(func, static_cast<int>(YLLoginType::Guest), false);
    return;
  }
  SDKLoginByType(func, static_cast<int>(YLLoginType::Guest), true);
  LocalDatabaseManager::SetStringDatabase(LOGIN_GUEST_NEED_RESET, "false");
}

void NetManagertoLua::SDKLoginFacebook(const bridge::LuaFunction& func) {
  Helper().SetStartLuaUI("p_waitPanel");
  SDKLoginByType(func, static_cast<int>(YLLoginType::FB), false);
}

void NetManagertoLua::SDKLoginApple(const bridge::LuaFunction& func) {
  Helper().SetStartLuaUI("p_waitPanel");
  SDKLoginByType(func, static_cast<int>(YLLoginType::SIWA), false);
}

// Builds a successful Facebook result from values in the local database and feeds it into the same
// path a platform login takes. No login hook is called, so the result is handled before this
// method returns.
void NetManagertoLua::SDKLoginFBAberrant(const bridge::LuaFunction& func) {
  if (func) m_LoginEnd = func;
  LoginSocialUser fb;
  fb.Nickname = LocalDatabaseManager::GetStringDatabase("facebook_nickname");
  fb.OpenId = LocalDatabaseManager::GetStringDatabase("facebook_openid");
  fb.AvatarUrl = LocalDatabaseManager::GetStringDatabase("facebook_avatarurl");
  fb.Type = static_cast<int>(YLLoginType::FB);
  LoginPassportResult result;
  result.Code = 0;
  result.User = LoginPassportUser{fb, std::nullopt};
  OnSDKLoginFinished(static_cast<int>(YLPassportHandlerType::Login), result);
}

void NetManagertoLua::BindAccount() {
  if (TheServices().bindAccount)
    TheServices().bindAccount(static_cast<int>(YLLoginType::FB), false);
}

// Only the exact text "true" makes SDKLoginGuest ask for a reset; any other value counts as no
// reset.
void NetManagertoLua::ChangeGuestResetValue(std::string_view value) {
  LocalDatabaseManager::SetStringDatabase(LOGIN_GUEST_NEED_RESET, value);
}

void NetManagertoLua::OnSDKLoginFinished(int handlerType, const LoginPassportResult& result) {
  engine::Debug::Log("OnSDKLoginFinished");
  using H = YLPassportHandlerType;
  const auto type = static_cast<H>(handlerType);
  switch (result.Code) {
    case 0: {
      // Stored before the handler type is looked at, because GameLogin and BuildLoginRequest read
      // the account from this member. A code 0 result of another type therefore also replaces the
      // stored one, though it starts no login.
      ylPassportResult = result;
      if (type == H::Login || type == H::Reset) {
        // A result with neither social account is a guest login, so no reset is pending any more.
        // A social login leaves the flag as it was.
        if (!HasSocial(ylPassportResult, true) && !HasSocial(ylPassportResult, false))
          LocalDatabaseManager::SetStringDatabase(LOGIN_GUEST_NEED_RESET, "false");
      } else if (type == H::Bind) {
        // The guest account now belongs to a social account, so the next guest login has to start
        // with a reset.
        LocalDatabaseManager::SetStringDatabase(LOGIN_GUEST_NEED_RESET, "true");
      } else {
        return;
      }
      GameLogin();
      return;
    }
    case 20000: {
      std::optional<std::string> qvid;
      if (TheServices().offlineUserQvid) qvid = TheServices().offlineUserQvid();
      Helper().ShowLuaTip("[Demo] offlineUser: " + qvid.value_or(""));
      PushLoginFinished(false);
      return;
    }
    case 20017:
    case 20018:
      // Both codes lead to a fresh Facebook login. The empty function leaves m_LoginEnd in place.
      SDKLoginFacebook(bridge::LuaFunction());
      return;
    case 990001:
      Helper().AccountDeleteNotice(result.Message);
      return;
    default:
      Helper().ShowLuaTip(result.Message);
      PushLoginFinished(false);
      if (type == H::Bind) {
        engine::Debug::LogWarning(std::string("OnSDKLoginFinished :type ") + "Bind" +
                                  "  showBindPanel " + (showBindPanel ? "True" : "False"));
        // The link panel opens at most once for each time showBindPanel is set, because the flag
        // is cleared here.
        if (showBindPanel) {
          Helper().SetStartLuaUI("P_FBLinkPanel");
          showBindPanel = false;
        }
      }
      return;
  }
}

std::string NetManagertoLua::DeviceIdOfTools() const {
  return TheServices().deviceId ? TheServices().deviceId() : std::string();
}

// Starts the connection for the account in ylPassportResult and records it for SDKLoginAuto. The
// two values are stored even if the connection fails, so the next automatic login tries the same
// platform. The numbers 10, 16 and 1 must stay equal to the bind types in BuildLoginRequest.
void NetManagertoLua::GameLogin() {
  m_deviceID = DeviceIdOfTools();
  DoConnectServer(false);
  const int platform = HasSocial(ylPassportResult, true)    ? 10
                       : HasSocial(ylPassportResult, false) ? 16
                                                            : 1;
  LocalDatabaseManager::SetIntDatabase(LOGIN_LASTPLATFORM, platform);
  LocalDatabaseManager::SetStringDatabase(LOGIN_FIRST, "false");
}

void NetManagertoLua::DoConnectServer(bool isReconnect) {
  // A new attempt ends the logged-out state, so a later network loss may reconnect again. This
  // happens even if the attempt is dropped by the time check below.
  m_isBack2Login = false;
  const std::int64_t now = NowMs();
  // Calls closer than 200 ms to the last accepted one are dropped without an event or callback.
  // After an attempt at 1000, a call at 1199 is ignored and one at 1200 goes through. Despite its
  // name, lastLoginSeconds holds milliseconds.
  if (now - lastLoginSeconds < 200) return;
  lastLoginSeconds = now;
  // Only a successful connect sends the login request. A failure reports the login as finished
  // with false first, then returns to the login screen.
  if (NetManager::GetInstance()->ConnectGameServerGateway()) {
    SendVerifyMessage(isReconnect);
    return;
  }
  PushLoginFinished(false);
  BackToLogin();
}

cfg::PBLoginRequest NetManagertoLua::BuildLoginRequest(bool isReconnect) {
  cfg::PBLoginRequest request;
  request.set_serverid(1);
  request.set_client_time_zone(app::DateTimeUtility::LocalTimeZone());
  // The numeric field takes a plain number only: "105" gives 105, but "1.0.5" gives 0. The full
  // text is still sent in res_version.
  request.set_clientresversion(ParseInt(app::AppConst::ResVersion()).value_or(0));
  request.set_is_reconnect(isReconnect);
  request.set_usertag(app::AppConst::AFConversionData());

  cfg::PBLogInBindInfo* bind = request.mutable_bindinfo();
  // Bind type and key must name the same account: the social OpenId for 10 and 16, the device id
  // for 1. The order of tests is the one GameLogin uses.
  if (HasSocial(ylPassportResult, true)) {
    bind->set_type(10);
    bind->set_key(ylPassportResult->User->Facebook->OpenId);
  } else if (HasSocial(ylPassportResult, false)) {
    bind->set_type(16);
    bind->set_key(ylPassportResult->User->Siwa->OpenId);
  } else {
    bind->set_type(1);
    bind->set_key(DeviceIdOfTools());
  }

  cfg::PBBILoginProperties* p = request.mutable_properties();
  const std::string& version = engine::Application::version();
  p->set_app_version(version);
  p->set_game_version(version);
  if (auto os = TheServices().osVersion ? TheServices().osVersion() : std::nullopt)
    p->set_os_version(*os);
  p->set_device_lang(engine::Application::systemLanguage());
  p->set_lang("en");
  p->set_country(TheServices().region ? TheServices().region() : std::string());
  if (auto ip = TheServices().ip ? TheServices().ip() : std::nullopt) p->set_ip(*ip);
  p->set_device_id(DeviceIdOfTools());
  p->set_att("0");
  p->set_res_version(app::AppConst::ResVersion());
  p->set_os(OsName());
  if (engine::Application::platform() == engine::RuntimePlatform::Android)
    p->set_android_id(engine::SystemInfo::deviceUniqueIdentifier());
  // A missing hook is turned into a Failure, so it and a failed lookup share one path: a warning
  // is logged and the device's unique identifier fills gaid.
  engine::Result<std::string> gaid =
      TheServices().androidId
          ? TheServices().androidId()
          : engine::Result<std::string>(engine::Failure(
                LoginCode::kNoAndroidPlayer, std::string(CodeText(LoginCode::kNoAndroidPlayer))));
  if (gaid) {
    p->set_gaid(*gaid);
  } else {
    engine::Debug::LogWarning("获取广告ID失败: " + gaid.status().message());
    p->set_gaid(engine::SystemInfo::deviceUniqueIdentifier());
  }
  return request;
}

void NetManagertoLua::SendVerifyMessage(bool isReconnect) {
  cfg::PBLoginRequest request = BuildLoginRequest(isReconnect);
  engine::Debug::Log("PBLoginRequest : type " + std::to_string(request.bindinfo().type()));
  NetManager::GetInstance()->Send(SC_MSG_Login_Request, request);
  // Starts the wait that Update measures. Idling must be ended with it, or Update would stay
  // asleep and the time-out would never be seen.
  m_loginWaitSince = engine::Time::realtimeSinceStartup();
  SetUpdateIdle(false);
}

void NetManagertoLua::OnLoginSucceed() {
  // From here on a network loss leads to reconnecting and no longer to the "Connect failed!" tip.
  // StopReconnect then sets the retry count to 0 and drops a retry routine that may still be
  // sleeping.
  m_isLogin = false;
  StopReconnect();
  cfg::PBGetQualitySettingRequest quality;
  quality.set_device_module(engine::SystemInfo::deviceModel());
  quality.set_cpu_name(engine::SystemInfo::processorType());
  quality.set_cpu_core_num(engine::SystemInfo::processorCount());
  quality.set_gpu_shader_level(engine::SystemInfo::graphicsShaderLevel());
  quality.set_gpu_name(engine::SystemInfo::graphicsDeviceName());
  quality.set_memory_size(engine::SystemInfo::systemMemorySize());
  quality.set_gpu_memory_size(engine::SystemInfo::graphicsMemorySize());
  NetManager::GetInstance()->Send(SC_MSG_GetQualitySetting_Request, quality);
}

void NetManagertoLua::LuaLogout() {
  // Set before the disconnect so that a network loss reported because of it does not start a
  // reconnect. DoConnectServer clears it at the next login.
  m_isBack2Login = true;
  Helper().CloseLuaUI("p_waitPanel");
  DisconnectServer();
  BackToLogin();
}

void NetManagertoLua::OnStopConnectAndGoLogin(app::ClientEvent&) { LuaLogout(); }

void NetManagertoLua::SDKLogout() {
  app::ClientEventHelper::PushEvent(login_event::kSdkLogout, {std::any(std::string("SDKLogout"))});
}

void NetManagertoLua::OnSDKLogoutFinish(std::string_view result) {
  // Uses the same event id as SDKLogout; listeners can tell the request from its completion only
  // by the text.
  app::ClientEventHelper::PushEvent(login_event::kSdkLogout,
                                    {std::any("SDKLogoutFinished: " + std::string(result))});
  mIsAutoLogin = false;
}

void NetManagertoLua::SDKPay(std::string_view, const bridge::LuaFunction& func) {
  if (func) m_PayEnd = func;
}

// ---- direct and test logins ----

void NetManagertoLua::CreateEditorQvid() {
  // A stored id is reused, so repeated test logins reach the same account. A new one is drawn and
  // saved only when nothing is stored.
  const std::string stored = LocalDatabaseManager::GetStringDatabase(LAST_LOGIN_QVID);
  if (!stored.empty()) {
    Qvid = stored;
    return;
  }
  const double mix = engine::Time::realtimeSinceStartup() * engine::Time::deltaTime();
  engine::Random::InitState(static_cast<unsigned>(std::hash<double>{}(mix)));
  Qvid = std::to_string(engine::Random::Range(0, 2147483647));
  LocalDatabaseManager::SetStringDatabase(LAST_LOGIN_QVID, Qvid);
}

void NetManagertoLua::TestLogin(const bridge::LuaFunction&) {
  CreateEditorQvid();
  // Marks the login as pending, so a network loss before OnLoginSucceed shows a tip and does not
  // start the retry routine.
  m_isLogin = true;
  DoConnectServer(false);
}

void NetManagertoLua::QvidLogin(const bridge::LuaFunction&) {
  LocalDatabaseManager::SetStringDatabase(LAST_LOGIN_QVID, m_qvidLogin);
  Qvid = m_qvidLogin;
  m_isLogin = true;
  DoConnectServer(false);
}

void NetManagertoLua::ConnectInternetTestServer() {
  m_userName = engine::SystemInfo::deviceUniqueIdentifier();
  CreateEditorQvid();
  DoConnectServer(false);
}

// Takes "host:port" with exactly one colon, so "host:8080" is accepted while "host" and "a:b:80"
// are refused. Address and port are written only after both checks pass, so a refused text leaves
// the old server in place.
bool NetManagertoLua::SetServerAddrIp(std::string_view serverHostIp) {
  const auto colon = serverHostIp.find(':');
  if (colon == std::string_view::npos ||
      serverHostIp.find(':', colon + 1) != std::string_view::npos)
    return false;
  const std::optional<int> port = ParseInt(serverHostIp.substr(colon + 1));
  if (!port || *port < 0 || *port > 65535) {
    engine::Debug::LogWarning("SetServerAddrIp: the port is not a number: " +
                              std::string(serverHostIp.substr(colon + 1)));
    return false;
  }
  app::AppConst::SetServerAddr(std::string(serverHostIp.substr(0, colon)));
  app::AppConst::SetServerPort(*port);
  return true;
}

std::string NetManagertoLua::GetLastSelectIpPort() {
  return LocalDatabaseManager::GetStringDatabase(LAST_LOGIN_IP_PORT);
}

// ---- request road ----

void NetManagertoLua::SendFromLua(int msgId, const bridge::Bytes& luabyte, bool isWaitRsp) {
  NetManager::GetInstance()->SendBuffer(msgId, std::span(luabyte.data(), luabyte.size()),
                                        isWaitRsp);
}

void NetManagertoLua::SendEmty(int msgId) { NetManager::GetInstance()->Send(msgId); }

void NetManagertoLua::Register(int msgId, const bridge::LuaFunction& callback) {
  NetManager::GetInstance()->Register(msgId, callback);
}

void NetManagertoLua::RegisterCsToLua(const std::string& msgId,
                                      const bridge::LuaFunction& callback) {
  NetManager::GetInstance()->RegisterCsToLua(msgId, callback);
}

// Besides queuing func for DoWaitResponseFuncs, this calls it once straight away.
void NetManagertoLua::AddWaitResponseFunc(const bridge::LuaFunction& func, int msgId) {
  NetManager::GetInstance()->AddWaitResponseFunc(func, msgId);
  if (func) func.Call();
}

void NetManagertoLua::DoWaitResponseFuncs() { NetManager::GetInstance()->DoWaitResponseFuncs(); }

// ---- events and reconnection ----

void NetManagertoLua::LoginEnd(app::ClientEvent& e) {
  if (!m_LoginEnd) return;
  // The pointer form of any_cast gives null for another type and does not throw. An event with no
  // parameter, or one that is not a bool, therefore reaches the script as false.
  const bool* ok = e.GetLength() > 0 ? std::any_cast<bool>(&e.GetParams()[0]) : nullptr;
  m_LoginEnd.Call(ok ? *ok : false);
}

// Decides what a lost connection means. During a login it only closes the wait panel and shows a
// tip, after a logout it closes the panel silently, and in a running session it starts the retry
// routine. Further losses are ignored while that routine runs.
void NetManagertoLua::OnStartReconnect(app::ClientEvent&) {
  if (m_isLogin || m_isBack2Login) {
    Helper().CloseLuaUI("p_waitPanel");
    if (!m_isBack2Login) Helper().ShowLuaTip("Connect failed!");
    return;
  }
  if (m_reconnectRunning) return;
  if (TheServices().closeCmsH5) TheServices().closeCmsH5();
  // The disconnect stops any routine and sets the count to 0: each routine counts its own
  // attempts.
  DisconnectServer();
  // Must come after DisconnectServer, whose StopReconnect clears this flag, and before
  // StartCoroutine, since the routine clears it when it ends.
  m_reconnectRunning = true;
  engine::Coroutine* routine = StartCoroutine(TryReconnect());
  // The routine may already have finished inside StartCoroutine. Its handle is then not kept, so
  // StopReconnect cannot later stop a routine that has ended.
  if (m_reconnectRunning) m_coro_reconnect = routine;
  Helper().CloseLuaUI("p_waitPanel");
  Helper().SetStartLuaUI("p_WeekNetworkPanel");
}

// Retries until the connection is alive or the count reaches MaxRetryTimes. The count rises before
// the test, so a limit of 5 allows four connection attempts.
engine::Routine NetManagertoLua::TryReconnect() {
  NetManager* net = NetManager::GetInstance();
  while (!net->isAlive()) {
    m_retryTimes += 1;
    if (m_retryTimes >= MaxRetryTimes) break;
    DoConnectServer(true);
    // The shift is held between 1 and 3, so the pauses are 2, 4 and 8 seconds, and 8 for each
    // later attempt. Four attempts thus wait 22 seconds in all.
    const int k = m_retryTimes < 1 ? 1 : (m_retryTimes > 3 ? 3 : m_retryTimes);
    co_await engine::WaitForSeconds{static_cast<double>(1 << k)};
  }
  // The routine forgets its own handle before the calls below, so the StopReconnect at the end
  // cannot try to stop the coroutine it is running in.
  m_coro_reconnect = nullptr;
  m_reconnectRunning = false;
  if (net->isAlive()) co_return;
  Helper().ShowLuaTip("Reconnect failed!");
  BackToLogin();
  StopReconnect();
}

void NetManagertoLua::StopReconnect() {
  m_retryTimes = 0;
  // The member is emptied before the routine is stopped, so a second call finds null and does
  // nothing.
  if (engine::Coroutine* routine = std::exchange(m_coro_reconnect, nullptr)) StopCoroutine(routine);
  m_reconnectRunning = false;
}

// The retry routine and the login wait end before the connection closes, so neither reacts to the
// closing. The false result goes to the login callback even when the player was already in the
// game.
void NetManagertoLua::DisconnectServer() {
  StopReconnect();
  m_loginWaitSince.reset();
  NetManager::GetInstance()->DisconnectServer();
  PushLoginFinished(false);
}

void NetManagertoLua::BackToLogin() {
  // Responses still waited for belong to the old session, so their functions are dropped before
  // listeners hear of the return.
  NetManager::GetInstance()->ClearWaitResponseFuncs();
  app::ClientEventHelper::PushEvent(login_event::kBackToLogin);
  if (TheServices().activePanelNames && TheServices().destroyPanel) {
    for (const std::string& name : TheServices().activePanelNames()) {
      // These four panels stay open across the return to login. Nothing is destroyed unless both
      // panel hooks are set.
      if (name == "p_rollingscreenPanel" || name == "p_TipsPanel" || name == "p_maskPanel" ||
          name == "p_TopInfoPanel")
        continue;
      TheServices().destroyPanel(name);
    }
  }
  Helper().BackToLogin();
  // The next network loss now counts as a failed login until OnLoginSucceed clears this.
  m_isLogin = true;
}

// ---- script services ----

engine::Routine NetManagertoLua::RunTimer(NetManagertoLua* self, int id, std::uint64_t serial,
                                          double timeout) {
  co_await engine::WaitForSeconds{timeout};
  auto it = self->m_luaCallback.find(id);
  // Cancelled, or replaced by a later timer under the same id.
  if (it == self->m_luaCallback.end() || it->second.serial != serial) co_return;
  // Copied out of the map because the callback may cancel this timer or start another, which would
  // change the entry while it is being called.
  const bridge::LuaFunction fun = it->second.fun;
  fun.Call(timeout);
}

int NetManagertoLua::Vp_TimerIn(double timeout, const bridge::LuaFunction& fun) {
  if (!fun) return -1;
  // Ids run from 1 to 2147483647 and then start again at 1, so they stay positive and cannot be
  // confused with the -1 returned for an empty function.
  m_vpTimerId = m_vpTimerId == 2147483647 ? 1 : m_vpTimerId + 1;
  const int id = m_vpTimerId;
  Timer& timer = m_luaCallback[id];
  timer.fun = fun;
  // The serial tells timers with the same id apart. If id 1 is given out again after the wrap, the
  // older routine wakes with a smaller serial and leaves the new callback alone.
  timer.serial = ++m_timerSerial;
  StartCoroutine(RunTimer(this, id, timer.serial, timeout));
  return id;
}

// Removes only the callback. The coroutine still sleeps to its end, then finds no entry and
// returns.
void NetManagertoLua::Vp_TimerCalcel(int index) {
  if (index <= 0) return;
  m_luaCallback.erase(index);
}

// Fills pb from commands split by ';', each an operation number followed by arguments split by
// ','. "3,10,5;7" adds operation 3 with "10" and "5", then operation 7 with none. Empty pieces and
// pieces without a numeric operation are skipped. A command that AddDebugCmd refuses ends the
// parse with false, and the earlier commands stay in pb.
bool NetManagertoLua::ParseDebugCmd(std::string_view debugCmdStr, google::protobuf::Message& pb) {
  pb.Clear();
  bool any = false;
  std::size_t start = 0;
  while (start <= debugCmdStr.size()) {
    // The last piece has no ';', so the end of the text stands in for it. start then becomes size
    // + 1, which ends the loop.
    const auto stop = std::min(debugCmdStr.find(';', start), debugCmdStr.size());
    const std::string_view piece = debugCmdStr.substr(start, stop - start);
    start = stop + 1;
    if (piece.empty()) continue;
    std::vector<std::string_view> parts;
    for (std::size_t s = 0;;) {
      const auto c = piece.find(',', s);
      parts.push_back(
          piece.substr(s, c == std::string_view::npos ? std::string_view::npos : c - s));
      if (c == std::string_view::npos) break;
      s = c + 1;
    }
    const std::optional<int> op = ParseInt(parts[0]);
    if (!op) continue;
    if (!schema::AddDebugCmd(&pb, *op,
                             std::vector<std::string_view>(parts.begin() + 1, parts.end())))
      return false;
    any = true;
  }
  // False also when nothing was added, as with "" or "abc,1".
  return any;
}

void NetManagertoLua::GetDebugConfig(bool& isForOutsideUser, bool& isShowErrorPanel,
                                     bool& isShowSkipGuide) {
  isForOutsideUser = true;
  isShowErrorPanel = false;
  isShowSkipGuide = false;
}

void NetManagertoLua::SetTimeScale(double value) { engine::Time::set_timeScale(value); }

void NetManagertoLua::PushNow(int eventId) { app::ClientEventHelper::PushEvent(eventId); }

void NetManagertoLua::PushNow(int eventId, bool value) {
  app::ClientEventHelper::PushEvent(eventId, {std::any(value)});
}

// The id is the object's index in m_gameObjects. Adding the same object again returns its first
// id, and a null object gives -1.
int NetManagertoLua::AddSceneObject(engine::GameObject* obj) {
  if (!obj) return -1;
  for (std::size_t i = 0; i < m_gameObjects.size(); ++i)
    if (m_gameObjects[i].get() == obj) return static_cast<int>(i);
  m_gameObjects.emplace_back(obj);
  return static_cast<int>(m_gameObjects.size()) - 1;
}

int NetManagertoLua::AddSceneObjectByName(std::string_view objPath) {
  engine::Transform* found = transform()->Find(objPath);
  return found ? AddSceneObject(found->gameObject()) : -1;
}

engine::GameObject* NetManagertoLua::GetSceneObjectById(int id) const {
  if (id < 0 || id >= static_cast<int>(m_gameObjects.size())) return nullptr;
  return m_gameObjects[static_cast<std::size_t>(id)].get();
}

std::string NetManagertoLua::GetCurrenScene() {
  engine::Scene* scene = engine::SceneManager::GetActiveScene();
  return scene ? scene->name() : std::string();
}

// Replaces {n} with args[n]: "{0} of {1}" with "2" and "5" gives "2 of 5". A brace group that is
// not a valid index is copied as it stands, and inserted text is not scanned again. Without args
// the content comes back unchanged.
std::string NetManagertoLua::GetStringFormat(std::string_view content,
                                             const std::optional<std::vector<std::string>>& args) {
  if (!args) return std::string(content);
  std::string out;
  for (std::size_t i = 0; i < content.size();) {
    if (content[i] == '{') {
      const auto close = content.find('}', i);
      if (close != std::string_view::npos) {
        if (auto n = ParseInt(content.substr(i + 1, close - i - 1));
            n && *n >= 0 && static_cast<std::size_t>(*n) < args->size()) {
          out += (*args)[static_cast<std::size_t>(*n)];
          i = close + 1;
          continue;
        }
      }
    }
    // Only one character is copied, so a brace inside a rejected group gets its own try: "{{0}}"
    // with "A" gives "{A}".
    out += content[i++];
  }
  return out;
}

int NetManagertoLua::GetAgeMode() const {
  std::optional<int> mode = TheServices().ageMode ? TheServices().ageMode() : std::nullopt;
  if (!mode) {
    engine::Debug::LogWarning("[NetManagertoLua] AgeGateManager.Instance is null!");
    return 1;
  }
  return *mode;
}

bool NetManagertoLua::IsAdultMode() const {
  std::optional<int> mode = TheServices().ageMode ? TheServices().ageMode() : std::nullopt;
  if (!mode) {
    engine::Debug::LogWarning("[NetManagertoLua] AgeGateManager.Instance is null!");
    return false;
  }
  return *mode == 1;
}

void NetManagertoLua::ToggleLog() { engine::Debug::SetEnabled(!engine::Debug::enabled()); }

void NetManagertoLua::GetLogSetting(bool& log, bool& warn, bool& error, bool& exception) {
  // All four outputs are cleared first, so the early returns leave them false and not unset.
  log = warn = error = exception = false;
  if (!foundation::LogManager::HasInstance()) return;
  const foundation::LogManager* logs = foundation::LogManager::Instance();
  if (logs == nullptr) return;
  log = logs->IsLogEnabled(8);
  warn = logs->IsLogEnabled(4);
  error = logs->IsLogEnabled(1);
  exception = logs->IsLogEnabled(16);
}

// Separates two kinds of refusal. A name other than the exact "English" or "Chinese" is a Failure,
// while a known language that is not available, or a missing assistant, gives false.
engine::Result<bool> NetManagertoLua::SetCurrentLanguage(std::string_view p_language) {
  std::optional<foundation::ELanguage> language;
  if (p_language == "English") language = foundation::ELanguage::English;
  if (p_language == "Chinese") language = foundation::ELanguage::Chinese;
  if (!language)
    return engine::Failure(LoginCode::kUnknownLanguage,
                           "no language " + std::string(p_language) + " in ELanguage");
  if (!app::LocalizationAssistant::HasInstance()) return false;
  app::LocalizationAssistant* localization = app::LocalizationAssistant::Instance();
  const int value = static_cast<int>(*language);
  if (localization == nullptr || !localization->IsHave(value)) return false;
  localization->LearnLanguage(value);
  return true;
}

void NetManagertoLua::ShowWebView(int urlId) {
  if (!schema::GameConfigManager::HasInstance()) return;
  schema::GameConfigManager* config = schema::GameConfigManager::Instance();
  if (config == nullptr) return;
  std::shared_ptr<const cfg::PBQuestionnaire> doc =
      config->GetXmlByName<cfg::PBQuestionnaire>("questionnaire");
  if (!doc) return;
  const Services& hooks = TheServices();
  const std::string qvid = hooks.analyticsQvid ? hooks.analyticsQvid() : std::string();
  for (const cfg::PBQuestionnaireDetail& row : doc->infos()) {
    // Marks every row up to the requested id, not just the one opened. For urlId 3, rows 1, 2 and
    // 3 are stored as 1 under "qvid:id", but only row 3 opens a page.
    if (urlId >= row.id())
      app::LocalDatabaseManager::SetIntDatabase(qvid + ":" + std::to_string(row.id()), 1);
    if (urlId == row.id() && hooks.showWebView)
      hooks.showWebView(foundation::FLog::Format(row.url(), {qvid}), false, "#FFFFFF");
  }
}

void NetManagertoLua::MatchReset() {
  // Reloads the active scene by name. The name is copied first, so it does not depend on the scene
  // that the load replaces.
  if (engine::Scene* scene = engine::SceneManager::GetActiveScene())
    engine::SceneManager::LoadScene(std::string(scene->name()));
}

// ---- scene loading and the screen utilities ----

void NetManagertoLua::LoadLevel(const std::string& p_name, const bridge::LuaFunction& luafunc) {
  HOST_ASSERT_MAIN_THREAD("NetManagertoLua::LoadLevel");
  m_ProcessLuaFunction = luafunc;
  const auto handler =
      app::ClientEventManager::EventDelegate::Bind<&NetManagertoLua::ShowProcess>(this);
  // Removing the handler before adding it keeps a single registration over repeated loads;
  // otherwise the script could be called several times for one progress event.
  app::ClientEventHelper::UnRegisterEvent(login_event::kLoadingProgress, handler);
  app::ClientEventHelper::RegisterEvent(login_event::kLoadingProgress, handler);
  m_progressRegistered = true;
  // Comes last, so progress reported from the very start of the load already finds the handler and
  // the new script function.
  if (TheServices().loadGame) TheServices().loadGame(p_name);
}

void NetManagertoLua::ShowProcess(app::ClientEvent& e) {
  const int percent = e.GetParameter<int>(0);
  // Progress arrives as a whole percentage and goes to the script as a fraction: 45 becomes 0.45.
  if (m_ProcessLuaFunction) m_ProcessLuaFunction.Call(static_cast<float>(percent) / 100.0f);
}

void NetManagertoLua::LauncherGameScene() {
  if (TheServices().gameSceneName) engine::SceneManager::LoadScene(TheServices().gameSceneName());
}

void NetManagertoLua::SetPortrait(bool flag) {
  if (TheServices().setPortrait) TheServices().setPortrait(flag);
}

// Portrait is the answer when no hook can tell.
bool NetManagertoLua::GetPortrait() {
  return TheServices().getPortrait ? TheServices().getPortrait() : true;
}

void NetManagertoLua::CinemaStopCallback() {
  if (m_Cg_Event) m_Cg_Event.Call();
}

}  // namespace net

namespace net {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"net.NetManagertoLua clock", engine::ResetLayer::Net,
                                         [] { NetManagertoLua::SetClockForTesting(nullptr); }};

}  // namespace
}  // namespace net
