#include "ui/cdn_down_load_manager.h"
#include "ui/cdn_down_load_manager_bindings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/package_format.h"
#include "engine/player_prefs.h"
#include "engine/texture.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

namespace ui {
namespace {

std::string Package() {
  engine::Texture2D picture(2, 1);
  engine::package::PackageWriter w("cdn/bigbg.ab");
  w.AddObject("assets/cdn/bigbg.png", engine::package::ObjectType::Texture2D,
              picture.EncodeToPNG());
  std::vector<std::uint8_t> bytes = w.Build();
  return std::string(bytes.begin(), bytes.end());
}

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A CDN on loopback serving packages by MD5 name, counting requests; a local folder with the
// file list that the start-up flow would have written.
class CdnDownLoadManagerTest : public testing_support::EngineTest {
 protected:
  CdnDownLoadManagerTest() {
    engine::ApplicationFacts facts;
    facts.persistentDataPath = m_dir.str();
    engine::Application::Configure(facts);
    engine::PlayerPrefs::Open(m_dir.str());
    m_server.routes().Get("/cdn/(.*)", [this](const httplib::Request& req, httplib::Response& res) {
      ++m_gets;
      if (req.matches[1] == "0f1e2d") {
        res.set_content(m_package, "application/octet-stream");
      } else if (req.matches[1] == "badbad") {
        res.set_content("not a package", "application/octet-stream");
      } else {
        res.status = 404;
      }
    });
    m_server.Start();
    engine::PlayerPrefs::SetString("CdnUrlKey", m_server.Url("/cdn/"));
    CdnDownLoadManager::ResetForTesting();
  }
  ~CdnDownLoadManagerTest() override {
    m_server.Stop();
    engine::PlayerPrefs::Close();
  }

  void WriteList() {
    WriteFile(m_dir / "AssetBundle/cdn/filelist.json",
              R"({"FileList":[{"DataPath":"ui/textures/bigbg.ab","MD5":"0f1e2d"},
                 {"DataPath":"ui/textures/gone.ab","MD5":"77aa77"},
                 {"DataPath":"ui/textures/broken.ab","MD5":"badbad"},
                 {"DataPath":"ui/textures/evil.ab","MD5":"../../outside"}]})");
  }
  CdnDownLoadManager& cdn() { return *CdnDownLoadManager::Instance(); }

  // Runs a typed load to its callback.
  std::optional<engine::Texture2D*> LoadTexture(const std::string& path) {
    std::optional<engine::Texture2D*> got;
    cdn().LoadTexture(path, [&got](engine::Texture2D* t) { got = t; });
    EXPECT_TRUE(StepUntil([&] { return got.has_value(); }));
    return got;
  }

  testing_support::TempDir m_dir{"cdn"};
  std::string m_package = Package();
  std::atomic<int> m_gets{0};
  testing_support::LoopbackServer m_server;
};

TEST_F(CdnDownLoadManagerTest, APackageIsDownloadedOnceAndThenLoadedFromLocalStorage) {
  WriteList();
  struct Step {
    const char* path;
    int gets;  // requests so far
  };
  const Step steps[] = {
      {"ui/textures/bigbg.ab", 1},
      {"ui/textures/bigbg.ab", 1},  // already local: no request
      {"UI/Textures/BIGBG.ab", 1},  // upper case finds the lower-case entry
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.path);
    std::optional<engine::Texture2D*> texture = LoadTexture(s.path);
    ASSERT_TRUE(texture.has_value());
    ASSERT_NE(*texture, nullptr);
    EXPECT_EQ((*texture)->width(), 2);
    EXPECT_EQ(m_gets.load(), s.gets);
  }
  EXPECT_TRUE(cdn().CheckFile("0f1e2d"));
  EXPECT_EQ(cdn().GetMd5Name("bigbg"), "0f1e2d");
}

TEST_F(CdnDownLoadManagerTest, TwoDownloadsOfOneMissingPackageBothEndTrue) {
  WriteList();
  std::vector<bool> ends;
  cdn().DownloadAsset("ui/textures/bigbg.ab", [&](bool ok) { ends.push_back(ok); });
  cdn().DownloadAsset("ui/textures/bigbg.ab", [&](bool ok) { ends.push_back(ok); });
  ASSERT_TRUE(StepUntil([&] { return ends.size() == 2; }));
  EXPECT_EQ(ends, (std::vector<bool>{true, true}));
  // Each sent its own request; the first to finish answered both.
  ASSERT_TRUE(StepUntil([&] { return m_gets.load() == 2; }));
  StepFrames(5);
  EXPECT_EQ(ends.size(), 2u);
  EXPECT_TRUE(cdn().downloads().at(m_server.Url("/cdn/0f1e2d")).empty());
  std::ifstream in(m_dir / "AssetBundle/cdn/0f1e2d", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), m_package);
}

