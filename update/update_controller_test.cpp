#include "update/update_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/resources_path.h"
#include "engine/application.h"
#include "engine/package_format.h"
#include "engine/player_prefs.h"
#include "testing/engine_fixture.h"
#include "testing/file_server.h"
#include "testing/temp_dir.h"
#include "update/install_data.h"
#include "update/package_digest.h"
#include "update/service_manager.h"
#include "update/staged_install.h"
#include "update/update_kill_point.h"
#include "update/update_platform.h"
#include "update/update_res.h"
#include "update/update_support_test.h"

namespace update {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;
using test_support::Crc;
using test_support::ListOf;
using test_support::SevenZipBytes;
using test_support::Tree;
using test_support::WriteFile;

constexpr int kOldRes = 10000000;  // the packaged version 1.0.0 as a resource version
constexpr int kAppVersion = 1000;

// One package on the update server: the step's to-version, the archive (the changed files), the
// full file list of the new version, and what the readme and the document say of it.
struct Package {
  int to = 0;
  std::string archive;
  DataListInfo list;
  std::uint32_t readmeSize = 0;
  std::uint32_t readmeCrc = 0;
  std::string sha256;
};

Package MakePackage(int to, const Files& changed, const Files& whole) {
  Package p;
  p.to = to;
  p.archive = SevenZipBytes(changed);
  p.list = ListOf(whole);
  p.readmeSize = static_cast<std::uint32_t>(p.archive.size());
  p.readmeCrc = Crc(p.archive);
  testing_support::TempDir dir("digest");
  WriteFile(dir / "a.7z", p.archive);
  p.sha256 = *FileSha256((dir / "a.7z").string());
  return p;
}

// The package folder's file list bundle, stored scrambled as package files are (or plain).
std::string FileListBundle(const std::string& json, bool scrambled = true) {
  engine::package::PackageWriter w("filelist.bundle");
  w.AddObject("assets/update/filelist.txt", engine::package::ObjectType::TextAsset,
              std::vector<std::uint8_t>(json.begin(), json.end()));
  std::vector<std::uint8_t> bytes = w.Build();
  if (scrambled) engine::package::Scramble(bytes, engine::package::kDefaultKey);
  return std::string(bytes.begin(), bytes.end());
}

// The update server: package folders "/res/<to>/" with their file list bundle, readme and
// archive; counts the requests per path and can drop an archive's transfer part-way.
class PackageServer {
 public:
  std::string Root() const { return m_server.Url("/res"); }
  void Put(const std::string& key, std::string body) { m_server.Put(Path(key), std::move(body)); }
  void Remove(const std::string& key) { m_server.Remove(Path(key)); }
  void Serve(const Package& p, std::optional<std::string> bundle = std::nullopt) {
    const std::string folder = std::to_string(p.to) + "/";
    Put(folder + "filelist.bundle", bundle.value_or(FileListBundle(p.list.ToJson())));
    Put(folder + "readme.xml", "<ReadMeFile><zipSize>" + std::to_string(p.readmeSize) +
                                   "</zipSize><crc>" + std::to_string(p.readmeCrc) +
                                   "</crc></ReadMeFile>");
    m_archive = folder + "DataPC.7z";
    Put(m_archive, p.archive);
  }
  // The next `times` requests of the path answer 500.
  void FailNext(const std::string& key, int times) { m_server.Fail(Path(key), 500, times); }
  // The next transfer of the archive served last ends after `bytes`, as a lost connection does.
  void DropNextArchiveAfter(std::size_t bytes) { m_server.DropNextAfter(Path(m_archive), bytes); }
  // Requests of "<method> <key>".
  int Count(const std::string& methodAndKey) {
    const auto space = methodAndKey.find(' ');
    return m_server.Count(methodAndKey.substr(0, space), Path(methodAndKey.substr(space + 1)));
  }
  int Requests() { return static_cast<int>(m_server.Requests().size()); }
  // The ranges asked for, in order.
  std::vector<std::string> Ranges() {
    std::vector<std::string> ranges;
    for (const auto& r : m_server.Requests()) {
      if (!r.range.empty()) ranges.push_back(r.range);
    }
    return ranges;
  }

 private:
  static std::string Path(const std::string& key) { return "/res/" + key; }

  testing_support::FileServer m_server;
  std::string m_archive;
};

struct DocStep {
  int from = 0;
  int to = 0;
  std::optional<std::string> sha256;
};

// The update-control document: the running application (1000) with its data version and the
// server's package root, and the resource steps.
std::string Document(const std::string& root, int dataVersion, const std::vector<DocStep>& steps,
                     const std::string& isForce = "0") {
  std::string xml = R"(<update_control version="7"><version_control><available>)";
  xml += R"(<version_info client_version="1000" is_force=")" + isForce + R"(" data_version=")" +
         std::to_string(dataVersion) + R"(" data_addr=")" + root + R"("/></available>)";
  xml += "<resource_version>";
  for (const DocStep& s : steps) {
    xml += R"(<res_info from_version=")" + std::to_string(s.from) + R"(" to_version=")" +
           std::to_string(s.to) + "\"";
    if (s.sha256) xml += R"( sha256=")" + *s.sha256 + "\"";
    xml += "/>";
  }
  xml += "</resource_version></version_control>";
  xml += R"(<client_download><platform key="android" addr="market://poker"/></client_download>)";
  xml += "</update_control>";
  return xml;
}

struct ListenerReport {
  int state;
  int code;
  std::size_t args;
};

class UpdateFlowTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    test_support::UseDevice(m_data.path(), m_app.path());
    ServiceManager::ResetForTesting();
    UpdatePlatform platform;
    platform.freeDiskSize = [this] { return m_freeSpace; };
    platform.copyAFile = [this](const std::string& source, const std::string& destination) {
      std::error_code ec;
      fs::copy_file(fs::path(engine::Application::streamingAssetsPath()) / source, destination,
                    fs::copy_options::overwrite_existing, ec);
      ++m_copies;
    };
    platform.setLoginProcessBI = [this](const std::string& action, const std::string& detail) {
      m_bi.push_back(detail.empty() ? action : action + " " + detail);
    };
    platform.openURL = [this](const std::string& url) { m_opened.push_back(url); };
    platformServices.Fill(platform);
    screenTap.Fill([this](const ScreenReport& report) { m_screen.push_back(report); });
    UpdateController::SetConfigChainForTesting([this](std::function<void(int)> done) {
      ++m_chainRuns;
      int code = 0;
      if (!m_chainCodes.empty()) {
        code = m_chainCodes.front();
        m_chainCodes.pop_front();
      }
      if (code == 0 && m_document) {
        ServiceManager::GetInstance().m_UpdateControl = UpdateControl::Load(*m_document);
        engine::PlayerPrefs::SetString(ServiceManager::UpdateCtrlKeyRes, *m_document);
      }
      done(code);
    });
  }

  void TearDown() override {
    SetKillPointHandlerForTesting({});
    UpdateController::SetConfigChainForTesting({});
    test_support::ForgetDevice();
  }

  static fs::path Bundle() { return app::ResourcesPath::localBundlePath(); }

  // A device with nothing on it yet, and a run's records cleared (for tables of cases).
  void FreshDevice() {
    UpdateController::Free();
    Step();
    engine::PlayerPrefs::Close();
    for (const auto& entry : fs::directory_iterator(m_data.path())) fs::remove_all(entry.path());
    test_support::UseDevice(m_data.path(), m_app.path());
    ServiceManager::ResetForTesting();
    m_screen.clear();
    m_listener.clear();
    m_bi.clear();
    m_chainRuns = 0;
  }
  static int ResVersion() { return engine::PlayerPrefs::GetInt("ResVersionKey", -1); }

  // The installed version 1.0.0: its files, its list and its recorded versions.
  void InstallVersion(const Files& files, int resVersion = kOldRes) {
    for (const auto& [path, data] : files) WriteFile(Bundle() / path, data);
    ASSERT_TRUE(ListOf(files).SaveToFile((Bundle() / "filelist.txt").string()).ok());
    engine::PlayerPrefs::SetInt("ClientVersionKey", kAppVersion);
    engine::PlayerPrefs::SetInt("ResVersionKey", resVersion);
  }

  // Starts a run and steps frames until its end report (or a dialog that waits for the user).
  UpdateController* Begin() {
    UpdateController* controller = UpdateController::instance();
    controller->AddCtrlDelegate([this](int state, int code, const UpdateArgs& info) {
      m_listener.push_back({state, code, info.size()});
    });
    controller->BeginUpdate();
    return controller;
  }
  bool Ended() const {
    return std::any_of(m_listener.begin(), m_listener.end(),
                       [](const ListenerReport& r) { return r.state == 9; });
  }
  int EndReports() const {
    return static_cast<int>(std::count_if(m_listener.begin(), m_listener.end(),
                                          [](const ListenerReport& r) { return r.state == 9; }));
  }
  // The last dialog the screen was asked to show (a report with three or more arguments).
  const ScreenReport* LastDialog() const {
    for (auto it = m_screen.rbegin(); it != m_screen.rend(); ++it) {
      if (it->args.size() >= 3) return &*it;
    }
    return nullptr;
  }
  bool WaitForDialog(std::size_t after = 0) {
    return StepUntil([&] {
      const ScreenReport* d = LastDialog();
      return d != nullptr && Dialogs() > after;
    });
  }
  std::size_t Dialogs() const {
    return static_cast<std::size_t>(
        std::count_if(m_screen.begin(), m_screen.end(),
                      [](const ScreenReport& r) { return r.args.size() >= 3; }));
  }
  static void Press(const ScreenReport& dialog, std::size_t index) {
    ASSERT_GT(dialog.args.size(), index);
    const auto* action = std::get_if<UpdateAction>(&dialog.args[index]);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(*action);
    (*action)();
  }
  // Whether the screen was told the update completed.
  bool ScreenSaysCompleted() const {
    return std::any_of(m_screen.begin(), m_screen.end(), [](const ScreenReport& r) {
      return r.state == UpdateControlState::CC_UpdateEnd && !r.args.empty() &&
             std::get_if<int>(&r.args[0]) != nullptr &&
             std::get<int>(r.args[0]) == CCommonMsgCode::MSG_ResUpdateSuccess;
    });
  }
  std::vector<int> ScreenMessages(UpdateControlState state) const {
    std::vector<int> ids;
    for (const ScreenReport& r : m_screen) {
      if (r.state == state && r.args.size() == 1 && std::get_if<int>(&r.args[0])) {
        ids.push_back(std::get<int>(r.args[0]));
      }
    }
    return ids;
  }
  // The application package's archive: the packaged version's files and their list.
  void ShipArchive(const Files& files, bool withList = true) {
    Files archive = files;
    if (withList) archive["filelist.txt"] = ListOf(files).ToJson();
    WriteFile(fs::path(engine::Application::streamingAssetsPath()) / "DataPC.7z",
              SevenZipBytes(archive));
  }
  // Waits until the unpack of the controller's package or first-install copy, when one runs, has
  // its result (a worker's real file work: a generous bound).
  static void AwaitUnpack() {
    engine::GameObject* owner = UpdateController::instance()->gameObject();
    const UnpackJob* job = nullptr;
    if (auto* res = owner->GetComponent<UpdateRes>()) job = res->UnpackJobForTesting();
    if (auto* install = owner->GetComponent<InstallData>(); job == nullptr && install != nullptr)
      job = install->UnpackJobForTesting();
    if (job == nullptr) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (job->result() == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::yield();
  }
  static int Code(const ScreenReport& dialog) { return std::get<int>(dialog.args[1]); }
  static int Title(const ScreenReport& dialog) { return std::get<int>(dialog.args[0]); }

  testing_support::TempDir m_data{"update_data"};
  testing_support::TempDir m_app{"update_app"};
  std::int64_t m_freeSpace = 1 << 20;
  int m_copies = 0;
  int m_chainRuns = 0;
  std::deque<int> m_chainCodes;
  std::optional<std::string> m_document;
  std::vector<std::string> m_bi;
  std::vector<std::string> m_opened;
  std::vector<ScreenReport> m_screen;
  std::vector<ListenerReport> m_listener;
};

const Files kOldFiles = {{"lua/main.lua", "print('v1')"}, {"ui/login.bundle", "login v1"}};

// ---- the configuration chain ----

TEST_F(UpdateFlowTest, ConfigurationChainRetriesFiveTimesThenAsksOncePerPress) {
  struct Case {
    int code;
    UpdateControlState state;
    E_TitleType title;
    bool hasQuit;
  };
  for (const Case& c :
       {Case{-22530, UpdateControlState::CC_NotNetwork, E_TitleType::E_NoConnect, false},
        Case{-22505, UpdateControlState::CC_LoadConf, E_TitleType::E_Error, true}}) {
    SCOPED_TRACE(c.code);
    m_screen.clear();
    m_chainRuns = 0;
    m_chainCodes.assign(7, c.code);
    Begin();
    // The first attempt and five automatic retries, then the dialog.
    EXPECT_EQ(m_chainRuns, 6);
    const ScreenReport* dialog = LastDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->state, c.state);
    EXPECT_EQ(Title(*dialog), static_cast<int>(c.title));
    EXPECT_EQ(Code(*dialog), c.code);
    if (c.hasQuit) {
      EXPECT_NE(std::get_if<UpdateAction>(&dialog->args[3]), nullptr);
    } else {
      ASSERT_EQ(dialog->args.size(), 5u);
      EXPECT_EQ(std::get<std::string>(dialog->args[4]), "Reconnect");
    }
    // A press runs the chain once; one more failure opens the dialog again at once.
    const std::size_t before = Dialogs();
    Press(*dialog, 2);
    EXPECT_EQ(m_chainRuns, 7);
    EXPECT_EQ(Dialogs(), before + 1);
    EXPECT_FALSE(Ended());
    UpdateController::Free();
    Step();
  }
}

TEST_F(UpdateFlowTest, ConfigurationSuccessAfterFailuresResetsTheCounter) {
  InstallVersion(kOldFiles);
  m_chainCodes = {-22530, -22530, -22530};
  UpdateController* controller = Begin();
  EXPECT_EQ(m_chainRuns, 4);
  EXPECT_EQ(controller->RetryLoadConfigTimes, 0);
  EXPECT_EQ(Dialogs(), 0u);
  ASSERT_TRUE(StepFramesUntil([&] { return Ended(); }, 100));
  EXPECT_EQ(m_bi.front(), "hotfix_xml");
}

// ---- no document, equal versions, no step ----

TEST_F(UpdateFlowTest, WithoutADocumentTheRunChecksAndEndsOnce) {
  InstallVersion(kOldFiles);
  engine::PlayerPrefs::SetInt("QN.UseMobile", 1);
  Begin();
  ASSERT_TRUE(StepFramesUntil([&] { return Ended(); }, 100));
  StepFrames(5);
  EXPECT_EQ(EndReports(), 1);
  EXPECT_EQ(m_listener.back().code, -22528);
  EXPECT_EQ(m_listener.back().args, 0u);
  EXPECT_EQ(ScreenMessages(UpdateControlState::CC_CheckRes),
            (std::vector<int>{10003, 10005, 10006, -22523}));
  EXPECT_EQ(engine::PlayerPrefs::GetInt("QN.UseMobile"), 0);  // the consent ends with the run
  EXPECT_EQ(engine::PlayerPrefs::GetInt("QN.FirstInstall"), 1);
  EXPECT_EQ(ResVersion(), kOldRes);
  EXPECT_FALSE(ScreenSaysCompleted());
}

