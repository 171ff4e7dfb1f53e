#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/http_request_manager_bindings.h"
#include "app/local_database_manager_bindings.h"
#include "app/platform_manager_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/player_prefs.h"
#include "testing/engine_fixture.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class LuaSmallServicesTest : public testing_support::EngineTest {
 protected:
  LuaSmallServicesTest() {
    dir = std::filesystem::temp_directory_path() /
          ("lua_small_services_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    engine::PlayerPrefs::Open(dir.string());
    bridge::Binder b(state);
    b.BeginModule("");
    RegisterLocalDatabaseManager(b);
    RegisterPlatformManager(b);
    RegisterHttpRequestManager(b);
    b.BeginModule("HttpRequestManager");
    RegisterHttpRequestManagerDelegates(b);
    b.EndModule();
    b.EndModule();
  }
  ~LuaSmallServicesTest() override {
    engine::PlayerPrefs::Close();
    std::filesystem::remove_all(dir);
  }
  std::string Str(const std::string& expr) {
    state.DoString("__r = tostring(" + expr + ")");
    lua_getglobal(state.L(), "__r");
    std::string out = lua_tostring(state.L(), -1);
    lua_pop(state.L(), 1);
    return out;
  }

  std::filesystem::path dir;
  bridge::LuaState state;
};

TEST_F(LuaSmallServicesTest, ScriptsUseTheDatabaseAndPlatformQueries) {
  state.DoString(R"(
    LocalDatabaseManager.SetStringDatabase("login_lastplatform_new", "guest")
    LocalDatabaseManager.SetIntDatabase("MusicVolume", 3)
    LocalDatabaseManager.SetBoolDatabase("MusicEnable", true)
  )");
  EXPECT_EQ(Str("LocalDatabaseManager.GetStringDatabase('login_lastplatform_new')"), "guest");
  EXPECT_EQ(Str("LocalDatabaseManager.GetStringDatabase('login_lastplatform_new', nil)"), "guest");
  EXPECT_EQ(Str("LocalDatabaseManager.GetIntDatabase('MusicVolume', nil)"), "3");
  EXPECT_EQ(Str("LocalDatabaseManager.GetIntDatabase('MusicEnable')"), "1");
  EXPECT_EQ(Str("LocalDatabaseManager.GetBoolDatabase('MusicEnable')"), "true");
  EXPECT_EQ(Str("LocalDatabaseManager.GetBoolDatabase('')"), "false");
  EXPECT_EQ(Str("LocalDatabaseManager.ExistKey('MusicVolume')"), "true");
  state.DoString("LocalDatabaseManager.DeleteKey('MusicVolume')");
  EXPECT_EQ(Str("LocalDatabaseManager.ExistKey('MusicVolume')"), "false");
  EXPECT_EQ(Str("PlatformManager.HasAppleLogin()"), "false");
  EXPECT_EQ(Str("PlatformManager.IsIos14()"), "false");
  state.DoString("PlatformManager.ResetAudioSession()");
}

TEST_F(LuaSmallServicesTest, ScriptCallbacksReceiveTheAnswer) {
  httplib::Server server;
  server.Get("/cfg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"cfg_pay_productIds\":[]}", "application/json");
  });
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(1);
  server.set_read_timeout(0, 200000);
  int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(1ms);

  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cfg";
  state.DoString(
      "answers = {}\n"
      "local m = HttpRequestManager.instance\n"
      "assert(m:StartRequestGet('" +
      url +
      "', function(t) answers[#answers + 1] = t end))\n"
      "assert(m:StartRequestJson('" +
      url +
      "', HttpRequestManager.ResponseDelegate("
      "function(self, t) answers[#answers + 1] = self.tag .. t end, {tag = 'json:'})))");
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (Str("#answers") != "2" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
    Step();
  }
  state.DoString("table.sort(answers)");  // the two answers may arrive in either order
  EXPECT_EQ(Str("table.concat(answers, '|')"),
            "json:{\"cfg_pay_productIds\":[]}|{\"cfg_pay_productIds\":[]}");
  server.stop();
  thread.join();
}

}  // namespace
}  // namespace app
