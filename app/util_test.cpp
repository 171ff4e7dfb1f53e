#include "app/util.h"

#include <google/protobuf/duration.pb.h>
#include <google/protobuf/timestamp.pb.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/client_time.h"
#include "app/local_database_manager.h"
#include "app/lua_binder.h"
#include "app/object_pool_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/player_prefs.h"
#include "engine/random.h"
#include "engine/texture.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "testing/sanitizers.h"
#include "testing/temp_dir.h"

namespace app {
namespace {

using engine::RuntimePlatform;

class UtilTest : public testing_support::EngineTest {
 protected:
  UtilTest() {
    engine::ApplicationFacts facts;
    facts.platform = RuntimePlatform::LinuxPlayer;
    facts.dataPath = (dir / "app").string();
    facts.persistentDataPath = (dir / "data").string();
    engine::Application::Configure(facts);
    ResourcesSetting::SetPlatform(RuntimePlatform::LinuxPlayer);
    engine::PlayerPrefs::Open((dir / "data").string());
    Util::Reset();
  }
  ~UtilTest() override { engine::PlayerPrefs::Close(); }
  // A pool manager with a pool "chips" of one instance.
  ObjectPoolManager* Pools() {
    auto* manager = engine::GameObject::Create("GameManager")->AddComponent<ObjectPoolManager>();
    engine::GameObject* prefab = engine::GameObject::Create("chip");
    manager->CreatePool("chips", 1, 5, prefab);
    return manager;
  }

  testing_support::TempDir dir{"util"};
};

TEST_F(UtilTest, FreshInstallStoresTheSwitchAndVolumeDefaults) {
  EXPECT_FALSE(LocalDatabaseManager::ExistKey("MusicEnable"));
  EXPECT_TRUE(Util::MusicEnable());
  EXPECT_TRUE(Util::SFXEnable());
  EXPECT_TRUE(LocalDatabaseManager::ExistKey("MusicEnable"));
  EXPECT_TRUE(LocalDatabaseManager::ExistKey("SFXEnable"));
  EXPECT_FLOAT_EQ(Util::MusicVolume(), 0.8f);
  EXPECT_FLOAT_EQ(Util::SFXVolume(), 0.8f);
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("MusicVolume"), "0.8");
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("SFXVolume"), "0.8");

  Util::set_MusicEnable(false);
  EXPECT_FALSE(Util::MusicEnable());
  Util::set_SFXVolume(0.25f);
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("SFXVolume"), "0.25");
  EXPECT_FLOAT_EQ(Util::SFXVolume(), 0.25f);
}

TEST_F(UtilTest, MusicVolumeIsKeptWhileTheSwitchWasNeverWritten) {
  Util::set_MusicVolume(0.5f);
  EXPECT_FALSE(LocalDatabaseManager::ExistKey("MusicEnable"));
  EXPECT_FLOAT_EQ(Util::MusicVolume(), 0.5f);
  EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("MusicVolume"), "0.50");
  // A stored text that is not a number (or is empty) reads as the default, which is stored.
  for (const char* bad : {"loud", "", "0.5x"}) {
    LocalDatabaseManager::SetStringDatabase("MusicVolume", bad);
    EXPECT_FLOAT_EQ(Util::MusicVolume(), 0.8f) << bad;
    EXPECT_EQ(LocalDatabaseManager::GetStringDatabase("MusicVolume"), "0.8");
  }
}

TEST_F(UtilTest, LocalDataDefaultsAndRoundTrips) {
  EXPECT_TRUE(Util::GetLocalData_Bool("never"));
  EXPECT_EQ(Util::GetLocalData_String("never"), "");
  EXPECT_EQ(Util::GetLocalData_Int("never"), -1);
  Util::SetLocalData_Bool("b", false);
  Util::SetLocalData_String("s", "text");
  Util::SetLocalData_Int("i", 42);
  Util::SetLocalData_Int("", 7);  // ignored by the store
  EXPECT_FALSE(Util::GetLocalData_Bool("b"));
  EXPECT_EQ(Util::GetLocalData_String("s"), "text");
  EXPECT_EQ(Util::GetLocalData_Int("i"), 42);
  EXPECT_EQ(Util::GetLocalData_Int(""), -1);
}