TEST_F(UpdateFlowTest, VersionsThatNeedNoPackageFetchNothing) {
  struct Case {
    const char* name;
    int serverVersion;
    std::vector<DocStep> steps;
    bool configError;
  };
  const std::vector<Case> cases = {
      {"equal", kOldRes, {{kOldRes, kOldRes + 1, std::nullopt}}, false},
      {"no step from the installed version",
       kOldRes + 1,
       {{kOldRes + 5, kOldRes + 6, std::nullopt}},
       true},
      {"a step back to the installed version",
       kOldRes + 1,
       {{kOldRes, kOldRes, std::nullopt}},
       true},
      {"a step down", kOldRes + 1, {{kOldRes, kOldRes - 3, std::nullopt}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDevice();
    PackageServer server;
    InstallVersion(kOldFiles);
    m_document = Document(server.Root(), c.serverVersion, c.steps);
    Begin();
    ASSERT_TRUE(StepFramesUntil([&] { return Ended(); }, 400));
    StepFrames(3);
    EXPECT_EQ(EndReports(), 1);
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(ResVersion(), kOldRes);
    EXPECT_EQ(Tree(Bundle()).size(), kOldFiles.size() + 1);
    // A run that could not update never says it completed one.
    EXPECT_FALSE(ScreenSaysCompleted());
    if (c.configError) {
      EXPECT_EQ(ScreenMessages(UpdateControlState::CC_UpdateEnd), (std::vector<int>{-22512}));
    }
    UpdateController::Free();
    Step();
  }
}

// ---- application upgrades ----

TEST_F(UpdateFlowTest, ForcedUpgradeWaitsWithItsUpgradeButton) {
  InstallVersion(kOldFiles);
  m_document = Document("http://127.0.0.1:1/res", kOldRes, {}, "1");
  Begin();
  StepFrames(10);
  const ScreenReport* dialog = LastDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->state, UpdateControlState::CC_ForceUpgrade);
  EXPECT_EQ(Title(*dialog), static_cast<int>(E_TitleType::E_Update));
  EXPECT_EQ(Code(*dialog), -22525);
  EXPECT_EQ(dialog->args.size(), 3u);
  Press(*dialog, 2);
  Press(*dialog, 2);
  EXPECT_EQ(m_opened, (std::vector<std::string>{"market://poker", "market://poker"}));
  StepFrames(10);
  EXPECT_FALSE(Ended());
}

// ---- one package and a chain of two ----

class PackageFlowTest : public UpdateFlowTest {
 protected:
  const Files kNewFiles = {{"lua/main.lua", "print('v2')"},
                           {"lua/extra/new.lua", "return 2"},
                           {"ui/login.bundle", "login v1"}};
  const Files kChanged = {{"lua/main.lua", "print('v2')"}, {"lua/extra/new.lua", "return 2"}};

  Package ServeNew(PackageServer& server, bool withDigest = true) {
    Package p = MakePackage(kOldRes + 1, kChanged, kNewFiles);
    server.Serve(p);
    m_document = Document(
        server.Root(), kOldRes + 1,
        {{kOldRes, kOldRes + 1, withDigest ? std::optional<std::string>(p.sha256) : std::nullopt}});
    return p;
  }
  static Files WithList(Files files, const DataListInfo& list) {
    files["filelist.txt"] = list.ToJson();
    return files;
  }
  static std::string Archive() { return app::ResourcesPath::localPath() + "/temp/DataPC.7z"; }
};

TEST_F(PackageFlowTest, OnePackageIsDownloadedCheckedUnpackedAndSwitchedIn) {
  PackageServer server;
  InstallVersion(kOldFiles);
  const Package p = ServeNew(server);
  Begin();
  ASSERT_TRUE(StepUntil([&] { return Ended(); }));
  StepFrames(3);
  EXPECT_EQ(EndReports(), 1);
  ASSERT_EQ(m_listener.size(), 2u);
  EXPECT_EQ(m_listener[0].state, 5);
  EXPECT_EQ(m_listener[0].code, -22524);
  EXPECT_EQ(m_listener[0].args, 2u);
  EXPECT_EQ(Tree(Bundle()), WithList(kNewFiles, p.list));
  EXPECT_EQ(ResVersion(), kOldRes + 1);
  EXPECT_EQ(server.Count("GET 10000001/filelist.bundle"), 1);
  EXPECT_EQ(server.Count("GET 10000001/readme.xml"), 1);
  EXPECT_EQ(server.Count("HEAD 10000001/DataPC.7z"), 1);
  EXPECT_EQ(server.Count("GET 10000001/DataPC.7z"), 1);
  EXPECT_FALSE(fs::exists(Archive()));
  EXPECT_FALSE(fs::exists(StagedInstall::StagingFolder()));
  EXPECT_EQ(m_bi, (std::vector<std::string>{"hotfix_xml",
                                            R"(hotfix_download {"game_version":"10000001"})",
                                            "hotfix_unzip", "hotfix_check"}));
  // The screen saw the download and the unpack end.
  const auto unzip = std::find_if(m_screen.rbegin(), m_screen.rend(), [](const ScreenReport& r) {
    return r.state == UpdateControlState::CC_UnzipFile;
  });
  ASSERT_NE(unzip, m_screen.rend());
  EXPECT_EQ(std::get<std::string>(unzip->args[0]), "1:1");
}

TEST_F(PackageFlowTest, TwoStepsAreInstalledOneAfterTheOther) {
  PackageServer server;
  InstallVersion(kOldFiles);
  const Package b = MakePackage(kOldRes + 1, kChanged, kNewFiles);
  Files newest = kNewFiles;
  newest["lua/main.lua"] = "print('v3')";
  const Package c = MakePackage(kOldRes + 2, {{"lua/main.lua", "print('v3')"}}, newest);
  server.Serve(b, FileListBundle(b.list.ToJson(), /*scrambled=*/false));
  server.Serve(c);
  m_document = Document(server.Root(), kOldRes + 2,
                        {{kOldRes, kOldRes + 1, b.sha256}, {kOldRes + 1, kOldRes + 2, c.sha256}});
  Begin();
  ASSERT_TRUE(StepUntil([&] { return Ended(); }));
  EXPECT_EQ(EndReports(), 1);
  EXPECT_EQ(Tree(Bundle()), WithList(newest, c.list));
  EXPECT_EQ(ResVersion(), kOldRes + 2);
  EXPECT_EQ(server.Count("GET 10000001/DataPC.7z"), 1);
  EXPECT_EQ(server.Count("GET 10000002/DataPC.7z"), 1);
}

// ---- no frame of an update carries its file work ----

// Bytes the calling thread has read through system calls so far (files and sockets alike).
std::int64_t ThreadReadBytes() {
  std::ifstream io("/proc/thread-self/io");
  std::string key;
  std::int64_t value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

constexpr int kFiles = 300;
constexpr std::size_t kFileBytes = 4096;

// kFiles files of kFileBytes pseudo-random bytes in six folders, the same for one seed.
Files ManyFiles(std::uint32_t seed) {
  Files files;
  for (int i = 0; i < kFiles; ++i) {
    std::string data(kFileBytes, '\0');
    for (char& c : data) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>(seed >> 24);
    }
    files["pack/" + std::to_string(i / 50) + "/file" + std::to_string(i) + ".bin"] = data;
  }
  return files;
}

// An update of many files, stepped frame by frame: the frames only poll. The archive's CRC-32 and
// digest, its check, the check of the staged files, the archive's removal, the journal and the
// renames of the switch all run on workers, so what the main thread reads stays a small part of
// the package, the archive is gone when the frame first sees the unpack's result, and the points
// from the check to the switch are reached off the main thread.
TEST_F(PackageFlowTest, NoFrameOfAnUpdateOfManyFilesDoesTheFileWork) {
  const Files changed = ManyFiles(12345);
  Files whole = kOldFiles;
  whole.insert(changed.begin(), changed.end());
  PackageServer server;
  InstallVersion(kOldFiles);
  const Package p = MakePackage(kOldRes + 1, changed, whole);
  server.Serve(p);
  m_document = Document(server.Root(), kOldRes + 1, {{kOldRes, kOldRes + 1, p.sha256}});

  const std::thread::id mainThread = std::this_thread::get_id();
  std::mutex pointsMutex;
  std::vector<std::string> points;
  std::map<std::string, bool> onMainThread;
  SetKillPointHandlerForTesting([&](std::string_view point) {
    std::lock_guard lock(pointsMutex);
    points.emplace_back(point);
    onMainThread[std::string(point)] = std::this_thread::get_id() == mainThread;
  });
  std::optional<bool> archiveAtUnpackEnd;
  screenTap.Fill([&](const ScreenReport& report) {
    m_screen.push_back(report);
    if (report.state == UpdateControlState::CC_UnzipFile && !archiveAtUnpackEnd &&
        report.args.size() == 1 && std::get_if<std::string>(&report.args[0]) != nullptr &&
        std::get<std::string>(report.args[0]) == "1:1") {
      archiveAtUnpackEnd = fs::exists(Archive());
    }
  });
  const std::int64_t readBefore = ThreadReadBytes();
  ASSERT_GE(readBefore, 0);
  Begin();
  ASSERT_TRUE(StepUntil([&] { return Ended(); }, 60));
  const std::int64_t mainThreadRead = ThreadReadBytes() - readBefore;
  SetKillPointHandlerForTesting({});

  EXPECT_EQ(Tree(Bundle()), WithList(whole, p.list));
  EXPECT_EQ(ResVersion(), kOldRes + 1);
  // Each of the archive's CRC-32, its digest and the staged files' check reads the package once.
  EXPECT_LT(mainThreadRead, static_cast<std::int64_t>(kFiles * kFileBytes / 4));
  ASSERT_TRUE(archiveAtUnpackEnd.has_value());
  EXPECT_FALSE(*archiveAtUnpackEnd);
  // The download's end is handed straight to the unpack's worker, which checks, unpacks and
  // switches; the points keep their order.
  EXPECT_EQ(points, (std::vector<std::string>{"download", "check", "unpack", "filelist", "commit",
                                              "switch", "version", "cleanup"}));
  for (const char* point : {"check", "unpack", "filelist", "commit", "switch"}) {
    SCOPED_TRACE(point);
    ASSERT_TRUE(onMainThread.count(point));
    EXPECT_FALSE(onMainThread[point]);
  }
}

// ---- packages that must not be installed ----

TEST_F(PackageFlowTest, ArchivesThatFailTheirCheckAreDeletedAndNothingChanges) {
  struct Case {
    const char* name;
    std::function<void(Package&, std::optional<std::string>&)> spoil;
    int code;
  };
  const std::vector<Case> cases = {
      {"readme CRC differs", [](Package& p, auto&) { p.readmeCrc ^= 1; }, -22515},
      {"readme size differs", [](Package& p, auto&) { p.readmeSize += 1; }, -22515},
      {"no readme", [](Package& p, auto&) { p.readmeSize = 0; }, -22515},
      {"digest differs", [](Package&, auto& digest) { digest = std::string(64, 'a'); }, -22515},
      {"no digest over http", [](Package&, auto& digest) { digest.reset(); }, -22515},
      {"not an archive",
       [](Package& p, auto& digest) {
         p.archive = "this is not a 7z archive";
         p.readmeSize = static_cast<std::uint32_t>(p.archive.size());
         p.readmeCrc = Crc(p.archive);
         testing_support::TempDir dir("digest");
         WriteFile(dir / "a", p.archive);
         digest = FileSha256((dir / "a").string());
       },
       -22514},
      {"a listed file differs from its CRC", [](Package& p, auto&) { p.list.FileList[0].CRC ^= 1; },
       -22514},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDevice();
    PackageServer server;
    InstallVersion(kOldFiles);
    Package p = MakePackage(kOldRes + 1, kChanged, kNewFiles);
    std::optional<std::string> digest = p.sha256;
    c.spoil(p, digest);
    server.Serve(p);
    if (std::string(c.name) == "no readme") server.Remove("10000001/readme.xml");
    m_document = Document(server.Root(), kOldRes + 1, {{kOldRes, kOldRes + 1, digest}});
    Begin();
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    StepFrames(3);
    EXPECT_EQ(EndReports(), 1);
    EXPECT_EQ(ScreenMessages(UpdateControlState::CC_UpdateEnd), (std::vector<int>{c.code}));
    EXPECT_FALSE(ScreenSaysCompleted());
    EXPECT_EQ(Tree(Bundle()), WithList(kOldFiles, ListOf(kOldFiles)));
    EXPECT_EQ(ResVersion(), kOldRes);
    EXPECT_FALSE(fs::exists(Archive()));
    EXPECT_FALSE(fs::exists(StagedInstall::StagingFolder()));
    EXPECT_FALSE(fs::exists(StagedInstall::JournalPath()));
    EXPECT_EQ(std::count(m_bi.begin(), m_bi.end(), "hotfix_unzip"), 0);
    UpdateController::Free();
    Step();
  }
}

// ---- the package folder's file list ----

TEST_F(PackageFlowTest, FileListFailuresEndTheRunOrAskToRetry) {
  struct Case {
    const char* name;
    std::optional<std::string> bundle;  // none: the server has no file list
    int code;                           // 0: a retry dialog
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, 0},
      {"not a package", std::string("garbage"), -22509},
      {"no FileList asset", std::string(), -22508},
      {"unreadable JSON", FileListBundle("{\"FileList\": 7"), -22508},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDevice();
    PackageServer server;
    InstallVersion(kOldFiles);
    const Package p = ServeNew(server);
    if (!c.bundle) {
      server.Remove("10000001/filelist.bundle");
    } else if (c.bundle->empty()) {
      engine::package::PackageWriter w("filelist.bundle");
      w.AddObject("other", engine::package::ObjectType::TextAsset, {'x'});
      const auto bytes = w.Build();
      server.Put("10000001/filelist.bundle", std::string(bytes.begin(), bytes.end()));
    } else {
      server.Put("10000001/filelist.bundle", *c.bundle);
    }
    Begin();
    if (c.code != 0) {
      ASSERT_TRUE(StepUntil([&] { return Ended(); }));
      EXPECT_EQ(ScreenMessages(UpdateControlState::CC_UpdateEnd), (std::vector<int>{c.code}));
      EXPECT_EQ(ResVersion(), kOldRes);
    } else {
      ASSERT_TRUE(WaitForDialog());
      const ScreenReport dialog = *LastDialog();
      EXPECT_EQ(dialog.state, UpdateControlState::CC_NotNetwork);
      EXPECT_EQ(Title(dialog), static_cast<int>(E_TitleType::E_Error));
      EXPECT_EQ(Code(dialog), -22512);
      EXPECT_FALSE(Ended());
      // The list is back: the retry button fetches it again and the run goes on.
      server.Serve(p);
      Press(dialog, 2);
      ASSERT_TRUE(StepUntil([&] { return Ended(); }));
      EXPECT_EQ(server.Count("GET 10000001/filelist.bundle"), 2);
      EXPECT_EQ(ResVersion(), kOldRes + 1);
    }
    EXPECT_EQ(EndReports(), 1);
    UpdateController::Free();
    Step();
  }
}

