/*
 * Describes five platform helpers to Lua and puts their registration functions, with those of two
 * singleton bases, into the binder's registry. Helpers without an instance are bound as static
 * libraries. The two singletons are bound as classes whose GetInstance comes from a separately
 * registered base, and their methods go through lambdas that take the instance. Scripts therefore
 * fetch the instance first and call it with a colon.
 */
#include "platform/platform_helpers_bindings.h"

#include <string>

#include "app/lua_binder.h"
#include "bridge/binder.h"
#include "platform/battery_manager.h"
#include "platform/cms_manager.h"
#include "platform/system_share_manager.h"
#include "platform/vibration.h"
#include "platform/zendesk_manager.h"

namespace platform {
namespace {

void RegisterBatteryManager(bridge::Binder& b) {
  // BatteryT is read anew at each access and gives the raw reading in tenths, while GetTemperature
  // gives whole degrees: 357 against 35. A script has to call Init first, because without a reader
  // both stay at the start value 0.
  b.BeginStaticLib("BatteryManager")
      .StaticProperty("BatteryT", [] { return BatteryManager::BatteryT; })
      .Function("Init", &BatteryManager::Init)
      .Function("GetTemperature", &BatteryManager::GetTemperature)
      .EndStaticLib();
}

void RegisterVibration(bridge::Binder& b) {
  b.BeginStaticLib("Vibration").Function("VibratePeek", &Vibration::VibratePeek).EndStaticLib();
}

void RegisterZendeskManager(bridge::Binder& b) {
  b.BeginStaticLib("ZendeskManager")
      .Function("SetUserInfo", &ZendeskManager::SetUserInfo)
      .Function("OpenSupport", &ZendeskManager::OpenSupport)
      .Function("OpenHelpCenter", &ZendeskManager::OpenHelpCenter)
      .EndStaticLib();
}

// One template serves every plain singleton. The script name has to be passed in, and this extra
// parameter is why the registry gets a small wrapping lambda instead of the function itself.
template <class T>
void RegisterSingletonBase(bridge::Binder& b, const char* name) {
  b.BeginClass<foundation::SingletonBase<T>>(name)
      .Function("GetInstance", [] { return T::GetInstance(); })
      .EndClass();
}

void RegisterSystemShareManager(bridge::Binder& b) {
  using M = SystemShareManager;
  // GetInstance is found through the SingletonBase named here, so SystemShareManager.GetInstance()
  // and the call on the base return the same object.
  b.BeginClass<M, foundation::SingletonBase<M>>("SystemShareManager")
      .Method("StartSystemShare",
              [](M& m, const std::string& title, const std::string& chooserText) {
                m.StartSystemShare(title, chooserText);
              })
      .Method("SendMsg", [](M& m, const std::string& phone,
                            const std::string& text) { m.SendMsg(phone, text); })
      .EndClass();
}

void RegisterCMSManager(bridge::Binder& b) {
  using M = CMSManager;
  using S = const std::string&;
  // Fields are bound by member pointer and so belong to the instance: a script reads cms.isInit on
  // the object. Only LanguageSwitch and EncryptString hand a result back to the script.
  b.BeginClass<M, foundation::SingletonBase<M>>("CMSManager")
      .Field("urlOpen", &M::urlOpen)
      .Field("urlInit", &M::urlInit)
      .Field("isInit", &M::isInit)
      .Method("Init", [](M& m, S url1, S url2) { m.Init(url1, url2); })
      .Method("OnFPXCallback", [](M& m, S module, S function,
                                  S result) { m.OnFPXCallback(module, function, result); })
      .Method("OpenCMS", [](M& m) { m.OpenCMS(); })
      .Method("InitCMSParam", [](M& m, S qvid, S language, S channel,
                                 S os) { m.InitCMSParam(qvid, language, channel, os); })
      .Method("RefreshCMS", [](M& m) { m.RefreshCMS(); })
      .Method("CloseCMSH5", [](M& m) { m.CloseCMSH5(); })
      .Method("LanguageSwitch", [](M& m, S language) { return m.LanguageSwitch(language); })
      .Method("EncryptString", [](M& m, S text) { return m.EncryptString(text); })
      .EndClass();
}

}  // namespace

void ProvidePlatformHelpersLuaBindings(bool provide) {
  // Null takes the place of each function when provide is false, so the same seven names are
  // filled and emptied.
  auto fn = [provide](app::LuaRegisterFn f) { return provide ? f : nullptr; };
  app::LuaBinder::Provide("BatteryManager", fn(RegisterBatteryManager));
  app::LuaBinder::Provide("ZendeskManager", fn(RegisterZendeskManager));
  app::LuaBinder::Provide("Vibration", fn(RegisterVibration));
  app::LuaBinder::Provide("SystemShareManager", fn(RegisterSystemShareManager));
  app::LuaBinder::Provide("CMSManager", fn(RegisterCMSManager));
  app::LuaBinder::Provide("SingletonBase_SystemShareManager", fn([](bridge::Binder& b) {
                            RegisterSingletonBase<SystemShareManager>(
                                b, "SingletonBase_SystemShareManager");
                          }));
  app::LuaBinder::Provide("SingletonBase_CMSManager", fn([](bridge::Binder& b) {
                            RegisterSingletonBase<CMSManager>(b, "SingletonBase_CMSManager");
                          }));
}

}  // namespace platform
