#include "net/net_managerto_lua_bindings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/util.h"
#include "bridge/binder.h"
#include "bridge/lua_stack.h"
#include "engine/time.h"
#include "net/net_manager.h"
#include "net/net_managerto_lua.h"
#include "schema/debug_cmd_parser.h"

namespace net {

void RegisterNetManagertoLua(bridge::Binder& binder) {
  using C = NetManagertoLua;
  using F = bridge::LuaFunction;
  NetManager* (*net)() = &NetManager::GetInstance;
  binder.BeginClass<C, engine::MonoBehaviour>("NetManagertoLua")
      .Method("SDKLoginAuto", [](C& c, const F& f) { c.SDKLoginAuto(f); })
      .Method("SDKLoginByType",
              [](C& c, const F& f, int type, bool reset) { c.SDKLoginByType(f, type, reset); })
      .Method("SDKLoginGuest", [](C& c, const F& f) { c.SDKLoginGuest(f); })
      .Method("SDKLoginFacebook", [](C& c, const F& f) { c.SDKLoginFacebook(f); })
      .Method("SDKLoginApple", [](C& c, const F& f) { c.SDKLoginApple(f); })
      .Method("SDKLoginFBAberrant", [](C& c, const F& f) { c.SDKLoginFBAberrant(f); })
      .Method("BindAccount", [](C& c) { c.BindAccount(); })
      .Method("NeedBindPanel", [](C& c) { c.NeedBindPanel(); })
      .Method("ChangeGuestResetValue",
              [](C& c, const std::string& v) { c.ChangeGuestResetValue(v); })
      .Method("GameLogin", [](C& c) { c.GameLogin(); })
      .Method("ConnectGameServer", [](C& c) { c.ConnectGameServer(); })
      .Method("DoConnectServer", [](C& c, bool isReconnect) { c.DoConnectServer(isReconnect); })
      .Method("OnLoginSucceed", [](C& c) { c.OnLoginSucceed(); })
      .Method("LuaLogout", [](C& c) { c.LuaLogout(); })
      .Method("GetSDKLoginStatus", [](C& c) { return c.GetSDKLoginStatus(); })
      .Method("SDKLogout", [](C& c) { c.SDKLogout(); })
      .Method("OnSDKLogoutFinish", [](C& c, const std::string& r) { c.OnSDKLogoutFinish(r); })
      .Method("SDKSwitchAccount", [](C& c) { c.SDKSwitchAccount(); })
      .Method("SDKPay", [](C& c, const std::string& info, const F& f) { c.SDKPay(info, f); })
      .Method("SetUserName", [](C& c, const std::string& n) { c.SetUserName(n); })
      .Method("SetQvidLogin", [](C& c, const std::string& q) { c.SetQvidLogin(q); })
      .Method("QvidLogin", [](C& c, const F& f) { c.QvidLogin(f); })
      .Method("TestLogin", [](C& c, const F& f) { c.TestLogin(f); })
      .Method("ConnectInternetTestServer", [](C& c) { c.ConnectInternetTestServer(); })
      .Method("CreateEditorQvid", [](C& c) { c.CreateEditorQvid(); })
      .Method("GetUID", [](C& c) { return c.GetUID(); })
      .Method("SetServerAddrIp",
              [](C& c, const std::string& hostPort) { c.SetServerAddrIp(hostPort); })
      .Method("GetLastSelectIpPort", [](C& c) { return c.GetLastSelectIpPort(); })
      .Method("SendFromLua",
              [](C& c, int id, const bridge::Bytes& b, bool wait) { c.SendFromLua(id, b, wait); })
      .Method("SendEmty", [](C& c, int id) { c.SendEmty(id); })
      .Method("Register", [](C& c, int id, const F& f) { c.Register(id, f); })
      .Method("RegisterCsToLua",
              [](C& c, const std::string& key, const F& f) { c.RegisterCsToLua(key, f); })
      .Method("AddWaitResponseFunc", [](C& c, const F& f, int id) { c.AddWaitResponseFunc(f, id); })
      .Method("DoWaitResponseFuncs", [](C& c) { c.DoWaitResponseFuncs(); })
      .Method("HttpSend", [](C&, int, const bridge::Bytes&) {})
      .Method("RegisteHttp", [](C&, int, const F&) {})
      // Script services.
      .Method("Vp_TimerIn",
              [](C& c, double timeout, const F& f) { return c.Vp_TimerIn(timeout, f); })
      .Method("Vp_TimerCalcel", [](C& c, int index) { c.Vp_TimerCalcel(index); })
      .Method("ParseDebugCmd",
              [](C&, const std::string& text) {
                const std::unique_ptr<google::protobuf::Message> pb = schema::NewDebugCmdRequest();
                const bool any = C::ParseDebugCmd(text, *pb);
                return bridge::Results<bool, std::string>{any, pb->SerializeAsString()};
              })
      .Method("GetDebugConfig",
              [](C&) {
                bool a = false, b = false, d = false;
                C::GetDebugConfig(a, b, d);
                return bridge::Results<bool, bool, bool>{a, b, d};
              })
      .Method("ChangeTargetFrameRate", [](C& c, int v) { c.ChangeTargetFrameRate(v); })
      .Method("ChangeTimeScale", [](C&, double v) { C::SetTimeScale(v); })
      .Method("SetTimeScale", [](C&, double v) { C::SetTimeScale(v); })
      .Method("SkipTurnTest", [](C&) { C::PushNow(login_event::kSkipTurnTest); })
      .Method("SetTimeDiff",
              [net](C&, double serverTime, int zone) {
                net()->SetTimeDiff(static_cast<std::int64_t>(serverTime), zone);
              })
      .Method("GetServerZone", [net](C&) { return net()->GetServerZone(); })
      .Method("TimeSync", [net](C&) { net()->TimeSync(); })
      .Method("GetRealTimeFromServerTime",
              [net](C&, double t) { return net()->GetRealTimeFromServerTime(t); })
      .Method("GetCurServerTime",
              [net](C&) { return static_cast<double>(net()->GetCurServerTime()); })
      .Method("GetRealtimeSinceStartup", [](C&) { return engine::Time::realtimeSinceStartup(); })
      .Method("UpdateDefultTimeout", [net](C&, int s) { net()->UpdateDefultTimeout(s); })
      .Method("GetSceneObjectById", [](C& c, int id) { return c.GetSceneObjectById(id); })
      .Method("AddSceneObjectByName",
              [](C& c, const std::string& path) { return c.AddSceneObjectByName(path); })
      .Method("AddSceneObject", [](C& c, engine::GameObject* o) { return c.AddSceneObject(o); })
      .Method("ClearAllSceneObject", [](C& c) { c.ClearAllSceneObject(); })
      .Method("GetCurrenScene", [](C&) { return C::GetCurrenScene(); })
      .Method("CallBackAddStepSelect",
              [](C&, bool v) { C::PushNow(login_event::kAddStepSelect, v); })
      .Method("ShowMatch3Camera", [](C&, bool v) { C::PushNow(login_event::kShowMatch3Camera, v); })
      .Method("ResetTypewriter", [](C&) { C::PushNow(login_event::kResetTypewriter); })
      .Method("HideUpdataUI", [](C&) { C::PushNow(login_event::kGameStarted); })
      .Method("SendEventByLua", [](C&, int id) { C::PushNow(id); })
      .Method("ChangeSFXVolume", [](C&, float v) { app::Util::set_SFXVolume(v); })
      .Method("GetMusicVolume", [](C&) { return app::Util::MusicVolume(); })
      .Method("GetSFXVolume", [](C&) { return app::Util::SFXVolume(); })
      .Method("CinemaStopCallback", [](C& c) { c.CinemaStopCallback(); })
      .Method(
          "GetStringFormat",
          [](C&, const std::string& content, const std::optional<std::vector<std::string>>& args) {
            return C::GetStringFormat(content, args);
          })
      .Method("GetAgeMode", [](C& c) { return c.GetAgeMode(); })
      .Method("IsAdultMode", [](C& c) { return c.IsAdultMode(); })
      .Method("ParseUrlScheme", [](C&) {})
      .Method("GetLogSetting",
              [](C&) {
                bool log = false, warn = false, error = false, exception = false;
                C::GetLogSetting(log, warn, error, exception);
                return bridge::Results<bool, bool, bool, bool>{log, warn, error, exception};
              })
      .Method("CheatDragonMin",
              [](C&) {
                if (const auto& flip = C::TheServicesForScripts().toggleDebug) flip();
              })
      .Method("RestartApp",
              [](C&) {
                if (const auto& restart = C::TheServicesForScripts().restartApp) restart();
              })
      .Method("MatchReset", [](C&) { C::MatchReset(); })
      .Method("LoadLevel", [](C& c, const std::string& name, const F& f) { c.LoadLevel(name, f); })
      .Method("LauncherGameScene", [](C&) { C::LauncherGameScene(); })
      .Method("SetPortrait", [](C&, bool flag) { C::SetPortrait(flag); })
      .Method("GetPortrait", [](C&) { return C::GetPortrait(); })
      .Method("ShowWebView", [](C&, int urlId) { C::ShowWebView(urlId); })
      .Method("SetCurrentLanguage",
              [](C&, const std::string& name) {
                engine::Result<bool> switched = C::SetCurrentLanguage(name);
                if (!switched) throw bridge::ScriptError(switched.status().message());
                return *switched;
              })
      .Method("RegisterWidgetActiveNotice",
              [](C&, unsigned id, const std::string& path) {
                const auto& notice = C::TheServicesForScripts().registerWidgetActiveNotice;
                return notice ? notice(id, path) : false;
              })
      .Method("UnregisterWidgetActiveNotice",
              [](C&, unsigned id, const std::string& path) {
                if (const auto& notice = C::TheServicesForScripts().unregisterWidgetActiveNotice)
                  notice(id, path);
              })
      .Method("RegisterImageGrayNotice",
              [](C&, const std::string& path) {
                if (const auto& notice = C::TheServicesForScripts().registerImageGrayNotice)
                  notice(path);
              })
      .Method("UnregisterImageGrayNotice",
              [](C&, const std::string& path) {
                if (const auto& notice = C::TheServicesForScripts().unregisterImageGrayNotice)
                  notice(path);
              })
      // The analytics log and the push service, through the start-up's seams; ToggleLog flips
      // the engine log's switch.
      .Method("ToggleLog", [](C&) { C::ToggleLog(); })
      .Method("BILogGuid",
              [](C&, std::uint32_t groupId, std::uint32_t taskId) {
                if (const auto& log = C::TheServicesForScripts().biLogGuid) log(groupId, taskId);
              })
      .Method("BILogPlot",
              [](C&, int plotId, bool isSkip) {
                if (const auto& log = C::TheServicesForScripts().biLogPlot) log(plotId, isSkip);
              })
      // The reward list (any value) is not recorded.
      .Method("BILogMapTaskClick",
              [](C&, std::uint32_t chapterId, const std::string& taskId, std::uint32_t isReward,
                 const bridge::LuaRef&) {
                if (const auto& log = C::TheServicesForScripts().biLogMapTaskClick)
                  log(chapterId, taskId, isReward);
              })
      .Method("BILogNaming",
              [](C&, const std::string& name, int gender, const std::string& result) {
                if (const auto& log = C::TheServicesForScripts().biLogNaming)
                  log(name, gender, result);
              })
      .Method("BIPushMessage",
              [](C&, const std::string& type, const std::string& title, const std::string& sub,
                 const std::string& content) {
                if (const auto& log = C::TheServicesForScripts().biPushMessage)
                  log(type, title, sub, content);
              })
      .Method("SetLoginProcessBI",
              [](C&, const std::string& action, const std::optional<std::string>& detail) {
                if (const auto& log = C::TheServicesForScripts().setLoginProcessBI)
                  log(action, detail.value_or(""));
                return true;
              })
      .Method("FirebaseToken",
              [](C&) {
                const auto& token = C::TheServicesForScripts().firebaseToken;
                return token ? token() : std::string();
              })
      // Face pictures.
      .Method("Modify_Face", [](C& c, const std::string& url, int pid,
                                int sub_pid) { c.Modify_Face(url, pid, sub_pid); })
      .Property(
          "groupId", [](C& c) { return c.groupId; },
          [](C& c, const std::string& v) { c.groupId = v; })
      .EndClass();
}

}  // namespace net