TEST_F(UtilTest, TextAndNumberHelpers) {
  struct TimeCase {
    int seconds;
    const char* text;
  };
  for (const TimeCase& c :
       {TimeCase{3725, "01:02:05"}, TimeCase{59, "00:00:59"}, TimeCase{0, "00:00:00"},
        TimeCase{90000, "25:00:00"}, TimeCase{3600 * 100 + 61, "100:01:01"}})
    EXPECT_EQ(Util::FormatTime(c.seconds), c.text) << c.seconds;

  struct UidCase {
    const char *in, *out;
  };
  for (const UidCase& c :
       {UidCase{"a_b_c", "c"}, UidCase{"abc", "abc"}, UidCase{"abc_", ""}, UidCase{"", ""}})
    EXPECT_EQ(Util::Uid(c.in), c.out) << c.in;

  struct AccountCase {
    const char* text;
    bool ok;
  };
  for (const AccountCase& c :
       {AccountCase{"user_01", true}, AccountCase{"", false}, AccountCase{"bad name", false},
        AccountCase{"名字", false}, AccountCase{"a\nb", false}})
    EXPECT_EQ(Util::CheckAcountRight(c.text), c.ok) << c.text;

  struct RoundCase {
    double in;
    int asInt;
    float asFloat;
  };
  for (const RoundCase& c :
       {RoundCase{2.5, 2, 2.5f}, RoundCase{3.5, 4, 3.5f}, RoundCase{-1.4, -1, -1.4f},
        RoundCase{1.005, 1, 1.0f}, RoundCase{0.125, 0, 0.12f}, RoundCase{1.23456, 1, 1.23f}}) {
    EXPECT_EQ(Util::Int(c.in), c.asInt) << c.in;
    EXPECT_FLOAT_EQ(Util::Float(c.in), c.asFloat) << c.in;
  }
  EXPECT_EQ(Util::Int(std::string("12")), 12);
  EXPECT_EQ(Util::Long(std::string("9007199254740993")), 9007199254740992LL);
  EXPECT_THROW(Util::Int(std::string("twelve")), std::invalid_argument);
  EXPECT_THROW(Util::Int(1e12), std::out_of_range);

  engine::Random::InitState(3);
  for (int i = 0; i < 50; ++i) {
    const int r = Util::Random(2, 5);
    EXPECT_TRUE(r >= 2 && r < 5) << r;
    const float f = Util::Random(1.0f, 1.5f);
    EXPECT_TRUE(f >= 1.0f && f <= 1.5f) << f;
  }
  EXPECT_TRUE(Util::CheckEmoji("ok \xF0\x9F\x98\x80"));
  EXPECT_FALSE(Util::CheckEmoji("ok"));
}

TEST_F(UtilTest, Hashes) {
  EXPECT_EQ(Util::md5("line1\r\nline2"), Util::md5("line1line2"));
  EXPECT_EQ(Util::md5("line1\rline2\n"), "ce8bc0316bdd8ad1f716f48e5c968854");
  EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Util::GetSecurityMd5String("ann", "secret"), "8A69DF1B5F27ED9729BE041EFF2984AF");

  const std::string file = (dir / "abc.bin").string();
  std::ofstream(file, std::ios::binary) << "abc";
  EXPECT_EQ(Util::md5file(file), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Util::ComputeCRC32(file), 0x352441C2u);
  EXPECT_EQ(Util::ComputeCRC32((dir / "missing").string()), 0u);
  try {
    Util::md5file((dir / "missing").string());
    ADD_FAILURE() << "a missing file must fail";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("md5file() fail, error:", 0), 0u) << e.what();
  }
}

