/*
 * Makes the account SDK and the native tools callable from scripts. Slots() pairs each script path
 * with a function that describes one class, group or delegate type to the binder;
 * ProvideAccountSdkLuaBindings hands these functions over and WithdrawAccountSdkLuaBindings puts
 * empty ones under the same paths. Inside the registrations, the Host overloads turn script
 * callbacks into the facade's callback types, ToScript turns the facade's value maps into script
 * maps, and Text, Number and Record bind the fields of the data classes.
 */
#include "platform/ylsdk_bindings.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/lua_binder.h"
#include "platform/native_plugin_tools.h"
#include "platform/ylsdk.h"

namespace platform {
namespace {

using bridge::Binder;

// What scripts pass as the groups' callbacks (a function, a delegate or nil). The facade keeps
// none of them: every such operation returns at once and calls nothing.
using LuaTextAction = bridge::Delegate<void(std::string)>;
using LuaBoolAction = bridge::Delegate<void(bool)>;
using LuaResultAction = bridge::Delegate<void(std::shared_ptr<YLResult>)>;
using LuaSizeAction = bridge::Delegate<void(std::shared_ptr<YLSize>)>;

// The Host overloads are chosen by the delegate's type. An empty delegate becomes an empty
// function, so the receiving side can test for it; wrapped in a lambda it would look like a real
// callback. The lambda owns the delegate for as long as the function lives.
YLTextAction Host(LuaTextAction a) {
  if (!a) return nullptr;
  return [a = std::move(a)](const std::string& text) { a(text); };
}
YLBoolAction Host(LuaBoolAction a) {
  if (!a) return nullptr;
  return [a = std::move(a)](bool value) { a(value); };
}
// The script gets a copy of its own, since the reference is good just for the duration of the
// call. The copy holds the YLResult part alone, which is why passport results are wrapped
// separately in RegisterPassport.
YLResultAction Host(LuaResultAction a) {
  if (!a) return nullptr;
  return [a = std::move(a)](const YLResult& r) { a(std::make_shared<YLResult>(r)); };
}
// Copies the size for the same reason as the result above.
std::function<void(const YLSize&)> Host(LuaSizeAction a) {
  if (!a) return nullptr;
  return [a = std::move(a)](const YLSize& size) { a(std::make_shared<YLSize>(size)); };
}

// A map text to value as scripts get it: a Dictionary_string_object of their own.
using ScriptMap = std::map<std::string, std::any>;
// Keeps the flat entries of an object: texts, booleans and numbers. Nulls, arrays and nested
// objects are left out, and a value that is not an object gives an empty map. For example {"a":
// "x", "n": 3, "l": [1]} becomes a = "x" and n = 3.0, without l.
ScriptMap ToScript(const YLValue& map) {
  ScriptMap out;
  if (!map.is_object()) return out;
  for (const auto& [key, value] : map.items()) {
    // Each value is stored as one of three exact types (std::string, bool, double), which is what
    // a reader of the std::any has to ask for. Whole numbers become doubles too, so beyond 2^53
    // they may lose their last digits.
    if (value.is_string())
      out.emplace(key, value.get<std::string>());
    else if (value.is_boolean())
      out.emplace(key, value.get<bool>());
    else if (value.is_number())
      out.emplace(key, value.get<double>());
  }
  return out;
}

// Binds an optional text field. The setter takes an optional, so a script can make the field
// absent again, which is not the same as empty. B is deduced apart from R, so that a field
// declared in a base class of R can be bound as well.
template <class R, class B>
auto& Text(bridge::ClassBuilder<R>& c, const char* name, YLText B::*m) {
  return c.Property(
      name, [m](R& r) { return r.*m; },
      [m](R& r, std::optional<std::string> v) { r.*m = std::move(v); });
}

// Binds a field that is copied by value in both directions. N is deduced from the field, so this
// serves numbers as well as flags and enums, such as the Type of YLSocialUser.
template <class R, class B, class N>
auto& Number(bridge::ClassBuilder<R>& c, const char* name, N B::*m) {
  return c.Property(
      name, [m](R& r) { return r.*m; }, [m](R& r, N v) { r.*m = v; });
}

// Binds a nested record by its shared pointer: reading it gives the script the same object, so a
// change the script makes there is seen by every other holder. The field must be declared in R
// itself, since owner and class are one template parameter here.
template <class R, class N>
auto& Record(bridge::ClassBuilder<R>& c, const char* name, std::shared_ptr<N> R::*m) {
  return c.Property(
      name, [m](R& r) { return r.*m; }, [m](R& r, std::shared_ptr<N> v) { r.*m = std::move(v); });
}

// ToJSON is bound here alone. The data classes below name YLKVObject as their base,
// YLPassportResult by way of YLResult, instead of binding it again.
void RegisterKVObject(Binder& b) {
  b.BeginClass<YLKVObject>("YLKVObject")
      .Constructor()
      .Method("ToJSON", [](YLKVObject& o) { return o.ToJSON(); })
      .EndClass();
}

void RegisterResult(Binder& b) {
  auto c = b.BeginClass<YLResult, YLKVObject>("YLResult");
  c.Constructor();
  Number(c, "Code", &YLResult::Code);
  Text(c, "Message", &YLResult::Message);
  c.EndClass();
}

// Adds just User; Code and Message belong to the base YLResult and are bound there.
void RegisterPassportResult(Binder& b) {
  auto c = b.BeginClass<YLPassportResult, YLResult>("YLPassportResult");
  c.Constructor();
  Record(c, "User", &YLPassportResult::User);
  c.EndClass();
}

// The records from Facebook to Other are separate pointers, each null until something fills it;
// the Apple login fills Siwa and the guest login sets QvId alone. This one function registers two
// classes, so taking the YLUser slot away takes YLGameParams with it.
void RegisterUser(Binder& b) {
  auto c = b.BeginClass<YLUser, YLKVObject>("YLUser");
  c.Constructor();
  Text(c, "ClientId", &YLUser::ClientId);
  Text(c, "QvId", &YLUser::QvId);
  Text(c, "SessionKey", &YLUser::SessionKey);
  Number(c, "CreateTime", &YLUser::CreateTime);
  Number(c, "IsNew", &YLUser::IsNew);
  Record(c, "Facebook", &YLUser::Facebook);
  Record(c, "Vk", &YLUser::Vk);
  Record(c, "Google", &YLUser::Google);
  Record(c, "Gamecenter", &YLUser::Gamecenter);
  Record(c, "Twitter", &YLUser::Twitter);
  Record(c, "Siwa", &YLUser::Siwa);
  Record(c, "Other", &YLUser::Other);
  Record(c, "GameParams", &YLUser::GameParams);
  c.EndClass();
  // The game parameters come with the user (they have no slot of their own).
  auto g = b.BeginClass<YLGameParams, YLKVObject>("YLGameParams");
  g.Constructor();
  Text(g, "Host", &YLGameParams::Host);
  Text(g, "Port", &YLGameParams::Port);
  Number(g, "Status", &YLGameParams::Status);
  g.EndClass();
}

// The shape shared by the social records of YLUser. The Apple provider sets OpenId, Nickname,
// AvatarUrl and Type and leaves Token and Email untouched, so scripts must expect absent texts.
void RegisterSocialUser(Binder& b) {
  auto c = b.BeginClass<YLSocialUser, YLKVObject>("YLSocialUser");
  c.Constructor();
  Text(c, "OpenId", &YLSocialUser::OpenId);
  Text(c, "Token", &YLSocialUser::Token);
  Text(c, "Nickname", &YLSocialUser::Nickname);
  Text(c, "AvatarUrl", &YLSocialUser::AvatarUrl);
  Text(c, "Email", &YLSocialUser::Email);
  Number(c, "Type", &YLSocialUser::Type);
  c.EndClass();
}

void RegisterPlayer(Binder& b) {
  auto c = b.BeginClass<YLPlayer, YLKVObject>("YLPlayer");
  c.Constructor();
  // Hands out a pointer to the one shared player, not a copy: what a script writes through
  // Instance is what C++ code reads there. A player made with the constructor is a separate
  // object.
  c.StaticProperty("Instance", [] { return &YLPlayer::Instance(); });
  Text(c, "PlayerId", &YLPlayer::PlayerId);
  Text(c, "PlayerName", &YLPlayer::PlayerName);
  Text(c, "ServerId", &YLPlayer::ServerId);
  Text(c, "Level", &YLPlayer::Level);
  Text(c, "VipLevel", &YLPlayer::VipLevel);
  Number(c, "CreateTime", &YLPlayer::CreateTime);
  c.EndClass();
}

// Registers the name without any values; ShowFAQs accordingly takes its type as a plain number.
void RegisterCustomerServiceType(Binder& b) { b.BeginEnum("YLCustomerServiceType").EndEnum(); }

// Binds the facade object itself. Scripts fetch it through Instance and pass it as the first
// argument to the functions of the other groups.
void RegisterSdk(Binder& b) {
  b.BeginClass<YLSDK>("YLSDK")
      .StaticProperty("Instance", [] { return &YLSDK::Instance(); })
      .Method("Version", [](YLSDK& s) { return s.Version(); })
      .Method("Exit", [](YLSDK& s) { s.Exit(); })
      .Method("Init",
              [](YLSDK& s, bridge::LuaTable, LuaResultAction done) {
                // The script's table is accepted but not converted; Init receives an empty object
                // in its place.
                s.Init(YLValue::object(), Host(std::move(done)));
              })
      .Method("initDeviceFinger",
              [](YLSDK& s, const std::string& text, LuaResultAction done) {
                s.initDeviceFinger(text, Host(done));
              })
      .Method("AddExitHandler",
              [](YLSDK& s, LuaResultAction handler) { s.AddExitHandler(Host(handler)); })
      .Method("RestoreAccount",
              [](YLSDK& s, const std::string& baseUrl, const std::string& paramJson,
                 LuaTextAction done) { s.RestoreAccount(baseUrl, paramJson, Host(done)); })
      .Method("OpenAccountDelete",
              [](YLSDK& s, const std::string& webUrl, const std::string& paramJson,
                 LuaTextAction done) { s.OpenAccountDelete(webUrl, paramJson, Host(done)); })
      .Method("SetGameInfo",
              [](YLSDK& s, YLGame* g) {
                // SetGameInfo takes a reference, so a null pointer must be stopped here; the call
                // then does nothing.
                if (g) s.SetGameInfo(*g);
              })
      .EndClass();
}

// Login and ResetAccount are each bound with two overloads, told apart by the arguments the script
// passes. The queries give the facade's fixed answers: OfflineUser a null user, IsBound false and
// IsConnected true, whatever the type.
void RegisterPassport(Binder& b) {
  using P = YLSDK_Passport;
  b.BeginStaticLib("YLSDK_Passport")
      .Function("AddPassportHandler",
                [](YLSDK& s, LuaPassportDelegate callback) {
                  // An empty delegate empties the callback slot. Wrapped like a real one, it would
                  // leave a callback in the slot that calls an empty delegate.
                  if (!callback) {
                    P::AddPassportHandler(s, nullptr);
                    return;
                  }
                  P::AddPassportHandler(s, [callback = std::move(callback)](
                                               YLPassportHandlerType t, const YLPassportResult& r) {
                    // Copied because the Apple provider reuses one result object for all its
                    // answers, so a script that kept the original would see its code change. The
                    // copy is shallow: User still points to the provider's own record.
                    callback(t, std::make_shared<YLPassportResult>(r));
                  });
                })
      .Function(
          "Login", [](YLSDK& s, YLLoginType t) { P::Login(s, t); },
          [](YLSDK& s, const std::string& id) { P::Login(s, id); })
      .Function("Logout", [](YLSDK& s) { P::Logout(s); })
      .Function(
          "ResetAccount", [](YLSDK& s) { P::ResetAccount(s); },
          [](YLSDK& s, const std::string& id) { P::ResetAccount(s, id); })
      .Function("SwitchAccount",
                [](YLSDK& s, YLSocialType t, bool silent) { P::SwitchAccount(s, t, silent); })
      .Function("BindAccount",
                [](YLSDK& s, YLSocialType t, bool silent) { P::BindAccount(s, t, silent); })
      .Function("UnbindAccount", [](YLSDK& s, YLSocialType t) { P::UnbindAccount(s, t); })
      .Function("UpdateBindAccount", [](YLSDK& s, YLSocialType t) { P::UpdateBindAccount(s, t); })
      .Function("EnterGame",
                [](YLSDK& s, YLPlayer* p) {
                  // EnterGame takes a reference, so a null player is skipped here.
                  if (p) P::EnterGame(s, *p);
                })
      .Function("OfflineUser", [](YLSDK& s) { return P::OfflineUser(s); })
      .Function("IsBound", [](YLSDK& s, YLSocialType t) { return P::IsBound(s, t); })
      .Function("IsConnected", [](YLSDK& s, YLSocialType t) { return P::IsConnected(s, t); })
      .Function("Disconnect", [](YLSDK& s, YLSocialType t) { P::Disconnect(s, t); })
      .EndStaticLib();
}

// The groups whose operations all return at once: what the scripts call, with the arguments they
// pass (tables and callbacks are accepted and not used).
void RegisterEvent(Binder& b) {
  using E = YLSDK_Event;
  // Functions with an empty body do not go through the facade, yet their parameter types still
  // state what a script may pass, so they have to follow the scripts' calls. The five attribute
  // queries do ask the facade, and its empty objects reach the scripts as empty maps.
  b.BeginStaticLib("YLSDK_Event")
      .Function("TraceEvent", [](YLSDK&, int, const std::string&, bridge::LuaTable) {})
      .Function("TraceCompleteTutorial", [](YLSDK&) {})
      .Function("SetMBIProperty", [](YLSDK&, const std::string&, const std::string&) {})
      .Function("SetUserProperties", [](YLSDK&, bridge::LuaTable) {})
      .Function("SetSessionTimeout", [](YLSDK&, std::int64_t) {})
      .Function("SetTracerUserId", [](YLSDK&, const std::string&) {})
      .Function("SetCrashlyticsProperties", [](YLSDK&, bridge::LuaTable) {})
      .Function(
          "TraceRTBIEvent",
          [](YLSDK& s, const std::string& tag, bool gzip, bridge::LuaTable, LuaResultAction done) {
            // The payload table is replaced by an empty object, while the callback is passed on
            // through Host; a missing one arrives as an empty function.
            E::TraceRTBIEvent(s, tag, gzip, YLValue::object(), Host(std::move(done)));
          })
      .Function("BIAttrs", [](YLSDK& s) { return ToScript(E::BIAttrs(s)); })
      .Function("MBIBasics", [](YLSDK& s) { return ToScript(E::MBIBasics(s)); })
      .Function("MBIProperties", [](YLSDK& s) { return ToScript(E::MBIProperties(s)); })
      .Function("ADJAttribution", [](YLSDK& s) { return ToScript(E::ADJAttribution(s)); })
      .Function("AFAttrs", [](YLSDK& s) { return ToScript(E::AFAttrs(s)); })
      .EndStaticLib();
}

void RegisterPush(Binder& b) {
  using P = YLSDK_Push;
  // The three handlers go through Host to the facade, which keeps none of them, so each wrapper
  // and the delegate it owns are released when the call returns. SendLocalNotification takes the
  // script's table as it is and builds no YLNotification from it.
  b.BeginStaticLib("YLSDK_Push")
      .Function("AddPushDeviceTokenHandler",
                [](YLSDK& s, LuaTextAction h) { P::AddPushDeviceTokenHandler(s, Host(h)); })
      .Function("AddRecvNotificationHandler",
                [](YLSDK& s, LuaTextAction h) { P::AddRecvNotificationHandler(s, Host(h)); })
      .Function("RegistNotifications",
                [](YLSDK& s, LuaBoolAction h) { P::RegistNotifications(s, Host(h)); })
      .Function("PushDeviceAttrs", [](YLSDK& s) { return ToScript(P::PushDeviceAttrs(s)); })
      .Function("ClearAllNotifications", [](YLSDK&) {})
      .Function("CancelAllNotifications", [](YLSDK&) {})
      .Function("SendLocalNotification", [](YLSDK&, bridge::LuaTable) {})
      .EndStaticLib();
}

void RegisterUtils(Binder& b) {
  using U = YLSDK_Utils;
  // ShowWebView and HasGranted take their callback as a bridge::LuaRef and build no delegate from
  // it. The functions that pass a callback on name its exact delegate type, because that type
  // selects the Host overload.
  b.BeginStaticLib("YLSDK_Utils")
      .Function("StoreReview", [](YLSDK&) {})
      .Function("StoreDetails", [](YLSDK&) {})
      .Function("ShowWebView",
                [](YLSDK&, const std::string&, bool, const std::string&, bridge::LuaRef) {})
      .Function("ShowFAQs", [](YLSDK&, int) {})
      .Function("HasGranted", [](YLSDK&, int, bridge::LuaRef) {})
      .Function("AddDeepLinkHandler",
                [](YLSDK& s, LuaTextAction h) { U::AddDeepLinkHandler(s, Host(h)); })
      .Function("SetHelpshiftConfig",
                [](YLSDK& s, bridge::LuaTable) { U::SetHelpshiftConfig(s, YLValue::object()); })
      .Function("ShowSurvey",
                [](YLSDK& s, const std::string& hash, bridge::LuaTable, LuaResultAction done) {
                  // The hash is passed on as given; the payload table is replaced by an empty
                  // object.
                  U::ShowSurvey(s, hash, YLValue::object(), Host(std::move(done)));
                })
      .Function("RequestAuthorization",
                [](YLSDK& s, int type, LuaBoolAction done) {
                  // Scripts pass the type as a plain number. The cast keeps its value and does not
                  // check that it names an enumerator; Authorized below does the same.
                  U::RequestAuthorization(s, static_cast<YLAuthorizationType>(type), Host(done));
                })
      .Function("Authorized",
                [](YLSDK& s, int type, LuaBoolAction done) {
                  U::Authorized(s, static_cast<YLAuthorizationType>(type), Host(done));
                })
      .Function("AddHeadsetConnectHandler",
                [](YLSDK& s, LuaBoolAction h) { U::AddHeadsetConnectHandler(s, Host(h)); })
      .Function("AddScreenChangeHandler",
                [](YLSDK& s, LuaSizeAction h) { U::AddScreenChangeHandler(s, Host(h)); })
      .Function("AddSilentModeHandler",
                [](YLSDK& s, LuaBoolAction h) { U::AddSilentModeHandler(s, Host(h)); })
      .EndStaticLib();
}

// Most functions are bound by their address, so the C++ signature is the script signature: a
// parameter changed in NativePluginTools changes what scripts have to pass. Taking the address
// this way also needs a name with one overload.
void RegisterNativePluginTools(Binder& b) {
  using T = NativePluginTools;
  b.BeginStaticLib("NativePluginTools")
      .Function("getDeviceId", &T::getDeviceId)
      .Function("ShowDialog", &T::ShowDialog)
      .Function("FreeDiskSize", &T::FreeDiskSize)
      .Function("MemoryUsage", &T::MemoryUsage)
      .Function("MemoryAvailable", &T::MemoryAvailable)
      .Function("CopyToClipboard", &T::CopyToClipboard)
      .Function("PasteFromClipboard", &T::PasteFromClipboard)
      .Function("IsNotchScreen", &T::IsNotchScreen)
      .Function(
          "SystemShare",
          [](const std::string& text, const std::string& url, std::optional<bridge::Bytes> image) {
            // Wrapped so that a script can share without an image: a missing one is passed on as
            // an empty byte array.
            T::SystemShare(text, url, image.value_or(bridge::Bytes{}));
          })
      .Function("Restart", &T::Restart)
      .Function("AssetFileExist", &T::AssetFileExist)
      .Function("CopyAssetsFile", &T::CopyAssetsFile)
      .Function("GetNetState", &T::GetNetState)
      .Function("GetBatteryLevel", &T::GetBatteryLevel)
      .Function("CheckAppExist", &T::CheckAppExist)
      .Function("GetCPUInfo", &T::GetCPUInfo)
      .Function("getCurrentCpuFreq", &T::getCurrentCpuFreq)
      .Function("getMaxCpuFreq", &T::getMaxCpuFreq)
      .Function("getMinCpuFreq", &T::getMinCpuFreq)
      .Function("GetOffsetSafeArea", &T::GetOffsetSafeArea)
      .Function("GetElapsedRealtime", &T::GetElapsedRealtime)
      .Function("StatusBarHidden", &T::StatusBarHidden)
      .Function("TryHideStatusBar", &T::TryHideStatusBar)
      .Function("MD5", &T::MD5)
      .Function("GetPhoneIdentifier", &T::GetPhoneIdentifier)
      .Function("GetIOSDeviceGeneration", &T::GetIOSDeviceGeneration)
      .Function("CopyFile", &T::CopyFile)
      .EndStaticLib();
}

// One entry of the table: the full path of a script type and the function that registers it. The
// path is a bare pointer, so it has to point to text that outlives the entry, as the literals in
// Slots() do.
struct Slot {
  const char* path;
  app::LuaRegisterFn fn;
};

// The one list of everything offered to scripts. Providing and withdrawing both walk it, so an
// entry added here is covered by both, while a Register function without an entry is not reached.
// The table is built anew on each call and the caller owns it.
std::vector<Slot> Slots() {
  return {
      {"com.yurtel.sdk.YLSDK", RegisterSdk},
      {"com.yurtel.sdk.YLPassportResult", RegisterPassportResult},
      {"com.yurtel.sdk.YLUser", RegisterUser},
      {"com.yurtel.sdk.YLSocialUser", RegisterSocialUser},
      {"com.yurtel.sdk.YLCustomerServiceType", RegisterCustomerServiceType},
      {"com.yurtel.sdk.YLSDK_Utils", RegisterUtils},
      {"com.yurtel.sdk.YLSDK_Passport", RegisterPassport},
      {"com.yurtel.sdk.YLPlayer", RegisterPlayer},
      {"com.yurtel.sdk.YLKVObject", RegisterKVObject},
      {"com.yurtel.sdk.YLResult", RegisterResult},
      {"com.yurtel.sdk.YLSDK_Push", RegisterPush},
      {"com.yurtel.sdk.YLSDK_Event", RegisterEvent},
      {"com.yurtel.plugin.tools.NativePluginTools", RegisterNativePluginTools},
      {"System.Action_YLResult",
       [](Binder& b) { b.RegisterDelegate<void(std::shared_ptr<YLResult>)>("Action_YLResult"); }},
      {"System.Action_YLSize",
       [](Binder& b) { b.RegisterDelegate<void(std::shared_ptr<YLSize>)>("Action_YLSize"); }},
      {"System.Action_PassportHandler_YLPassportResult",
       [](Binder& b) {
         // The signature is taken from LuaPassportDelegate, the type that AddPassportHandler
         // accepts above, so the two cannot drift apart.
         b.RegisterDelegate<LuaPassportDelegate::Signature>(
             "Action_PassportHandler_YLPassportResult");
       }},
  };
}

}  // namespace

void ProvideAccountSdkLuaBindings() {
  // Moving the functions out is fine because the table is a temporary that belongs to this loop;
  // the next call of Slots() builds full entries again.
  for (Slot& s : Slots()) app::LuaBinder::Provide(s.path, std::move(s.fn));
}

// Passes an empty function for each path that was provided. The paths come from the same table, so
// none can be forgotten, and the functions in this copy of it are not used.
void WithdrawAccountSdkLuaBindings() {
  for (const Slot& s : Slots()) app::LuaBinder::Provide(s.path, {});
}

}  // namespace platform
