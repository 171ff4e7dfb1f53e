// The loader family over real packages: the package loader reading the local package folder
// (scrambled or plain files) and the web-request loader reading a package from a loopback
// server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "assets/encypt_bundle_stream.h"
#include "assets/loader_manager.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/package_format.h"
#include "engine/text_asset.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/temp_dir.h"

namespace assets {
namespace {

namespace fs = std::filesystem;
using app::AssetPathType;

// A package with a text and an object template.
std::vector<std::uint8_t> SamplePackage(const std::string& name) {
  engine::package::PackageWriter w(name);
  const std::string text = "hello";
  w.AddObject("assets/conf/a.txt", engine::package::ObjectType::TextAsset,
              {text.begin(), text.end()});
  const std::string tmpl = R"({"name": "coin"})";
  w.AddObject("assets/object/coin.prefab", engine::package::ObjectType::GameObject,
              {tmpl.begin(), tmpl.end()});
  return w.Build();
}

class LoaderPackageTest : public testing_support::EngineTest {
 protected:
  LoaderPackageTest() {
    engine::ApplicationFacts facts;
    facts.persistentDataPath = temp.path().string();
    engine::Application::Configure(facts);
    app::ResourcesPath::Reset();
    app::ResourcesSetting::LoaderType = app::ELoaderType::LoaderType_AssetBundle;
    mgr = engine::GameObject::Create("LoaderManager")->AddComponent<LoaderManager>();
    LoaderManager::Register(mgr);
  }
  ~LoaderPackageTest() override {
    LoaderManager::Register(nullptr);
    app::AppConst::BundleEncyptMode = true;
  }
  void WritePackage(const std::string& rel, std::vector<std::uint8_t> bytes, bool scrambled) {
    if (scrambled) engine::package::Scramble(bytes, EncyptBundleStream::KEY);
    fs::path file = fs::path(app::ResourcesPath::localBundlePath()) / rel;
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // Loads `url` (held by a reference) and steps until it is done.
  LoaderPtr LoadDone(const std::string& url, bool isUrl) {
    LoaderPtr l = LoaderManager::Load(url, nullptr, false, EResType::AssetType_Default,
                                      AssetPathType::Type_Default, isUrl);
    EXPECT_NE(l, nullptr);
    if (!l) return l;
    l->AddReference();
    EXPECT_TRUE(StepUntil([&] { return l->isDone(); }));
    return l;
  }
  // What a done loader gives of the sample package.
  static void ExpectSamplePackage(Loader& l) {
    auto* text = dynamic_cast<engine::TextAsset*>(l.Load("a.txt"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "hello");
    EXPECT_EQ(l.LoadAll().size(), 2u);
    EXPECT_NE(l.MainObject(), nullptr);
    engine::Object* copy = l.Instantiate();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, l.MainObject());
  }

  testing_support::TempDir temp{"loader_packages"};
  LoaderManager* mgr = nullptr;
};

TEST_F(LoaderPackageTest, PackageLoaderReadsScrambledAndPlainFiles) {
  struct Case {
    const char* name;
    bool encryptMode;
    bool scrambled;
    bool loads;
  };
  const Case cases[] = {
      {"scrambled.bundle", true, true, true},
      {"plain.bundle", false, false, true},
      {"plainread.bundle", true, false, false},  // read as scrambled: refused, not a crash
      {"missing.bundle", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app::AppConst::BundleEncyptMode = c.encryptMode;
    if (std::string(c.name) != "missing.bundle")
      WritePackage(std::string("pkg/") + c.name, SamplePackage(c.name), c.scrambled);
    LoaderPtr l = LoadDone(std::string("pkg/") + c.name, false);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->error(), c.loads ? "" : "BundleLoad Failed");
    if (c.loads) {
      ExpectSamplePackage(*l);
    } else {
      EXPECT_EQ(l->Load("a.txt"), nullptr);
      EXPECT_EQ(l->Instantiate(), nullptr);
    }
    l->RemoveReference();
  }
}

TEST_F(LoaderPackageTest, WebRequestLoaderOpensADownloadedPackage) {
  const std::vector<std::uint8_t> package = SamplePackage("web.bundle");
  testing_support::LoopbackServer server;
  server.routes().Get("/web.bundle", [&package](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(package.begin(), package.end()), "application/octet-stream");
  });
  server.routes().Get("/broken.bundle", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("VPKG-not-really", "application/octet-stream");
  });
  server.Start();

  LoaderPtr l = LoadDone(server.Url("/web.bundle"), true);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->error(), "");
  ExpectSamplePackage(*l);

  LoaderPtr broken = LoadDone(server.Url("/broken.bundle"), true);
  ASSERT_NE(broken, nullptr);
  EXPECT_EQ(broken->Load("a.txt"), nullptr);
  EXPECT_TRUE(broken->LoadAll().empty());
  EXPECT_EQ(broken->Instantiate(), nullptr);
}

}  // namespace
}  // namespace assets