TEST_F(UtilTest, RelativeTimeTexts) {
  using namespace std::chrono;
  const auto now = static_cast<std::uint32_t>(ClientTime::GetSecondsSince1970());
  struct Case {
    std::uint32_t ago;
    const char* text;
  };
  for (const Case& c :
       {Case{25 * 3600, "1日"}, Case{90 * 60, "30分钟前"}, Case{2 * 3600 + 5 * 60, "2小时前"}})
    EXPECT_EQ(Util::GetTimeFormatByCurrentTime(now - c.ago), c.text) << c.ago;
  EXPECT_EQ(Util::GetTimeFormat(now).size(), std::string("2024-01-01 00:00:00").size());
  const std::string refresh = Util::GetRefreshTime();
  ASSERT_EQ(refresh.size(), 5u);
  EXPECT_EQ(refresh[2], ':');
  const std::int64_t t = Util::GetTime();
  EXPECT_GT(t, 1700000000000LL);
}

TEST_F(UtilTest, PlatformAndPaths) {
  struct Case {
    RuntimePlatform platform;
    const char* name;
  };
  for (const Case& c :
       {Case{RuntimePlatform::Android, "android"}, Case{RuntimePlatform::IPhonePlayer, "ios"},
        Case{RuntimePlatform::OSXPlayer, "mac"}, Case{RuntimePlatform::WindowsPlayer, "editor"},
        Case{RuntimePlatform::LinuxPlayer, "editor"}}) {
    engine::ApplicationFacts facts = engine::Application::facts();
    facts.platform = c.platform;
    engine::Application::Configure(facts);
    EXPECT_EQ(Util::GetPlatform(), c.name);
  }
  EXPECT_TRUE(Util::IsWifi());
  EXPECT_TRUE(Util::NetAvailable());
  engine::Application::set_internetReachability(engine::NetworkReachability::NotReachable);
  EXPECT_FALSE(Util::NetAvailable());

  const std::string bundle = ResourcesPath::localBundlePath();
  EXPECT_EQ(Util::DataPath(), bundle);
  EXPECT_EQ(Util::GetRelativePath(), "file://" + bundle);
  ResourcesSetting::TempLoaderType = ELoaderType::LoaderType_www;
  EXPECT_EQ(Util::PBDataPath(), "");
  ResourcesSetting::TempLoaderType = ELoaderType::LoaderType_Local;
  const std::string local = engine::Application::dataPath() + "/../conf/data_proto/";
  EXPECT_EQ(Util::PBDataPath(), local);
  ResourcesSetting::TempLoaderType = ELoaderType::LoaderType_AssetBundle;
  EXPECT_EQ(Util::PBDataPath(), local);  // remembered
  Util::Reset();
  EXPECT_EQ(Util::PBDataPath(), bundle + "conf/pb/");

  std::ofstream(ResourcesPath::localPath() + "here.txt") << "text";
  EXPECT_TRUE(Util::IsFileExist("here.txt"));
  EXPECT_FALSE(Util::IsFileExist("gone.txt"));
  EXPECT_EQ(Util::GetFileText(ResourcesPath::localPath() + "here.txt"), "text");
  EXPECT_EQ(Util::GetFileText(ResourcesPath::localPath() + "gone.txt"), std::nullopt);

  // Defaults while the services of the update flow and the plugins are missing.
  EXPECT_EQ(Util::GetCurAPPVersion(), "");
  EXPECT_EQ(Util::GetCurResourceVersion(), 0);
  EXPECT_EQ(Util::GetBattery(), 100.0f);
  EXPECT_FALSE(Util::AppIsExist("com.example"));
  int state = -1, ping = -1;
  Util::GetNetState(state, ping);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(ping, 0);
}

TEST_F(UtilTest, ScreenshotIsAnRgbPngOfTheRectangle) {
  const std::vector<std::uint8_t> png = Util::CaptureScreenshotEx({0, 0, 8.9f, 4}, true);
  engine::Texture2D decoded(1, 1);
  ASSERT_TRUE(decoded.LoadImage(png));
  EXPECT_EQ(decoded.width(), 8);
  EXPECT_EQ(decoded.height(), 4);
  const std::string path = ResourcesPath::localPath() + "/Screenshot.png";
  EXPECT_TRUE(Util::IsFileExistByPath(path));
  EXPECT_EQ(log().Count(engine::LogType::Log, "screenshot a picture: " + path), 1);
  EXPECT_TRUE(Util::CaptureScreenshotEx({0, 0, 0, 4}, false).empty());
  EXPECT_TRUE(Util::CaptureScreenshotEx({0, 0, 1e6f, 1e6f}, false).empty());
}