// ---- downloads ----

TEST_F(PackageFlowTest, DroppedDownloadResumesFromWhatIsOnDiskAndEndsWithTheRightFile) {
  PackageServer server;
  InstallVersion(kOldFiles);
  const Package p = ServeNew(server);
  const std::size_t drop = p.archive.size() / 2;
  server.DropNextArchiveAfter(drop);
  Begin();
  ASSERT_TRUE(WaitForDialog());
  const ScreenReport dialog = *LastDialog();
  EXPECT_EQ(dialog.state, UpdateControlState::CC_NotNetwork);
  EXPECT_EQ(Code(dialog), -22512);
  ASSERT_TRUE(fs::exists(Archive()));
  const auto partial = fs::file_size(Archive());
  EXPECT_GT(partial, 0u);
  EXPECT_LT(partial, p.archive.size());
  Press(dialog, 2);  // download again
  ASSERT_TRUE(StepUntil([&] { return Ended(); }));
  EXPECT_EQ(EndReports(), 1);
  EXPECT_EQ(ResVersion(), kOldRes + 1);
  EXPECT_EQ(Tree(Bundle()), WithList(kNewFiles, p.list));
  const std::vector<std::string> ranges = server.Ranges();
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.back(), "bytes=" + std::to_string(partial) + "-");
}

