#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <unistd.h>

#include "app/engine_bindings.h"
#include "app/http_request_manager_bindings.h"
#include "app/local_database_manager.h"
#include "app/local_database_manager_bindings.h"
#include "app/platform_manager_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "engine/player_prefs.h"
#include "engine/texture.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

namespace app {
namespace {

using namespace std::chrono_literals;

class LuaSmallServicesTest : public testing_support::EngineTest {
 protected:
  LuaSmallServicesTest() {
    engine::PlayerPrefs::Open(dir.str());
    bridge::Binder b(state);
    b.BeginModule("");
    RegisterLocalDatabaseManager(b);
    RegisterPlatformManager(b);
    RegisterHttpRequestManager(b);
    b.BeginModule("Engine");
    RegisterEngineObject(b);
    RegisterEngineTexture(b);
    RegisterEngineTexture2D(b);
    b.EndModule();
    b.BeginModule("HttpRequestManager");
    RegisterHttpRequestManagerResponseDelegate(b);
    RegisterHttpRequestManagerResponseIconDelegate(b);
    b.EndModule();
    b.EndModule();
  }
  ~LuaSmallServicesTest() override { engine::PlayerPrefs::Close(); }
  std::string Str(const std::string& expr) { return testing_support::LuaEval(state.L(), expr); }

  testing_support::TempDir dir{"lua_small_services"};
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
  // The same operations on a manager instance, as LuaHelper hands it over; a dot call on the
  // instance lacks the object and is refused.
  auto* manager = engine::GameObject::Create("managers")->AddComponent<LocalDatabaseManager>();
  bridge::Push(state.L(), manager);
  lua_setglobal(state.L(), "db");
  state.DoString(R"(
    db:SetStringDatabase("login_lastplatform_new", "facebook")
    db:SetIntDatabase("MusicVolume", 5)
    db:SetBoolDatabase("MusicEnable", false)
  )");
  EXPECT_EQ(Str("LocalDatabaseManager.GetStringDatabase('login_lastplatform_new')"), "facebook");
  EXPECT_EQ(Str("db:GetStringDatabase('login_lastplatform_new', nil)"), "facebook");
  EXPECT_EQ(Str("db:GetIntDatabase('MusicVolume')"), "5");
  EXPECT_EQ(Str("db:GetBoolDatabase('MusicEnable', nil)"), "false");
  EXPECT_EQ(Str("db:ExistKey('MusicVolume')"), "true");
  state.DoString("db:DeleteKey('MusicVolume')");
  EXPECT_EQ(Str("LocalDatabaseManager.ExistKey('MusicVolume')"), "false");
  EXPECT_NE(
      testing_support::LuaError(state, "db.ExistKey('MusicVolume')").find("LocalDatabaseManager"),
      std::string::npos);
  EXPECT_EQ(Str("PlatformManager.HasAppleLogin()"), "false");
  EXPECT_EQ(Str("PlatformManager.IsIos14()"), "false");
  state.DoString("PlatformManager.ResetAudioSession()");
}

TEST_F(LuaSmallServicesTest, ScriptCallbacksReceiveTheAnswer) {
  testing_support::LoopbackServer server;
  server.routes().Get("/cfg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"cfg_pay_productIds\":[]}", "application/json");
  });
  server.Start();

  std::string url = server.Url("/cfg");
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
  StepUntil([&] { return Str("#answers") == "2"; });
  state.DoString("table.sort(answers)");  // the two answers may arrive in either order
  EXPECT_EQ(Str("table.concat(answers, '|')"),
            "json:{\"cfg_pay_productIds\":[]}|{\"cfg_pay_productIds\":[]}");
}

// The picture callback: the script receives the decoded picture, which it owns, and the address;
// a missing or undecodable picture arrives as nil.
TEST_F(LuaSmallServicesTest, ScriptPictureCallbacksOwnThePicture) {
  engine::Texture2D source(3, 2);
  source.SetPixel(1, 1, {10, 20, 30, 255});
  const std::vector<std::uint8_t> png = source.EncodeToPNG();
  testing_support::LoopbackServer server;
  server.routes().Get("/icon.png", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(png.begin(), png.end()), "image/png");
  });
  server.routes().Get("/bad.png", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("not a picture", "image/png");
  });
  server.Start();

  state.DoString(
      "got = {}\n"
      "local m = HttpRequestManager.instance\n"
      "local function keep(self, tex, url)\n"
      "  got[#got + 1] = self.tag .. (tex and (tex.width .. 'x' .. tex.height) or 'nil')\n"
      "  if tex then kept = tex end\n"
      "end\n"
      "assert(m:StartRequestIcon('" +
      server.Url("/icon.png") +
      "', HttpRequestManager.ResponseIconDelegate(keep, {tag = 'good:'})))\n"
      "assert(m:StartRequestIcon('" +
      server.Url("/bad.png") +
      "', function(tex, url) got[#got + 1] = 'bad:' .. tostring(tex) end))");
  StepUntil([&] { return Str("#got") == "2"; });
  state.DoString("table.sort(got)");
  EXPECT_EQ(Str("table.concat(got, '|')"), "bad:nil|good:3x2");
  // The script's picture is a live host texture with the served pixels, and it outlives the
  // callback (the script holds the only owner).
  lua_getglobal(state.L(), "kept");
  auto kept = bridge::Stack<std::shared_ptr<engine::Texture2D>>::Get(state.L(), -1);
  lua_pop(state.L(), 1);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept.use_count(), 2);  // the script's and this one
  EXPECT_EQ(kept->GetPixel(1, 1), (engine::Color32{10, 20, 30, 255}));
}

}  // namespace
}  // namespace app
