/*
 * Checks the permission flow and the contact loading against a scripted phone: the tests set
 * grants, answers and failures, call the manager, and then count the plugin calls it made. The
 * request test lets frames pass so that delayed answers arrive, while the contact tests call the
 * manager directly. Much of the manager's state is static and outlives an instance, so the table
 * tests set up the state they depend on for each row.
 */
#include "platform/permission_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "phone/permission_plugins.h"
#include "phone/plugin_registry.h"
#include "testing/engine_fixture.h"

namespace platform {
namespace {

using phone::PermissionPlugins;
using phone::PluginRegistry;
using phone::RuntimePermissions;

class PermissionManagerTest : public testing_support::EngineTest {
 protected:
  // Fetching the instance here makes sure a manager exists before a test's delayed answers arrive,
  // even though the requests themselves are static.
  PermissionManagerTest() : m_manager(PermissionManager::Instance()) {}

  static size_t CallsOf(std::string_view cls, std::string_view method) {
    return PluginRegistry::Instance().CallsOf(cls, method).size();
  }
  static size_t GranterCalls(std::string_view method) {
    return CallsOf(PermissionPlugins::kGranterClass, method);
  }
  static size_t ContactCalls(std::string_view method) {
    return CallsOf(PermissionPlugins::kContactClass, method);
  }