TEST_F(PackageFlowTest, PartOfAnotherPackageOnDiskIsNotSplicedToTheNewOne) {
  PackageServer server;
  InstallVersion(kOldFiles);
  const Package p = ServeNew(server);
  // An earlier run left the first bytes of an older build of this step's package.
  const std::string older = SevenZipBytes({{"lua/main.lua", "print('an older v2')"}});
  WriteFile(Archive(), older.substr(0, older.size() / 2));
  WriteFile(Archive() + ".json",
            R"({"url":")" + server.Root() + R"(/10000001/DataPC.7z","zipSize":)" +
                std::to_string(older.size()) + R"(,"crc":)" + std::to_string(Crc(older)) + "}");
  Begin();
  ASSERT_TRUE(StepUntil([&] { return Ended(); }));
  EXPECT_EQ(ResVersion(), kOldRes + 1);
  EXPECT_EQ(Tree(Bundle()), WithList(kNewFiles, p.list));
  for (const std::string& range : server.Ranges()) EXPECT_EQ(range, "bytes=0-");
}

TEST_F(PackageFlowTest, DownloadFailureDialogDependsOnTheNetwork) {
  for (const auto reach : {engine::NetworkReachability::ReachableViaLocalAreaNetwork,
                           engine::NetworkReachability::NotReachable}) {
    SCOPED_TRACE(static_cast<int>(reach));
    FreshDevice();
    PackageServer server;
    InstallVersion(kOldFiles);
    ServeNew(server);
    server.Remove("10000001/DataPC.7z");
    // The file list and readme still come (over loopback); the archive cannot.
    engine::Application::set_internetReachability(reach);
    Begin();
    ASSERT_TRUE(WaitForDialog());
    const ScreenReport dialog = *LastDialog();
    EXPECT_EQ(dialog.state, UpdateControlState::CC_NotNetwork);
    if (reach == engine::NetworkReachability::NotReachable) {
      EXPECT_EQ(Title(dialog), static_cast<int>(E_TitleType::E_NoConnect));
      EXPECT_EQ(Code(dialog), -22530);
      EXPECT_EQ(std::get<std::string>(dialog.args[4]), "Reconnect");
    } else {
      EXPECT_EQ(Title(dialog), static_cast<int>(E_TitleType::E_Error));
      EXPECT_EQ(Code(dialog), -22512);
    }
    EXPECT_FALSE(Ended());
    UpdateController::Free();
    Step();
  }
}