TEST_F(CdnDownLoadManagerTest, FailuresCallBackWithNothing) {
  WriteList();
  struct Case {
    const char* path;
    int gets;
    const char* error;  // an error line that names the failure; empty for none
  };
  const Case cases[] = {
      {"ui/textures/unknown.ab", 0, ""},
      {"ui/textures/gone.ab", 1, "HTTP/1.1 404 Not Found"},
      {"ui/textures/broken.ab", 1, "Failed to load AssetBundle! "},
      // A name from the list that would leave the local folder is refused unasked.
      {"ui/textures/evil.ab", 0, "refused package name \"../../outside\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const int before = m_gets.load();
    std::optional<engine::Texture2D*> texture = LoadTexture(c.path);
    ASSERT_TRUE(texture.has_value());
    EXPECT_EQ(*texture, nullptr);
    EXPECT_EQ(m_gets.load() - before, c.gets);
    if (*c.error) EXPECT_EQ(log().Count(engine::LogType::Error, c.error), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(m_dir / "outside"));
  // A 404 leaves no file that would later count as downloaded.
  EXPECT_FALSE(cdn().CheckFile("77aa77"));
  std::optional<bool> end;
  cdn().DownloadAsset("ui/textures/gone.ab", [&](bool ok) { end = ok; });
  ASSERT_TRUE(StepUntil([&] { return end.has_value(); }));
  EXPECT_EQ(end, false);
}

TEST_F(CdnDownLoadManagerTest, WithoutAFileListNothingLoads) {
  std::optional<engine::Texture2D*> texture = LoadTexture("ui/textures/bigbg.ab");
  ASSERT_TRUE(texture.has_value());
  EXPECT_EQ(*texture, nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error, "listInfo is null "), 1);
  std::optional<bool> end;
  cdn().DownloadAsset("ui/textures/bigbg.ab", [&](bool ok) { end = ok; });
  EXPECT_EQ(end, false);
  EXPECT_EQ(cdn().GetMd5Name("bigbg"), "");
  EXPECT_EQ(m_gets.load(), 0);
  // The list is read once it is there.
  WriteList();
  EXPECT_EQ(cdn().GetMd5Name("bigbg"), "0f1e2d");
}

TEST_F(CdnDownLoadManagerTest, APrefabLoadOfATexturePackageGivesNothing) {
  WriteList();
  std::optional<engine::GameObject*> prefab;
  cdn().LoadPrefab("ui/textures/bigbg.ab", [&](engine::GameObject* go) { prefab = go; });
  ASSERT_TRUE(StepUntil([&] { return prefab.has_value(); }));
  EXPECT_EQ(*prefab, nullptr);
}

TEST_F(CdnDownLoadManagerTest, ScriptsLoadThroughTheSingleton) {
  WriteList();
  bridge::LuaState state;
  {
    bridge::Binder b(state);
    app::RegisterEngineObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    app::RegisterEngineTexture(b);
    app::RegisterEngineTexture2D(b);
    RegisterCdnDownLoadManagerSingleton(b);
    RegisterCdnDownLoadManager(b);
  }
  state.Start();
  ASSERT_TRUE(testing_support::LuaRun(
      state.L(),
      "local cdn = ComponentSingleton_CdnDownLoadManager.Instance()\n"
      "got = {}\n"
      "cdn:DownloadAsset('ui/textures/gone.ab', function(ok) got.gone = ok end)\n"
      "cdn:LoadTexture('ui/textures/bigbg.ab', function(t) got.width = t.width end)\n"
      "cdn:LoadPrefab('ui/textures/unknown.ab', function(go) got.prefab = go == nil and 'none' or "
      "'some' end)\n"
      "md5 = cdn:GetMd5Name('bigbg')"));
  ASSERT_TRUE(StepUntil([&] {
    return testing_support::LuaEval(state.L(), "got.width") != "nil" &&
           testing_support::LuaEval(state.L(), "got.gone") != "nil";
  }));
  EXPECT_EQ(testing_support::LuaEval(state.L(), "got.width"), "2");
  EXPECT_EQ(testing_support::LuaEval(state.L(), "got.gone"), "false");
  EXPECT_EQ(testing_support::LuaEval(state.L(), "got.prefab"), "none");
  EXPECT_EQ(testing_support::LuaEval(state.L(), "md5"), "0f1e2d");
}

TEST(CdnDataListInfoTest, EntriesByContainedPath) {
  CdnDataListInfo list;
  list.AddDataInfo("ui/a.ab", "1");
  list.AddDataInfo("ui/b.ab", "2");
  EXPECT_EQ(list.AddDataInfo("a.ab", "3").DataPath, "ui/a.ab");  // updates the first match
  ASSERT_EQ(list.FileList.size(), 2u);
  EXPECT_EQ(list.FileList[0].MD5, "3");
  EXPECT_TRUE(CdnDataListInfo::ContainsPath("ui/b.ab", list.FileList));
  EXPECT_FALSE(CdnDataListInfo::ContainsPath("b.ab", list.FileList));
  EXPECT_EQ(CdnDataListInfo::GetDataInfo("nothing", list.FileList), nullptr);

  for (const char* bad : {"", "[]", "{\"FileList\":{}}", "{\"FileList\":[", "nul"})
    EXPECT_EQ(CdnDataListInfo::FromJson(bad), nullptr) << bad;
  auto parsed =
      CdnDataListInfo::FromJson(R"({"FileList":[{"DataPath":"x","MD5":"y"},{"DataPath":1},"z"]})");
  ASSERT_NE(parsed, nullptr);
  ASSERT_EQ(parsed->FileList.size(), 1u);
  EXPECT_EQ(parsed->FileList[0].MD5, "y");
}

}  // namespace
}  // namespace ui