// The PNG handed to the scripts is copied into their string and freed: its buffer is a mapping of
// its own, which goes back to the system then, rather than a hole the main heap keeps resident.
TEST_F(UtilTest, TheScreenshotsBytesAreAMappingOfTheirOwnGivenBackWhenFreed) {
  if (testing_support::kUnderSanitizer) GTEST_SKIP() << "the sanitizer's allocator is not glibc's";
  const auto mappedWhileHeldAndGivenBack = [] {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);  // as the program sets it
    const std::size_t before = mallinfo2().hblkhd;
    std::size_t held = 0;
    std::size_t size = 0;
    {
      const std::vector<std::uint8_t> png = Util::CaptureScreenshotEx({0, 0, 64, 64}, false);
      held = mallinfo2().hblkhd;
      size = png.size();
    }
    return size > 0 && held >= before + size && mallinfo2().hblkhd == before;
  };
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(mappedWhileHeldAndGivenBack() ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST_F(UtilTest, PooledInstancesByPoolAndId) {
  Pools();
  engine::GameObject* table = engine::GameObject::Create("chips");
  const int id = Util::GetObjByPoolName("chips");
  ASSERT_GE(id, 0);
  Util::SetObjPostion("chips", id, 1, 2, 3);
  engine::Vector3 p = Util::GetObjPostion("chips", id);
  EXPECT_EQ(p, (engine::Vector3{1, 2, 3}));
  engine::GameObject* chip = engine::GameObject::Find(std::to_string(id));
  ASSERT_NE(chip, nullptr);  // renamed to its id
  Util::SetParent("chips", id);
  EXPECT_EQ(chip->transform()->parent(), table->transform());
  EXPECT_EQ(chip->transform()->localPosition(), (engine::Vector3{0, 0, 0}));
  Util::SetWorldObjPostion("chips", id, 5, 0, 0);
  EXPECT_EQ(Util::GetWorldObjPostion("chips", id), (engine::Vector3{5, 0, 0}));
  Util::SetObjActive("chips", id, false);
  EXPECT_FALSE(chip->activeSelf());
  EXPECT_EQ(Util::GetObjPostion("chips", 99), (engine::Vector3{0, 0, 0}));
  EXPECT_EQ(Util::GetObjPostion("none", id), (engine::Vector3{0, 0, 0}));
  Util::SetObjPostion("none", id, 1, 1, 1);  // nothing to do

  const int second = Util::GetObjMJPai("chips", "chips");
  EXPECT_NE(second, id);
  Util::ReleaseObjByPoolName("chips", id);
  EXPECT_EQ(Util::GetObjPostion("chips", id), (engine::Vector3{0, 0, 0}));
  engine::Handle<engine::GameObject> a(engine::GameObject::Create("a", table->transform()));
  Util::ClearChild(table->transform());
  Step();
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_EQ(table->transform()->childCount(), 0);
  Util::ClearChild(nullptr);
}

TEST_F(UtilTest, ServicesOfHigherLayersAreReachedThroughTheSeam) {
  std::vector<std::uint8_t> got{9};
  Util::StartLoadServiceConf([&](std::vector<std::uint8_t> b) { got = std::move(b); });
  EXPECT_EQ(got, std::vector<std::uint8_t>{9});  // no service manager: nothing happens

  UtilServices s;
  std::function<void(int)> pending;
  s.startLoadServiceConf = [&](std::function<void(int)> done) { pending = std::move(done); };
  s.serverListInfoBytes = [] { return std::optional<std::vector<std::uint8_t>>({1, 0, 2}); };
  s.appVersion = [] { return std::string("1.2.3"); };
  Util::services.Fill(std::move(s));
  Util::StartLoadServiceConf([&](std::vector<std::uint8_t> b) { got = std::move(b); });
  ASSERT_TRUE(pending);
  pending(-22505);  // any code hands the list over
  EXPECT_EQ(got, (std::vector<std::uint8_t>{1, 0, 2}));
  EXPECT_EQ(Util::GetCurAPPVersion(), "1.2.3");
}

// Configuration rows by text key: the row the store holds under the key when it is of the asked
// class; a row of another class, a miss and a missing store give null.
TEST_F(UtilTest, TextKeyedConfigurationRowsOfTheAskedClass) {
  EXPECT_EQ(Util::GetSSheetById<google::protobuf::Timestamp>("k1"), nullptr);  // no store
  auto stamp = std::make_shared<google::protobuf::Timestamp>();
  stamp->set_seconds(42);
  std::vector<std::string> asked;
  Util::sSheetSource.Fill([&](std::string_view id, const google::protobuf::Descriptor* type)
                              -> std::shared_ptr<const google::protobuf::Message> {
    asked.push_back(std::string(id) + " " + type->full_name());
    if (id == "k1") return stamp;
    return nullptr;
  });
  auto row = Util::GetSSheetById<google::protobuf::Timestamp>("k1");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->seconds(), 42);
  EXPECT_EQ(Util::GetSSheetById<google::protobuf::Duration>("k1"), nullptr);
  EXPECT_EQ(Util::GetSSheetById<google::protobuf::Timestamp>("k2"), nullptr);
  EXPECT_EQ(asked,
            (std::vector<std::string>{"k1 google.protobuf.Timestamp", "k1 google.protobuf.Duration",
                                      "k2 google.protobuf.Timestamp"}));
  Util::sSheetSource.Reset();
  EXPECT_EQ(Util::GetSSheetById<google::protobuf::Timestamp>("k1"), nullptr);
}