  PermissionManager* m_manager;
};

// A request goes to the granter; the user's answer, a few frames later, decides what follows.
TEST_F(PermissionManagerTest, TheAnswerToARequestDecidesWhatIsAskedNext) {
  // Each row is one request, the answer the phone will give and the calls that must follow. An
  // answer of nullopt means that the user never replies.
  struct Case {
    const char* what;
    void (*request)();
    std::string_view permission;  // the Android permission asked
    std::optional<std::string> answer;
    bool microphoneGranted;
    size_t audioRequests;
    size_t settingsOpened;
    std::string_view current;  // the permission asked last, after everything
  };
  const std::string granted(PermissionManager::PERMISSION_GRANTED);
  const std::string denied(PermissionManager::PERMISSION_DENIED);
  const std::string forever(PermissionManager::PERMISSION_DENIED_FOREVER);
  // The audio count includes the row's own request, so "microphone granted" expects 1 without any
  // follow-up. In "contacts denied for good" the last tag is the camera's, because OpenSetting
  // itself sets currentPermission to PERMISSION_CAMERA. The row for a camera denied for good ends
  // with the same tag, so only the contacts row makes this visible.
  const Case cases[] = {
      {"camera granted, microphone missing: the microphone next",
       PermissionManager::RequestCameraPermission, RuntimePermissions::kCamera, granted, false, 1,
       0, PermissionManager::PERMISSION_AUDIO},
      {"camera granted, microphone granted already: nothing more",
       PermissionManager::RequestCameraPermission, RuntimePermissions::kCamera, granted, true, 0, 0,
       PermissionManager::PERMISSION_CAMERA},
      {"camera denied: nothing more", PermissionManager::RequestCameraPermission,
       RuntimePermissions::kCamera, denied, false, 0, 0, PermissionManager::PERMISSION_CAMERA},
      {"camera denied for good: the settings", PermissionManager::RequestCameraPermission,
       RuntimePermissions::kCamera, forever, false, 0, 1, PermissionManager::PERMISSION_CAMERA},
      {"microphone granted: nothing more", PermissionManager::RequestAudioPermission,
       RuntimePermissions::kRecordAudio, granted, false, 1, 0, PermissionManager::PERMISSION_AUDIO},
      {"contacts granted: nothing more", PermissionManager::RequestContactsPermission,
       RuntimePermissions::kReadContacts, granted, false, 0, 0,
       PermissionManager::PERMISSION_CONTACTS},
      {"contacts denied for good: the settings", PermissionManager::RequestContactsPermission,
       RuntimePermissions::kReadContacts, forever, false, 0, 1,
       PermissionManager::PERMISSION_CAMERA},
      {"no answer: nothing more", PermissionManager::RequestCameraPermission,
       RuntimePermissions::kCamera, std::nullopt, false, 0, 0,
       PermissionManager::PERMISSION_CAMERA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one registry, so its call records are cleared first; otherwise the counts of
    // earlier rows would add up.
    PluginRegistry::Instance().Reset();
    PermissionPlugins::SetDelay(0.1);
    PermissionPlugins::SetRequestAnswer(c.permission, c.answer);
    // This grant decides whether a granted camera leads on to the microphone request, so it must
    // be in place before the answer arrives.
    RuntimePermissions::SetGranted(RuntimePermissions::kRecordAudio, c.microphoneGranted);
    c.request();
    // Two frames of 0.02 s make 0.04 s, which is short of the 0.1 s delay. The ten frames further
    // down bring the total to 0.24 s, well past it.
    StepFrames(2, 0.02);
    EXPECT_EQ(GranterCalls("OpenSetting"), 0u) << "the answer takes its time";
    StepFrames(10, 0.02);
    EXPECT_EQ(GranterCalls("RequestAudioPermission"), c.audioRequests);
    EXPECT_EQ(GranterCalls("OpenSetting"), c.settingsOpened);
    EXPECT_EQ(PermissionManager::currentPermission, c.current);
    // Comparing an empty optional with a string gives false, so the row without an answer expects
    // the permission to stay ungranted, just like the two kinds of denial.
    EXPECT_EQ(RuntimePermissions::IsGranted(c.permission), c.answer == granted);
  }
}

// UpdateContact fetches one contact a step until the list is done, and then calls nothing.
TEST_F(PermissionManagerTest, ContactLoadingFetchesEachContactOnceAndEnds) {
  struct Case {
    const char* what;
    bool permission;
    int contacts;
    bool fetchFails;
    int steps;
    size_t counts;   // getContactsCount calls
    size_t fetches;  // getContactByIndex calls
    bool loaded;
  };
  // The first step reads the count and also fetches contact 0. With three contacts, step 2
  // therefore ends at index 2 and is not done, and step 3 fetches contact 2 and sets the flag.
  // Loaded means that the loading has ended, not that it succeeded: a missing permission ends it
  // without any reader call, and a failing fetch ends it after one attempt, with no retry in the
  // remaining 39 steps.
  const Case cases[] = {
      {"without the permission: loaded at the first step, nothing read", false, 3, false, 5, 0, 0,
       true},
      {"three contacts, two steps: not yet loaded", true, 3, false, 2, 1, 2, false},
      {"three contacts, three steps: loaded", true, 3, false, 3, 1, 3, true},
      {"three contacts, many steps: nothing after the end", true, 3, false, 40, 1, 3, true},
      {"no contacts: loaded at once, nothing fetched", true, 0, false, 40, 1, 0, true},
      {"a failing reader: loaded", true, 3, true, 40, 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEngine();  // a new manager for each case
    PermissionManager::ResetForTesting();
    PluginRegistry::Instance().Reset();
    RuntimePermissions::SetGranted(RuntimePermissions::kReadContacts, c.permission);
    PermissionPlugins::SetContacts(std::vector<std::string>(c.contacts, "{\"name\":\"Ada\"}"));
    // Only the fetch is made to fail, so the count is still answered and the failing row gets as
    // far as its first contact. Passing false keeps the other rows working.
    PluginRegistry::Instance().FailCalls(PermissionPlugins::kContactClass, "getContactByIndex",
                                         c.fetchFails);
    // The flag is static, so a new manager does not clear it. A true left by an earlier row could
    // hide that two steps are too few for three contacts.
    PermissionManager::loadedContacts = false;
    PermissionManager* manager = PermissionManager::Instance();
    // The count and the index belong to the instance. Seeing -1 proves that this row starts with a
    // new manager that has not yet asked for the count.
    ASSERT_EQ(manager->contactNum(), -1);
    for (int i = 0; i < c.steps; ++i) manager->UpdateContact();
    EXPECT_EQ(ContactCalls("getContactsCount"), c.counts);
    EXPECT_EQ(ContactCalls("getContactByIndex"), c.fetches);
    EXPECT_EQ(PermissionManager::loadedContacts, c.loaded);
    auto fetched =
        PluginRegistry::Instance().CallsOf(PermissionPlugins::kContactClass, "getContactByIndex");
    // The index passed must start at 0 and rise by one per call, so three contacts give 0, 1, 2,
    // with none skipped or fetched twice.
    for (size_t i = 0; i < fetched.size(); ++i)
      EXPECT_EQ(fetched[i].args, (phone::PluginArgs{static_cast<int>(i)}));
  }
}

// The order matters: the queries run first without the permission and then with it. The second
// half also shows that the empty answer of the first was not kept as the cached list.
TEST_F(PermissionManagerTest, ContactQueriesNeedThePermissionAndTheListIsReadOnce) {
  PermissionPlugins::SetContacts({"Ada", "Grace"});
  // Without the permission the reader is not asked.
  EXPECT_EQ(PermissionManager::GetContacts(), "");
  EXPECT_EQ(PermissionManager::GetContactsCount(), 0);
  EXPECT_EQ(PermissionManager::getContactByIndex(0), "");
  EXPECT_FALSE(PermissionManager::hasLoadedContacts());
  EXPECT_FALSE(PermissionManager::HasContactsPermission());
  // No call at all was recorded, so the permission is checked before the reader is touched, and
  // the check itself is not a plugin call.
  EXPECT_TRUE(PluginRegistry::Instance().Calls().empty());

  RuntimePermissions::SetGranted(RuntimePermissions::kReadContacts, true);
  EXPECT_TRUE(PermissionManager::HasContactsPermission());
  EXPECT_EQ(PermissionManager::GetContactsCount(), 2);
  EXPECT_EQ(PermissionManager::getContactByIndex(1), "Grace");
  EXPECT_EQ(PermissionManager::getContactByIndex(2), "") << "past the end";
  // This asks the contact reader. It is separate from the static loadedContacts flag, which
  // belongs to UpdateContact, and no step of that has run here.
  EXPECT_TRUE(PermissionManager::hasLoadedContacts());
  EXPECT_EQ(PermissionManager::GetContacts(), R"(["Ada","Grace"])");
  // Changing the phone's list tells a cached text from a fresh read: the answer keeps the first
  // two names, and getAllContacts was called once for both queries.
  PermissionPlugins::SetContacts({"Linus"});
  EXPECT_EQ(PermissionManager::GetContacts(), R"(["Ada","Grace"])") << "the cached text";
  EXPECT_EQ(ContactCalls("getAllContacts"), 1u);

  // The notification query; a failing granter answers false.
  EXPECT_TRUE(PermissionManager::IsNotificationEnabled());
  PluginRegistry::Instance().FailCalls(PermissionPlugins::kGranterClass, "IsNotificationEnabled");
  EXPECT_FALSE(PermissionManager::IsNotificationEnabled());
  // These two are fixed answers that look at no grant, so a script cannot use them to find out
  // whether a request succeeded.
  EXPECT_FALSE(PermissionManager::HasUserCameraPermission());
  EXPECT_FALSE(PermissionManager::HasUserMicrophonePermission());
}

TEST_F(PermissionManagerTest, TheRequestsWithoutAPluginCallReturnAtOnce) {
  PermissionManager::RequestNotification();
  PermissionManager::RequestSendSmsPermission();
  EXPECT_TRUE(PluginRegistry::Instance().Calls().empty());
  // The tag is static, and both requests have empty bodies, so neither may leave a trace in it.
  EXPECT_EQ(PermissionManager::currentPermission, "");
  PermissionManager::OpenSetting();
  EXPECT_EQ(GranterCalls("OpenSetting"), 1u);
  // Opening the settings changes the tag although no permission was requested. Code that reads
  // currentPermission afterwards sees the camera, whatever was asked before.
  EXPECT_EQ(PermissionManager::currentPermission, PermissionManager::PERMISSION_CAMERA);
}

}  // namespace
}  // namespace platform