TEST_F(PackageFlowTest, LargeArchiveOverCarrierDataAsksFirst) {
  struct Case {
    std::uint32_t size;
    bool consent;
    bool asks;
  };
  for (const Case& c : {Case{UpdateRes::QuietDownloadSize, false, false},
                        Case{UpdateRes::QuietDownloadSize + 1, false, true},
                        Case{UpdateRes::QuietDownloadSize + 1, true, false}}) {
    SCOPED_TRACE(c.size);
    FreshDevice();
    engine::Application::set_internetReachability(
        engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    PackageServer server;
    InstallVersion(kOldFiles);
    Package p = ServeNew(server);
    p.readmeSize = c.size;
    server.Serve(p);
    if (c.consent) ServiceManager::set_isUseMobile(true);
    UpdateController* controller = Begin();
    ASSERT_TRUE(StepUntil([&] {
      return controller->updateRes() != nullptr && controller->updateRes()->mReadmeFile;
    }));
    StepFrames(2);
    const ScreenReport* dialog = LastDialog();
    EXPECT_EQ(dialog != nullptr, c.asks);
    if (c.asks) {
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(Title(*dialog), static_cast<int>(E_TitleType::E_Notice));
      EXPECT_EQ(Code(*dialog), -22516);
      EXPECT_EQ(server.Count("HEAD 10000001/DataPC.7z"), 0);
      Press(*dialog, 2);  // continue: the consent is kept and the download starts
      EXPECT_TRUE(ServiceManager::isUseMobile());
    }
    // The download runs (the readme's size is not the archive's, so the check ends the run).
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_GE(server.Count("HEAD 10000001/DataPC.7z"), 1);
    EXPECT_EQ(ResVersion(), kOldRes);
    UpdateController::Free();
    Step();
  }
}

// ---- the completeness check ----

TEST_F(UpdateFlowTest, MissingInstalledFileIsAwaitedThenTheRunStillEnds) {
  for (const bool comesBack : {true, false}) {
    SCOPED_TRACE(comesBack);
    FreshDevice();
    InstallVersion(kOldFiles);
    fs::remove(Bundle() / "ui/login.bundle");
    UpdateController* controller = Begin();
    // The check looks again every 0.1 seconds for 5 seconds.
    StepFrames(60);
    EXPECT_FALSE(Ended());
    if (comesBack) WriteFile(Bundle() / "ui/login.bundle", "login v1");
    ASSERT_TRUE(StepFramesUntil([&] { return Ended(); }, 400));
    StepFrames(3);
    EXPECT_EQ(EndReports(), 1);
    EXPECT_EQ(controller->resComplete, comesBack);
    EXPECT_GE(log().Count("----no file!!!!"), 1);
  }
}

TEST_F(UpdateFlowTest, FileListReads) {
  UpdateController* controller = UpdateController::instance();
  EXPECT_TRUE(controller->LocalDataListInfo().FileList.empty());
  controller->LocalDataListInfo().AddDataInfo("kept", 1, 1);
  EXPECT_FALSE(controller->LoadLocalFileList());
  EXPECT_EQ(controller->LocalDataListInfo().FileList.size(), 1u);  // kept as it was
  WriteFile(Bundle() / "filelist.txt", "{broken");
  EXPECT_FALSE(controller->LoadAppFileList("ignored"));
  InstallVersion(kOldFiles);
  EXPECT_TRUE(controller->LoadLocalFileList());
  EXPECT_EQ(controller->LocalDataListInfo().FileList, ListOf(kOldFiles).FileList);
}

// ---- the first-install copy ----

class FirstInstallTest : public UpdateFlowTest {
 protected:
  static bool CopyLeft() { return fs::exists(app::ResourcesPath::localBundlePathZip()); }
};

TEST_F(FirstInstallTest, PackagedArchiveIsInstalledWithThePackagedVersions) {
  ShipArchive(kOldFiles);
  Begin();
  ASSERT_TRUE(StepUntil([&] { return Ended(); }));
  EXPECT_EQ(EndReports(), 1);
  EXPECT_EQ(Tree(Bundle()).size(), kOldFiles.size() + 1);
  EXPECT_EQ(test_support::ReadFile(Bundle() / "lua/main.lua"), "print('v1')");
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ClientVersionKey"), kAppVersion);
  EXPECT_EQ(ResVersion(), kOldRes);
  EXPECT_FALSE(CopyLeft());
  EXPECT_EQ(m_copies, 1);
  EXPECT_EQ(ScreenMessages(UpdateControlState::CC_Install), (std::vector<int>{10004}));
  EXPECT_EQ(ScreenMessages(UpdateControlState::CC_CopyLocalRes), (std::vector<int>{10000}));
  EXPECT_NE(std::find(m_bi.begin(), m_bi.end(), "resource_copy"), m_bi.end());
  // The next start finds the installed list and copies nothing.
  m_listener.clear();
  UpdateController::Free();
  Step();
  Begin();
  ASSERT_TRUE(StepUntil([&] { return Ended(); }));
  EXPECT_EQ(m_copies, 1);
}

// A first install of many files, stepped frame by frame: from the unpack's start on, the frames
// only poll. The check of the staged files, the journal and the renames of the switch run on the
// unpack's worker, and the removal of what is left on another, so what the main thread reads
// stays a small part of the package and the points from the file list to the switch are reached
// off the main thread, in their order.
TEST_F(FirstInstallTest, NoFrameOfAFirstInstallOfManyFilesDoesTheFileWork) {
  Files shipped = kOldFiles;
  shipped.merge(ManyFiles(777));
  ShipArchive(shipped);
  const std::thread::id mainThread = std::this_thread::get_id();
  std::mutex pointsMutex;
  std::vector<std::string> points;
  std::map<std::string, bool> onMainThread;
  std::int64_t readAtUnpack = -1;
  SetKillPointHandlerForTesting([&](std::string_view point) {
    std::lock_guard lock(pointsMutex);
    points.emplace_back(point);
    onMainThread[std::string(point)] = std::this_thread::get_id() == mainThread;
    if (point == "unpack") readAtUnpack = ThreadReadBytes();
  });
  Begin();
  ASSERT_TRUE(StepUntil([&] { return Ended(); }, 60));
  const std::int64_t readAfterUnpack = ThreadReadBytes() - readAtUnpack;
  SetKillPointHandlerForTesting({});

  Files installed = shipped;
  installed["filelist.txt"] = ListOf(shipped).ToJson();
  EXPECT_EQ(Tree(Bundle()), installed);
  EXPECT_EQ(ResVersion(), kOldRes);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ClientVersionKey"), kAppVersion);
  EXPECT_FALSE(CopyLeft());
  EXPECT_FALSE(fs::exists(StagedInstall::StagingFolder()));
  EXPECT_FALSE(fs::exists(StagedInstall::JournalPath()));
  ASSERT_GE(readAtUnpack, 0);
  EXPECT_LT(readAfterUnpack, static_cast<std::int64_t>(kFiles * kFileBytes / 4));
  EXPECT_EQ(points, (std::vector<std::string>{"unpack", "filelist", "commit", "switch", "version",
                                              "cleanup"}));
  for (const char* point : {"filelist", "commit", "switch"}) {
    SCOPED_TRACE(point);
    ASSERT_TRUE(onMainThread.count(point));
    EXPECT_FALSE(onMainThread[point]);
  }
}

// The members the flow does not call: the size check, the start of the copy and the copy of a
// folder tree through the studio plugin.
TEST_F(FirstInstallTest, SpareMembersCheckASizeStartTheCopyAndCopyAFolder) {
  struct SpaceCase {
    std::int64_t figure;
    std::int64_t size;
    bool enough;
  };
  for (const SpaceCase& c :
       {SpaceCase{1000, 1000, true}, SpaceCase{1000, 1001, false}, SpaceCase{0, 0, false},
        SpaceCase{-1, -5, false}, SpaceCase{1, 0, true}}) {
    SCOPED_TRACE(std::to_string(c.figure) + " for " + std::to_string(c.size));
    m_freeSpace = c.figure;
    EXPECT_EQ(InstallData::IsEnoughSpace(c.size), c.enough);
  }
  m_freeSpace = 1 << 20;

  // BeginInstall runs the whole copy and its completion.
  ShipArchive(kOldFiles);
  auto* install = engine::GameObject::Create("install")->AddComponent<InstallData>();
  int completions = 0;
  install->OnInstallComplete = [&] { ++completions; };
  install->BeginInstall(false);
  ASSERT_TRUE(StepUntil([&] { return completions > 0; }));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(test_support::ReadFile(Bundle() / "lua/main.lua"), "print('v1')");
  engine::Object::DestroyImmediate(install->gameObject());

  // DirectoryCopy: every folder (an empty one too) and every file, the sources with slashes; a
  // link is not followed.
  testing_support::TempDir tree("install_tree");
  const fs::path source = tree.path() / "src";
  WriteFile(source / "a.txt", "a");
  WriteFile(source / "sub/deep/b.txt", "b");
  WriteFile(source / "odd\\name.txt", "c");
  fs::create_directories(source / "empty");
  fs::create_symlink(m_data.path(), source / "link");
  std::vector<std::pair<std::string, std::string>> copied;
  UpdatePlatform platform = Platform();
  platform.copyAFile = [&](const std::string& from, const std::string& to) {
    copied.emplace_back(from, to);
  };
  platformServices.Fill(platform);
  const fs::path target = tree.path() / "out";
  InstallData::DirectoryCopy(source.string(), target.string());
  std::sort(copied.begin(), copied.end());
  const std::string src = source.string();
  const std::string out = target.string();
  EXPECT_EQ(copied, (std::vector<std::pair<std::string, std::string>>{
                        {src + "/a.txt", out + "/a.txt"},
                        {src + "/odd/name.txt", out + "/odd\\name.txt"},
                        {src + "/sub/deep/b.txt", out + "/sub/deep/b.txt"}}));
  EXPECT_TRUE(fs::is_directory(target / "sub/deep"));
  EXPECT_TRUE(fs::is_directory(target / "empty"));
  EXPECT_FALSE(fs::exists(target / "link"));
}

TEST_F(FirstInstallTest, FreeSpaceBelowTheThresholdStopsAtTheSpaceDialog) {
  for (const std::int64_t space : {std::int64_t{499}, std::int64_t{500}}) {
    SCOPED_TRACE(space);
    FreshDevice();
    ShipArchive(kOldFiles);
    m_freeSpace = space;
    Begin();
    StepUntil([&] { return Ended() || LastDialog() != nullptr; });
    StepFrames(10);
    if (space < InstallData::kMinFreeSpace) {
      const ScreenReport* dialog = LastDialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->operation, "ShowSingleDialog");
      EXPECT_EQ(Code(*dialog), -22517);
      EXPECT_EQ(dialog->args.size(), 3u);  // quit is the only way on
      EXPECT_FALSE(Ended());
      EXPECT_FALSE(engine::PlayerPrefs::HasKey("ResVersionKey"));
    } else {
      EXPECT_TRUE(Ended());
      EXPECT_EQ(ResVersion(), kOldRes);
    }
  }
}

