/*
 * Runs one Lua script against the real bindings, with the phone side played by the plugin
 * registry, and then checks the script's globals and the recorded plugin calls. The fixture fills
 * the registry slots before binding them to a fresh Lua state and empties them at the end.
 */
#include "platform/permission_manager_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/lua_binder.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "phone/permission_plugins.h"
#include "phone/plugin_registry.h"
#include "platform/face_unity_manager.h"
#include "platform/permission_manager.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace platform {
namespace {

using phone::PermissionPlugins;
using phone::PluginRegistry;
using phone::RuntimePermissions;

class PermissionBindingsTest : public testing_support::EngineTest {
 protected:
  // Bind must follow the filling of the slots, since it is what brings the provided classes into
  // this Lua state.
  PermissionBindingsTest() {
    ProvidePermissionLuaBindings();
    app::LuaBinder::Bind(m_state);
  }
  ~PermissionBindingsTest() override { ProvidePermissionLuaBindings(false); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bool Run(const std::string& code) { return testing_support::LuaRun(m_state.L(), code); }

  // The state keeps a pointer to the loader, so the loader is declared first: it is built before
  // the state and destroyed after it.
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(PermissionBindingsTest, ScriptsAskPermissionsAndReachBothSingletons) {
  RuntimePermissions::SetGranted(RuntimePermissions::kReadContacts, true);
  PermissionPlugins::SetContacts({"Ada"});
  ASSERT_TRUE(Run(R"(
    local pm = Velotra.Engine.Utility.ComponentSingleton_PermissionManager.Instance()
    assert(pm == PermissionManager.Instance())
    PermissionManager.RequestCameraPermission()
    asked = PermissionManager.currentPermission
    tag = PermissionManager.PERMISSION_CONTACTS
    count = PermissionManager.GetContactsCount()
    pm:UpdateContact()
    loaded = PermissionManager.loadedContacts
    face = Velotra.Engine.Utility.ComponentSingleton_FaceUnityManager.Instance()
    both = FaceUnityManager.HasMicrophoneAndCam()
    face:RequestAuthorization()
  )"));
  // The script copied the tag straight after the request, with no frame in between, so the request
  // itself sets it and not the later answer.
  EXPECT_EQ(Eval("asked"), "PERMISSION_CAMERA");
  EXPECT_EQ(Eval("tag"), "PERMISSION_READ_CONTACTS");
  EXPECT_EQ(Eval("count"), "1");
  EXPECT_EQ(Eval("tostring(loaded)"), "true");
  EXPECT_EQ(Eval("tostring(both)"), "false");
  EXPECT_EQ(Eval("tostring(face == FaceUnityManager.Instance())"), "true");
  // Two camera requests: the script's and the authorisation's.
  EXPECT_EQ(PluginRegistry::Instance()
                .CallsOf(PermissionPlugins::kGranterClass, "RequestCameraPermission")
                .size(),
            2u);
  // With one contact a single UpdateContact does it all: it reads the count 1, fetches contact 0,
  // moves the index to 1 and sets the loaded flag.
  EXPECT_EQ(PermissionManager::Instance()->currentIndex(), 1);
}

}  // namespace
}  // namespace platform
