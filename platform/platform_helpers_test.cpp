// The small platform helpers: the battery temperature, the share sheet, the support desk and the
// switched-off content-management hooks.
#include <gtest/gtest.h>

#include <string>

#include "engine/seam.h"
#include "phone/permission_plugins.h"
#include "phone/plugin_registry.h"
#include "phone/support_desk.h"
#include "phone/system_share_plugin.h"
#include "platform/battery_manager.h"
#include "platform/cms_manager.h"
#include "platform/masked_email.h"
#include "platform/system_share_manager.h"
#include "platform/zendesk_manager.h"
#include "testing/engine_fixture.h"

namespace platform {
namespace {

using engine::LogType;
using phone::PermissionPlugins;
using phone::PluginRegistry;

using PlatformHelpersTest = testing_support::EngineTest;

// Covers the reader's whole life: made by Init, asked by GetTemperature, and failing at either
// point. A failure shows in the log and never as an exception to the caller.
TEST_F(PlatformHelpersTest, BatteryTemperatureInWholeDegreesKeepsTheRawReading) {
  struct Case {
    const char* what;
    bool init;
    bool constructionFails;
    bool readingFails;
    int temperature;  // the reader's answer
    int degrees;      // GetTemperature's answers: a first reading, then a second one
    int kept;         // BatteryT after them
  };
  const Case cases[] = {
      {"357 tenths: 35 degrees, 357 kept", true, false, false, 357, 35, 357},
      {"rounded down", true, false, false, 299, 29, 299},
      {"no Init: no reader, the start value", false, false, false, 357, 0, 0},
      {"a reader that cannot be made: the start value", true, true, false, 357, 0, 0},
      {"a failing reading: the start value", true, false, true, 357, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reader and BatteryT are static, so each row starts from a reset process; otherwise the
    // row without Init would find the reader of the row before.
    engine::ResetProcess();
    log().Clear();
    PluginRegistry& plugins = PluginRegistry::Instance();
    // "<init>" is the name Java gives to constructors, so this makes the creation of the reader
    // fail, while the next line fails the reading on a reader that exists.
    plugins.FailCalls(PermissionPlugins::kBatteryClass, "<init>", c.constructionFails);
    plugins.FailCalls(PermissionPlugins::kBatteryClass, "GetTemperature", c.readingFails);
    plugins.SetAnswer(PermissionPlugins::kBatteryClass, "GetTemperature", c.temperature);
    if (c.init) BatteryManager::Init();
    EXPECT_EQ(BatteryManager::GetTemperature(), c.degrees);
    EXPECT_EQ(BatteryManager::BatteryT, c.kept);
    // An error is expected exactly when a plugin call failed. Asking without Init is no error: it
    // answers 0 and logs nothing.
    EXPECT_EQ(log().Count(LogType::Error, "BatteryManager") > 0,
              c.constructionFails || c.readingFails);
  }
  // A failing reading after a good one answers the good one.
  engine::ResetProcess();
  PluginRegistry& plugins = PluginRegistry::Instance();
  // 412 gives 41 degrees. When the next reading fails, the kept 412 still answers 41 instead of
  // falling back to 0.
  plugins.SetAnswer(PermissionPlugins::kBatteryClass, "GetTemperature", 412);
  BatteryManager::Init();
  // A second Init reuses the existing reader but initialises it again, hence one construction and
  // two Init calls below, the first checked to carry the activity.
  BatteryManager::Init();
  EXPECT_EQ(BatteryManager::GetTemperature(), 41);
  plugins.FailCalls(PermissionPlugins::kBatteryClass, "GetTemperature");
  EXPECT_EQ(BatteryManager::GetTemperature(), 41);
  EXPECT_EQ(plugins.CallsOf(PermissionPlugins::kBatteryClass, "<init>").size(), 1u)
      << "one reader for the run";
  auto inits = plugins.CallsOf(PermissionPlugins::kBatteryClass, "Init");
  ASSERT_EQ(inits.size(), 2u);
  EXPECT_EQ(inits[0].args, (phone::PluginArgs{std::string(PluginRegistry::kActivity)}));
}

TEST_F(PlatformHelpersTest, ShareSheetAndSmsReachTheShareHelper) {
  SystemShareManager* share = SystemShareManager::GetInstance();
  EXPECT_EQ(share, SystemShareManager::GetInstance());
  share->StartSystemShare("Join my table", "Share with");
  share->SendMsg("+15550100", "Come and play");
  PluginRegistry& plugins = PluginRegistry::Instance();
  auto sheets = plugins.CallsOf(phone::SystemSharePlugin::kClass, "StartSystemShare");
  ASSERT_EQ(sheets.size(), 1u);
  EXPECT_EQ(sheets[0].args, (phone::PluginArgs{"Join my table", "Share with"}));
  auto sms = plugins.CallsOf(phone::SystemSharePlugin::kClass, "SendSMS");
  ASSERT_EQ(sms.size(), 1u);
  EXPECT_EQ(sms[0].args, (phone::PluginArgs{"+15550100", "Come and play"}));
  // A failing plugin call ends in one error line that names the manager and the method, and the
  // caller carries on.
  plugins.FailCalls(phone::SystemSharePlugin::kClass, "SendSMS");
  share->SendMsg("+15550100", "again");
  EXPECT_EQ(log().Count(LogType::Error, "SystemShareManager SendSMS"), 1);
}

TEST_F(PlatformHelpersTest, SupportDeskLogsTheUserWithoutTheirAddress) {
  // No desk, as in the running client: only the log line, with the address masked.
  ZendeskManager::SetUserInfo("jane.doe@mail.example", "Jane");
  EXPECT_EQ(log().Count(LogType::Log, "j***@mail.example_Jane"), 1);
  EXPECT_EQ(log().Count("jane.doe"), 0) << "the address never reaches the log";
  ZendeskManager::OpenSupport();
  ZendeskManager::OpenHelpCenter();

  phone::SupportDesk desk;
  // From here on the calls reach a desk. Before this the pointer was unset, and opening the
  // support pages did nothing.
  ZendeskManager::desk = &desk;
  ZendeskManager::SetUserInfo("jane.doe@mail.example", "Jane");
  // This call must leave no trace: the expected list holds a single ShowSupport, the one made
  // after SetHasUi(true). The identity is passed on even without a UI.
  ZendeskManager::OpenSupport();  // the desk has no UI yet
  desk.SetHasUi(true);
  ZendeskManager::OpenSupport();
  ZendeskManager::OpenHelpCenter();
  using Call = phone::SupportDesk::Call;
  // The desk receives the full address; masking applies to the log only.
  const std::vector<Call> expected = {{"SetAnonymousIdentity", {"jane.doe@mail.example", "Jane"}},
                                      {"ShowSupport", {""}},
                                      {"ShowHelpCenter", {}}};
  EXPECT_EQ(desk.Calls(), expected);
  desk.FailCalls(true);
  ZendeskManager::OpenHelpCenter();
  EXPECT_EQ(log().Count(LogType::Error, "ZendeskManager OpenHelpCenter"), 1);
  // Checked once more at the end, so that neither the identity call nor the error line has brought
  // the address into the log.
  EXPECT_EQ(log().Count("jane.doe"), 0);
}

TEST_F(PlatformHelpersTest, MaskedEmail) {
  struct Case {
    const char* email;
    const char* masked;
  };
  const Case cases[] = {
      {"jane.doe@mail.example", "j***@mail.example"},
      {"a@b.c", "a***@b.c"},
      {"x@y@mail.example", "x***@mail.example"},
      {"no-at-sign", "***"},
      {"@mail.example", "***"},
      {"jane@", "***"},
      {"", "***"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskedEmail(c.email), c.masked) << c.email;
}

// The hooks can be called in any state and have no effect: after Init with two addresses isInit is
// still false, the language answer is "en" for "de", and no plugin call is recorded.
TEST_F(PlatformHelpersTest, ContentManagementHooksAreSwitchedOff) {
  CMSManager* cms = CMSManager::GetInstance();
  cms->Init("https://cms.example/open", "https://cms.example/init");
  cms->InitCMSParam("qv-1", "de", "store", "android");
  cms->OpenCMS();
  cms->RefreshCMS();
  cms->OnFPXCallback("m", "f", "r");
  cms->CloseCMSH5();
  EXPECT_EQ(cms->LanguageSwitch("de"), "en");
  EXPECT_EQ(cms->EncryptString("secret"), "");
  EXPECT_EQ(cms->urlInit, "");
  EXPECT_FALSE(cms->isInit);
  EXPECT_TRUE(PluginRegistry::Instance().Calls().empty());
}

}  // namespace
}  // namespace platform