TEST_F(FirstInstallTest, PackageWithoutAnArchiveCountsAsInstalled) {
  Begin();
  ASSERT_TRUE(StepUntil([&] { return Ended(); }));
  EXPECT_EQ(EndReports(), 1);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("ClientVersionKey"), kAppVersion);
  EXPECT_EQ(ResVersion(), kOldRes);
}

TEST_F(FirstInstallTest, FailedUnpackRecordsNothingAndOffersToTryAgain) {
  struct Case {
    const char* name;
    std::function<void()> package;
  };
  const std::vector<Case> cases = {
      {"an entry leaves the folder",
       [] {
         WriteFile(fs::path(engine::Application::streamingAssetsPath()) / "DataPC.7z",
                   SevenZipBytes({{"../escape.lua", "x"}, {"filelist.txt", "{}"}}));
       }},
      {"no file list in the archive", [this] { ShipArchive(kOldFiles, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDevice();
    c.package();
    Begin();
    ASSERT_TRUE(WaitForDialog());
    const ScreenReport dialog = *LastDialog();
    EXPECT_EQ(dialog.operation, "ShowDoubleDialog");
    EXPECT_EQ(Title(dialog), static_cast<int>(E_TitleType::E_Error));
    EXPECT_EQ(Code(dialog), -22522);
    EXPECT_FALSE(Ended());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("ResVersionKey"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("ClientVersionKey"));
    EXPECT_FALSE(CopyLeft());
    EXPECT_FALSE(fs::exists(StagedInstall::StagingFolder()));
    EXPECT_FALSE(fs::exists(m_data.path() / "escape.lua"));
    // A good package and the retry button: installed, and the flow goes on to its end.
    ShipArchive(kOldFiles);
    Press(dialog, 2);
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_EQ(ResVersion(), kOldRes);
    EXPECT_EQ(test_support::ReadFile(Bundle() / "lua/main.lua"), "print('v1')");
  }
}

// ---- a process killed at any point of an update ----

// The update is abandoned at each point (a copy of the disk as the process left it there), and a
// new run starts from that copy: before it does anything the disk holds the old version or the
// new one whole with its version recorded, and the run ends on the new version.
TEST_F(PackageFlowTest, KilledAtAnyPointStartsNextTimeOnAWholeVersion) {
  const std::vector<std::string> points = {"download", "check",  "unpack",  "filelist",
                                           "commit",   "switch", "version", "cleanup"};
  for (const std::string& point : points) {
    SCOPED_TRACE(point);
    FreshDevice();
    testing_support::TempDir snapshot("update_killed");
    bool taken = false;
    auto take = [&] {
      test_support::CopyTree(m_data.path(), snapshot.path());
      taken = true;
    };
    PackageServer server;
    InstallVersion(kOldFiles);
    const Package p = ServeNew(server);
    const Files oldTree = WithList(kOldFiles, ListOf(kOldFiles));
    const Files newTree = WithList(kNewFiles, p.list);
    if (point == "download") {
      // The transfer breaks half-way: the part on disk is what a kill then leaves.
      server.DropNextArchiveAfter(p.archive.size() / 2);
      Begin();
      ASSERT_TRUE(WaitForDialog());
      take();
    } else {
      SetKillPointHandlerForTesting([&](std::string_view reached) {
        if (reached == point && !taken) take();
      });
      Begin();
      ASSERT_TRUE(StepUntil([&] { return Ended(); }));
      SetKillPointHandlerForTesting({});
    }
    ASSERT_TRUE(taken);

    // The next start, from what the killed process left.
    UpdateController::Free();
    Step();
    engine::PlayerPrefs::Close();
    test_support::UseDevice(snapshot.path(), m_app.path());
    ServiceManager::ResetForTesting();
    m_listener.clear();
    ASSERT_TRUE(StagedInstall::Recover().ok());
    const Files recovered = Tree(Bundle());
    if (recovered == oldTree) {
      EXPECT_EQ(ResVersion(), kOldRes);
    } else {
      EXPECT_EQ(recovered, newTree);
      EXPECT_EQ(ResVersion(), kOldRes + 1);
    }
    Begin();
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_EQ(EndReports(), 1);
    EXPECT_EQ(Tree(Bundle()), newTree);
    EXPECT_EQ(ResVersion(), kOldRes + 1);
    EXPECT_FALSE(fs::exists(StagedInstall::StagingFolder()));
    EXPECT_FALSE(fs::exists(StagedInstall::JournalPath()));
    engine::PlayerPrefs::Close();
    test_support::UseDevice(m_data.path(), m_app.path());
  }
}

// Every point of a run is reached once, in order, however quick its step: here every unpack has
// ended before the flow first looks at it (the screen report after the worker's start waits for
// its result), and the transfer of a small archive on loopback often ends before a poll sees it
// under way.
TEST_F(PackageFlowTest, EveryKillPointIsReachedWhateverTheStepsPace) {
  struct Case {
    const char* what;
    std::function<void(PackageServer&)> prepare;
    std::vector<std::string> points;
  };
  const Case cases[] = {
      {"package update",
       [&](PackageServer& server) {
         InstallVersion(kOldFiles);
         ServeNew(server);
       },
       {"download", "check", "unpack", "filelist", "commit", "switch", "version", "cleanup"}},
      {"first-install copy",
       [&](PackageServer&) { ShipArchive(kOldFiles); },
       {"unpack", "filelist", "commit", "switch", "version", "cleanup"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreshDevice();
    m_document.reset();
    PackageServer server;
    c.prepare(server);
    // Reached on the main thread and on the workers.
    std::mutex reachedMutex;
    std::vector<std::string> reached;
    SetKillPointHandlerForTesting([&](std::string_view point) {
      std::lock_guard lock(reachedMutex);
      reached.emplace_back(point);
    });
    screenTap.Fill([this](const ScreenReport& report) {
      m_screen.push_back(report);
      AwaitUnpack();
    });
    Begin();
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    SetKillPointHandlerForTesting({});
    std::lock_guard lock(reachedMutex);
    EXPECT_EQ(reached, c.points);
  }
}

// ---- the per-file update ----

class PerFileUpdateTest : public PackageFlowTest {
 protected:
  inline static const std::string kFolder = "10000001/DataPC/";

  // The installed version (with one file the new list no longer names) and the new version's
  // files served one by one; the controller holds both lists.
  UpdateController* Prepare(PackageServer& server, const DataListInfo& serverList,
                            const Files& served) {
    Files installed = kOldFiles;
    installed["old/gone.lua"] = "gone";
    InstallVersion(installed);
    for (const auto& [path, data] : served) server.Put(kFolder + path, data);
    ServiceManager::GetInstance().m_UpdateControl =
        UpdateControl::Load(Document(server.Root(), kOldRes + 1, {}));
    UpdateController* controller = UpdateController::instance();
    controller->AddCtrlDelegate([this](int state, int code, const UpdateArgs& info) {
      m_listener.push_back({state, code, info.size()});
    });
    EXPECT_TRUE(controller->LoadLocalFileList());
    controller->set_ServerDataListInfo(serverList);
    return controller;
  }
  // The code the run ended with on the screen (10008 for a completed update).
  std::optional<int> EndCode() const {
    for (const ScreenReport& r : m_screen) {
      if (r.state == UpdateControlState::CC_UpdateEnd && !r.args.empty()) {
        return std::get<int>(r.args[0]);
      }
    }
    return std::nullopt;
  }
  int FileRequests(PackageServer& server) const {
    int total = 0;
    for (const auto& [path, data] : kNewFiles) total += server.Count("GET " + kFolder + path);
    return total;
  }
};

TEST_F(PerFileUpdateTest, ChangedFilesAreFetchedCheckedAndRecordedWithOneSecondPass) {
  struct Case {
    const char* name;
    std::map<std::string, int> failures;  // path -> answers of 500 before the file
    Files served;                         // what the server sends instead of the new file
    int endCode;
    int requests;
    Files placed;  // files of the new version that reach the bundle folder
  };
  const Files kFetched = kChanged;
  const std::vector<Case> cases = {
      {"all fetched", {}, {}, CCommonMsgCode::MSG_ResUpdateSuccess, 2, kFetched},
      {"one fails once",
       {{"lua/main.lua", 1}},
       {},
       CCommonMsgCode::MSG_ResUpdateSuccess,
       3,
       kFetched},
      {"one fails twice",
       {{"lua/main.lua", 2}},
       {},
       CCommonErrCode::ERR_VERSION_DOWNLOAD_FILE_FILED,
       3,
       {{"lua/extra/new.lua", "return 2"}}},
      {"content that is not the listed file",
       {},
       {{"lua/extra/new.lua", "return 666"}},
       CCommonErrCode::ERR_VERSION_DOWNLOAD_FILE_FILED,
       3,
       {{"lua/main.lua", "print('v2')"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreshDevice();
    PackageServer server;
    Files served = kNewFiles;
    for (const auto& [path, data] : c.served) served[path] = data;
    DataListInfo serverList = ListOf(kNewFiles);
    // A hostile entry: neither fetched nor written outside the bundle folder.
    serverList.AddDataInfo("../escape.lua", 1, 1);
    served["../escape.lua"] = "escaped";
    UpdateController* controller = Prepare(server, serverList, served);
    for (const auto& [path, times] : c.failures) server.FailNext(kFolder + path, times);
    controller->UpdateResBeginUpdate();
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_EQ(EndCode(), c.endCode);
    EXPECT_EQ(EndReports(), 1);
    EXPECT_EQ(FileRequests(server), c.requests);
    EXPECT_EQ(server.Count("GET 10000001/escape.lua"), 0);
    EXPECT_FALSE(fs::exists(Bundle().parent_path() / "escape.lua"));
    EXPECT_EQ(ResVersion(), c.endCode == CCommonMsgCode::MSG_ResUpdateSuccess
                                ? ServiceManager::GetInstance().ResVersionInt32()
                                : kOldRes);

    // On disk: the placed files new, the others as they were; the entry the new list no longer
    // names is kept (the per-file update removes nothing).
    Files expected = kOldFiles;
    expected["old/gone.lua"] = "gone";
    for (const auto& [path, data] : c.placed) expected[path] = data;
    Files tree = Tree(Bundle());
    const std::string savedList = tree["filelist.txt"];
    tree.erase("filelist.txt");
    EXPECT_EQ(tree, expected);
    EXPECT_EQ(controller->updateRes()->m_RemoveData.size(), 1u);
    for (int slot = 0; slot < UpdateRes::mMaxDownLoadingCount; ++slot) {
      EXPECT_FALSE(fs::exists(controller->updateRes()->TempFilePath(slot)));
    }

    // The saved installed list records exactly the placed files with their new CRC-32.
    engine::Result<DataListInfo> saved = DataListInfo::FromJson(savedList);
    ASSERT_TRUE(saved.ok());
    for (const auto& [path, data] : expected) {
      const DataInfo* entry = saved.value().GetDataInfo(path);
      ASSERT_NE(entry, nullptr) << path;
      const bool isNew = c.placed.contains(path);
      EXPECT_EQ(entry->CRC,
                isNew ? Crc(data)
                      : Crc(kOldFiles.contains(path) ? kOldFiles.at(path) : std::string("gone")))
          << path;
    }
    EXPECT_EQ(saved.value().GetDataInfo("../escape.lua"), nullptr);
    UpdateController::Free();
    Step();
  }
}

TEST_F(PerFileUpdateTest, LargeTotalOverCarrierDataAsksFirst) {
  for (const std::uint32_t total :
       {UpdateRes::QuietDownloadSize, UpdateRes::QuietDownloadSize + 1}) {
    SCOPED_TRACE(total);
    FreshDevice();
    engine::Application::set_internetReachability(
        engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    PackageServer server;
    // The listed sizes add up to `total`; the files themselves are small.
    DataListInfo serverList = ListOf(kNewFiles);
    serverList.GetDataInfo("lua/main.lua")->Size = total - 8;
    serverList.GetDataInfo("lua/extra/new.lua")->Size = 8;
    UpdateController* controller = Prepare(server, serverList, kNewFiles);
    controller->UpdateResBeginUpdate();
    const bool asks = total > UpdateRes::QuietDownloadSize;
    if (asks) {
      StepFrames(3);
      const ScreenReport* dialog = LastDialog();
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->state, UpdateControlState::CC_ResSizeMore);
      EXPECT_EQ(Title(*dialog), static_cast<int>(E_TitleType::E_Warning));
      EXPECT_EQ(Code(*dialog), CCommonErrCode::ERR_VERSION_DATESIZE);
      EXPECT_NE(std::get_if<UpdateAction>(&dialog->args[3]), nullptr);
      EXPECT_EQ(FileRequests(server), 0);
      Press(*dialog, 2);
    } else {
      EXPECT_EQ(LastDialog(), nullptr);
    }
    ASSERT_TRUE(StepUntil([&] { return Ended(); }));
    EXPECT_EQ(EndCode(), CCommonMsgCode::MSG_ResUpdateSuccess);
    EXPECT_EQ(FileRequests(server), 2);
    EXPECT_EQ(Dialogs(), asks ? 1u : 0u);
    UpdateController::Free();
    Step();
  }
}

TEST_F(PerFileUpdateTest, WithoutAPackageListNothingIsRecorded) {
  PackageServer server;
  UpdateController* controller = Prepare(server, ListOf(kNewFiles), kNewFiles);
  controller->set_ServerDataListInfo(std::nullopt);
  controller->UpdateResBeginUpdate();
  ASSERT_TRUE(Ended());
  EXPECT_EQ(EndCode(), CCommonErrCode::ERR_VERSION_LOAD_SRVFILELIST);
  EXPECT_EQ(FileRequests(server), 0);
  EXPECT_EQ(ResVersion(), kOldRes);
}

TEST_F(PerFileUpdateTest, InstalledListIsSavedAfterFiftyFiles) {
  PackageServer server;
  Files many;
  for (int i = 0; i < 60; ++i) many["many/f" + std::to_string(i) + ".lua"] = std::to_string(i);
  UpdateController* controller = Prepare(server, ListOf(many), many);
  controller->UpdateResBeginUpdate();
  const auto newEntries = [&] {
    engine::Result<DataListInfo> saved =
        DataListInfo::LoadFromFile((Bundle() / "filelist.txt").string());
    int n = 0;
    if (saved.ok()) {
      for (const DataInfo& e : saved.value().FileList) n += e.DataPath.starts_with("many/");
    }
    return n;
  };
  ASSERT_TRUE(StepUntil([&] { return controller->updateRes()->m_CurDownloadCount >= 50; }));
  if (!Ended()) {
    // Saved while the rest still downloads: a killed run keeps what it placed.
    const int saved = newEntries();
    EXPECT_GE(saved, 50);
    EXPECT_LE(saved, controller->updateRes()->m_CurDownloadCount);
  }
  ASSERT_TRUE(StepUntil([&] { return Ended(); }));
  EXPECT_EQ(EndCode(), CCommonMsgCode::MSG_ResUpdateSuccess);
  EXPECT_EQ(newEntries(), 60);
  EXPECT_EQ(Tree(Bundle()).size(), 60u + 4u);  // with the old files and the list
}

}  // namespace
}  // namespace update