class UtilLuaTest : public UtilTest {
 protected:
  UtilLuaTest() { LuaBinder::Bind(m_state); }
  std::string Eval(std::string_view expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(UtilLuaTest, ScriptsCallUtilThroughTheRegistry) {
  EXPECT_EQ(Eval("LuaFramework.Util.FormatTime(3725)"), "01:02:05");
  testing_support::LuaRun(m_state.L(), R"(
    Util = LuaFramework.Util
    Util.MusicVolume = 0.5
    Util.SFXEnable = false
  )");
  EXPECT_EQ(Eval("Util.MusicVolume"), "0.5");
  EXPECT_EQ(Eval("Util.SFXEnable"), "false");
  EXPECT_EQ(Eval("Util.GetLocalData_Int('never')"), "-1");
  EXPECT_EQ(Eval("Util.Uid('a_b_c')"), "c");
  EXPECT_EQ(Eval("Util.md5('a\\r\\nb') == Util.md5('ab')"), "true");
  EXPECT_EQ(Eval("Util.Int('7') + Util.Int(2.5) + Util.Int(true)"), "10");
  EXPECT_EQ(Eval("Util.CheckAcountRight('bad name')"), "false");
  EXPECT_EQ(Eval("Util.GetBattery()"), "100");

  Pools();
  testing_support::LuaRun(m_state.L(), R"(
    id = Util.GetObjByPoolName('chips')
    Util.SetObjPostion('chips', id, 1, 2, 3)
    x, y, z = Util.GetObjPostion('chips', id, 0, 0, 0)
    state, ping = Util.GetNetState()
  )");
  EXPECT_EQ(Eval("x .. ',' .. y .. ',' .. z"), "1,2,3");
  EXPECT_EQ(Eval("state .. ',' .. ping"), "0,0");

  UtilServices s;
  std::function<void(int)> pending;
  s.startLoadServiceConf = [&](std::function<void(int)> done) { pending = std::move(done); };
  s.serverListInfoBytes = [] { return std::optional<std::vector<std::uint8_t>>({65, 0, 66}); };
  Util::services.Fill(std::move(s));
  testing_support::LuaRun(m_state.L(), "Util.StartLoadServiceConf(function(b) list = b end)");
  ASSERT_TRUE(pending);
  pending(0);
  EXPECT_EQ(Eval("#list"), "3");
  EXPECT_EQ(Eval("list:byte(3)"), "66");
  try {
    m_state.DoString("Util.md5file('/nonexistent/file')");
    ADD_FAILURE() << "md5file of a missing file must raise";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("md5file() fail, error:"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace app
