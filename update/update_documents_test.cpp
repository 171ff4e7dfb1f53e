#include "update/update_documents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/resources_setting.h"
#include "engine/application.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"
#include "update/package_digest.h"

namespace update {
namespace {

using engine::LogType;
using Code = UpdateDocCode;

class UpdateDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override { app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::Android); }
  void TearDown() override { app::ResourcesSetting::Reset(); }
  testing_support::LogCapture m_log;
};

// ---- the number rule ----

TEST(ReadNumberTest, ReadsDecimalTextsAndGivesZeroForAnythingElse) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"42", 42},
      {"  17 ", 17},
      {"\t-5\n", -5},
      {"+8", 8},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"99999999999999999999", 0},
      {"12a", 0},
      {"a12", 0},
      {"1.5", 0},
      {"0x10", 0},
      {"-", 0},
      {"+", 0},
      {" ", 0},
      {"1 2", 0},
      {"--1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadNumber(std::string_view(c.text)), c.value) << "\"" << c.text << "\"";
  }
  EXPECT_EQ(ReadNumber(std::optional<std::string>()), 0);
}

// ---- ResVersion ----

TEST_F(UpdateDocumentsTest, VersionFileReadsItsFieldsAndDefaults) {
  struct Case {
    const char* name;
    const char* text;
    int major, minor, resource;
    const char* release;
  };
  const Case cases[] = {
      {"whole",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ResVersion><Major>2</Major><Minor>3</Minor>"
       "<Resource>45</Resource><Release>beta</Release></ResVersion>",
       2, 3, 45, "beta"},
      {"only minor and resource keeps major 1",
       "<ResVersion><Minor>7</Minor><Resource>9</Resource></ResVersion>", 1, 7, 9, ""},
      {"empty root", "<ResVersion/>", 1, 0, 0, ""},
      {"unknown elements and attributes ignored",
       "<ResVersion build=\"x\"><Extra>1</Extra><Major> 4 </Major></ResVersion>", 4, 0, 0, ""},
      {"byte-order mark dropped", "\xEF\xBB\xBF<ResVersion><Major>5</Major></ResVersion>", 5, 0, 0,
       ""},
  };
  for (const Case& c : cases) {
    auto read = XmlConfigManager::GetXmlByStringText<ResVersion>(c.text);
    ASSERT_TRUE(read) << c.name << ": " << read.message();
    EXPECT_EQ(read->Major, c.major) << c.name;
    EXPECT_EQ(read->Minor, c.minor) << c.name;
    EXPECT_EQ(read->Resource, c.resource) << c.name;
    EXPECT_EQ(read->Release, c.release) << c.name;
  }
}

TEST_F(UpdateDocumentsTest, DocumentsThatDoNotReadFailWithTheirCode) {
  struct Case {
    const char* name;
    std::string text;
    Code code;
  };
  const Case cases[] = {
      {"empty", "", Code::kEmpty},
      {"not XML", "version 1.2", Code::kMalformed},
      {"broken off", "<ResVersion><Major>1</Major>", Code::kMalformed},
      {"two roots", "<ResVersion/><ResVersion/>", Code::kMalformed},
      {"another document", "<update_control version=\"1\"/>", Code::kWrongRoot},
      {"root differs in case", "<resversion/>", Code::kWrongRoot},
      {"major not a number", "<ResVersion><Major>one</Major></ResVersion>", Code::kBadValue},
      {"major empty", "<ResVersion><Major/></ResVersion>", Code::kBadValue},
      {"minor overflows", "<ResVersion><Minor>2147483648</Minor></ResVersion>", Code::kBadValue},
      {"too large",
       "<ResVersion>" + std::string(XmlConfigManager::kMaxDocumentBytes, ' ') + "</ResVersion>",
       Code::kTooLarge},
  };
  for (const Case& c : cases) {
    auto read = XmlConfigManager::GetXmlByStringText<ResVersion>(c.text);
    ASSERT_FALSE(read) << c.name;
    EXPECT_EQ(engine::CodeOf<Code>(read.status()), c.code) << c.name << ": " << read.message();
  }
}

TEST_F(UpdateDocumentsTest, VersionNumbersAndTexts) {
  ResVersion v;
  v.Major = 1;
  v.Minor = 2;
  v.Resource = 3;
  EXPECT_EQ(v.ResVersionInt(), 10020003);
  EXPECT_EQ(v.ResVersionTxt(), "1.2.3");
  EXPECT_EQ(v.AppVersionInt(), 1002);
  EXPECT_EQ(v.AppVersionTxt(), "1.2");
  // A version too large for an int wraps as 32-bit arithmetic does (no undefined behaviour).
  v.Major = 300;
  EXPECT_EQ(v.ResVersionInt(), static_cast<int>(static_cast<std::uint32_t>(3000020003LL)));
}

TEST_F(UpdateDocumentsTest, RecordsWriteAndReadBack) {
  ResVersion v;
  v.Major = 3;
  v.Minor = 14;
  v.Resource = 15;
  v.Release = "a<b&c";
  const std::string text = XmlConfigManager::WriteToXmlString(v);
  EXPECT_EQ(text.find("xmlns"), std::string::npos);
  auto back = XmlConfigManager::GetXmlByStringText<ResVersion>(text);
  ASSERT_TRUE(back) << back.message();
  EXPECT_EQ(back->ResVersionTxt(), "3.14.15");
  EXPECT_EQ(back->Release, "a<b&c");

  testing_support::TempDir dir("update_docs");
  const std::string path = (dir / "readme.xml").string();
  ASSERT_TRUE(XmlConfigManager::SaveToXmlFile(ReadMeFile{1234, 0xDEADBEEF}, path));
  auto readme = XmlConfigManager::GetXmlFromFile<ReadMeFile>(path);
  ASSERT_TRUE(readme) << readme.message();
  EXPECT_EQ(readme->zipSize, 1234u);
  EXPECT_EQ(readme->crc, 0xDEADBEEFu);

  EXPECT_FALSE(XmlConfigManager::SaveToXmlFile(v, (dir / "missing" / "x.xml").string()));
}

TEST_F(UpdateDocumentsTest, FileReadFailuresNameThePlace) {
  testing_support::TempDir dir("update_docs");
  const std::string path = (dir / "res_version.xml").string();
  std::ofstream(path) << "<ResVersion>\n  <Major>1</Major>\n  <Minor>2</Mnor>\n</ResVersion>";
  auto read = XmlConfigManager::GetXmlFromFile<ResVersion>(path);
  ASSERT_FALSE(read);
  EXPECT_EQ(engine::CodeOf<Code>(read.status()), Code::kMalformed);
  EXPECT_EQ(read.message().rfind("Xml Parse Error At '" + path + ":3,", 0), 0u) << read.message();

  auto missing = XmlConfigManager::GetXmlFromFile<ResVersion>((dir / "none.xml").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(engine::CodeOf<Code>(missing.status()), Code::kFileError);

  const std::string big = (dir / "big.xml").string();
  std::ofstream(big) << "<ResVersion>" << std::string(XmlConfigManager::kMaxDocumentBytes, ' ')
                     << "</ResVersion>";
  auto large = XmlConfigManager::GetXmlFromFile<ResVersion>(big);
  ASSERT_FALSE(large);
  EXPECT_EQ(engine::CodeOf<Code>(large.status()), Code::kTooLarge);
}

TEST(XmlConfigManagerTest, ByteOrderMarkIsDroppedOnlyBeforeContent) {
  const std::vector<std::uint8_t> markOnly = {0xEF, 0xBB, 0xBF};
  EXPECT_EQ(XmlConfigManager::GetUTF8String(markOnly), "\xEF\xBB\xBF");
  const std::vector<std::uint8_t> marked = {0xEF, 0xBB, 0xBF, 'a', 'b'};
  EXPECT_EQ(XmlConfigManager::GetUTF8String(marked), "ab");
  const std::vector<std::uint8_t> plain = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(XmlConfigManager::GetUTF8String(plain), "abcd");
  const std::vector<std::uint8_t> bytes = {'<', 'R', 'e', 'a', 'd', 'M', 'e',
                                           'F', 'i', 'l', 'e', '/', '>'};
  EXPECT_TRUE(XmlConfigManager::GetXmlByArrayByte<ReadMeFile>(bytes));
}

TEST_F(UpdateDocumentsTest, ReadmeSizesAreUnsigned) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t size, crc;
  };
  const Case cases[] = {
      {"<ReadMeFile><zipSize>100</zipSize><crc>4294967295</crc></ReadMeFile>", true, 100,
       4294967295u},
      {"<ReadMeFile/>", true, 0, 0},
      {"<ReadMeFile><zipSize>-1</zipSize></ReadMeFile>", false, 0, 0},
      {"<ReadMeFile><crc>4294967296</crc></ReadMeFile>", false, 0, 0},
      {"<ReadMeFile><crc>0xFF</crc></ReadMeFile>", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto read = XmlConfigManager::GetXmlByStringText<ReadMeFile>(c.text);
    ASSERT_EQ(read.ok(), c.ok) << c.text << ": " << read.message();
    if (!c.ok) continue;
    EXPECT_EQ(read->zipSize, c.size) << c.text;
    EXPECT_EQ(read->crc, c.crc) << c.text;
  }
}

// ---- UpdateControl ----

constexpr const char* kControl = R"(<?xml version="1.0" encoding="utf-8"?>
<update_control version="3">
  <version_control>
    <available client_top="1005" check_version="x">
      <version_info client_version="1002" is_force="0" data_version="10020007" data_addr="http://cdn.test/res"/>
      <version_info client_version="1003" is_force="1" data_version="10030000" data_addr="http://cdn.test/r3/"/>
      <version_info client_version="1004" is_force="" data_version="bad"/>
      <version_info client_version="1005" is_force="yes" data_addr=""/>
      <version_info client_version="1002" is_force="1" data_version="1" data_addr="http://second"/>
    </available>
    <resource_version>
      <res_info from_version="10020003" to_version="10020005"/>
      <res_info from_version="10020005" to_version="10020007"/>
      <res_info from_version="10020003" to_version="10020009"/>
      <res_info from_version="10030000" to_version="10030000"/>
      <res_info from_version="10030001" to_version="10020000"/>
    </resource_version>
    <cdn_version>
      <res_info from_version="10020007" to_version="77"/>
      <res_info from_version="10030000" to_version="10030000"/>
    </cdn_version>
  </version_control>
  <client_download>
    <platform key="ios" addr="https://store.test/ios"/>
    <platform key="default" addr="https://store.test/{0}/app"/>
  </client_download>
</update_control>)";

TEST_F(UpdateDocumentsTest, UpdateControlLookups) {
  auto control = UpdateControl::Load(kControl);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->m_FileVersion, 3);
  const auto& available = *control->m_VersionControl->m_Available;
  EXPECT_EQ(available.ClientTopVersion(), 1005);
  EXPECT_EQ(available.CheckVersion(), 0);

  using E = UpdateControl::EControlCode;
  struct AppCase {
    int client;
    E control;
    int dataVersion;
    const char* root;
  };
  const AppCase apps[] = {
      {1002, E::CC_None, 10020007, "http://cdn.test/res"},  // the first entry wins
      {1003, E::CC_AppForceUpgrade, 10030000, "http://cdn.test/r3/"},
      {1004, E::CC_AppForceUpgrade, 0, ""},   // empty is_force forces; "bad" reads 0
      {1005, E::CC_AppForceUpgrade, 0, ""},   // any text but "0" forces
      {9999, E::CC_AppForceUpgrade, -1, ""},  // not listed: forced
  };
  for (const AppCase& c : apps) {
    EXPECT_EQ(control->GetAppControl(c.client), c.control) << c.client;
    EXPECT_EQ(control->GetDataVersionBygwId(c.client, 0), c.dataVersion) << c.client;
    EXPECT_EQ(control->GetResRootPath(c.client), c.root) << c.client;
  }

  struct StepCase {
    int from;
    int to;
  };
  const StepCase steps[] = {
      {10020003, 10020005},                  // the first of two steps from one version wins
      {10020005, 10020007}, {10020007, -1},  // no step
      {10030000, -1},                        // a step in place would never end
      {10030001, -1},                        // a step back likewise
  };
  for (const StepCase& c : steps) {
    EXPECT_EQ(control->GetResUpgradeVersion(c.from), c.to) << c.from;
  }
  EXPECT_EQ(m_log.Count(LogType::Warning, "does not lead to a newer version"), 2);
  EXPECT_EQ(control->GetCdnResVersion(10020007), 77);
  // The CDN versions are folder names, not steps: one equal to the installed version is kept.
  EXPECT_EQ(control->GetCdnResVersion(10030000), 10030000);
  EXPECT_EQ(control->GetCdnResVersion(1), -1);
}

TEST_F(UpdateDocumentsTest, UpdateControlAddresses) {
  auto control = UpdateControl::Load(kControl);
  ASSERT_TRUE(control);
  struct Case {
    const char* name;
    std::string got;
    const char* want;
  };
  const Case cases[] = {
      {"package folder", control->GetZipDataPath(1002, 10020003), "http://cdn.test/res/10020005"},
      {"package file", control->GetZipDataAddr(1002, 10020003),
       "http://cdn.test/res/10020005/DataAndroid.7z"},
      {"readme", control->GetReadmeFileAddr(1002, 10020005),
       "http://cdn.test/res/10020007/readme.xml"},
      {"root ending in a slash gets no second one", control->GetZipDataPath(1003, 10020003),
       "http://cdn.test/r3/10020005"},
      {"missing step ends in a slash and -1", control->GetZipDataPath(1002, 42),
       "http://cdn.test/res/-1"},
      {"empty root begins with the version", control->GetZipDataPath(1004, 10020003), "10020005"},
      {"cdn folder", control->GetCdnDataPath(1002, 10020007), "http://cdn.test/res/77"},
      {"data folder", control->GetDataAddr(1002, 9), "http://cdn.test/res/10020007/DataAndroid"},
      {"data folder of an unknown version", control->GetDataAddr(42, 9), "-1/DataAndroid"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST_F(UpdateDocumentsTest, UpdateControlWithoutElementsAnswersNoneOrMinusOne) {
  using E = UpdateControl::EControlCode;
  struct Case {
    const char* name;
    const char* text;
    E control;
    int data;
    int step;
  };
  const Case cases[] = {
      {"bare", "<update_control/>", E::CC_None, -1, -1},
      {"no available", "<update_control><version_control/></update_control>", E::CC_None, -1, -1},
      {"available without entries",
       "<update_control><version_control><available/><resource_version/></version_control>"
       "</update_control>",
       E::CC_AppForceUpgrade, -1, -1},
  };
  for (const Case& c : cases) {
    auto control = UpdateControl::Load(c.text);
    ASSERT_TRUE(control) << c.name;
    EXPECT_EQ(control->GetAppControl(1000), c.control) << c.name;
    EXPECT_EQ(control->GetDataVersionBygwId(1000, 0), c.data) << c.name;
    EXPECT_EQ(control->GetResUpgradeVersion(10000000), c.step) << c.name;
    EXPECT_EQ(control->GetCdnResVersion(10000000), -1) << c.name;
    EXPECT_EQ(control->GetResRootPath(1000), "") << c.name;
    EXPECT_EQ(control->GetAppAddr(), "") << c.name;
    EXPECT_EQ(control->GetPlatformInfo(), nullptr) << c.name;
  }
  EXPECT_EQ(
      m_log.Count(LogType::Log, "m_VersionControl == null || m_VersionControl.m_Available == null"),
      2);
}

TEST_F(UpdateDocumentsTest, UpdateControlLoadFailuresLogAndGiveNone) {
  const char* texts[] = {
      "<update_control version=\"1.5\"/>",  // the file version must be an integer
      "<update_control version=\"\"/>",
      "<update_control><version_control>",  // broken off
      "<server_list/>",                     // another document
  };
  for (const char* text : texts) {
    EXPECT_FALSE(UpdateControl::Load(text)) << text;
  }
  EXPECT_EQ(m_log.Count(LogType::Warning, "Load update_control failed ! "), 4);
  m_log.Clear();
  EXPECT_FALSE(UpdateControl::Load(""));  // nothing to read: nothing logged
  EXPECT_EQ(m_log.Lines().size(), 0u);
  auto noVersion = UpdateControl::Load("<update_control/>");
  ASSERT_TRUE(noVersion);
  EXPECT_EQ(noVersion->m_FileVersion, 0);
}

TEST_F(UpdateDocumentsTest, PlatformEntries) {
  auto control = UpdateControl::Load(kControl);
  ASSERT_TRUE(control);
  // The first entry whatever its key, cached until Reset.
  EXPECT_EQ(control->GetAppAddr(), "https://store.test/ios");
  control->m_ClientDownload->m_PlatformList.front().m_DownloadAddr = "https://changed";
  EXPECT_EQ(control->GetAppAddr(), "https://changed");
  control->Reset();
  EXPECT_EQ(control->GetAppAddr(), "https://changed");

  UpdateControl::ClientDownload& download = *control->m_ClientDownload;
  UpdateControl::Platform* ios = download.GetPlatform("ios");
  ASSERT_NE(ios, nullptr);
  EXPECT_EQ(*ios->m_DownloadAddr, "https://changed");
  UpdateControl::Platform* android = download.GetPlatform("android");
  ASSERT_NE(android, nullptr);
  EXPECT_EQ(*android->m_DownloadAddr, "https://store.test/android/app");
  // The default entry was rewritten: a later key no longer has "{0}" to fill.
  EXPECT_EQ(*download.GetPlatform("web")->m_DownloadAddr, "https://store.test/android/app");

  UpdateControl::ClientDownload none;
  none.m_PlatformList.push_back({std::string("ios"), std::string("x")});
  EXPECT_EQ(none.GetPlatform("android"), nullptr);
}

TEST_F(UpdateDocumentsTest, UpdateControlWritesAndReadsBack) {
  auto control = UpdateControl::Load(kControl);
  ASSERT_TRUE(control);
  auto back = UpdateControl::Load(XmlConfigManager::WriteToXmlString(*control));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->m_FileVersion, 3);
  EXPECT_EQ(back->GetZipDataAddr(1002, 10020003), control->GetZipDataAddr(1002, 10020003));
  EXPECT_EQ(back->GetCdnResVersion(10020007), 77);
  EXPECT_EQ(back->m_VersionControl->m_Available->m_VersionInfoList.size(), 5u);
  EXPECT_EQ(back->m_VersionControl->m_Available->m_VersionInfoList[3].m_DataVersion, std::nullopt);
  EXPECT_EQ(back->GetAppAddr(), "https://store.test/ios");
}

TEST_F(UpdateDocumentsTest, PackageDigestIsTheSha256OfTheFirstStepFromTheVersion) {
  const auto control = [](const std::string& steps) {
    return "<update_control><version_control><resource_version>" + steps +
           "</resource_version><cdn_version><res_info from_version=\"9\" sha256=\"CD\"/>"
           "</cdn_version></version_control></update_control>";
  };
  struct Case {
    const char* name;
    std::string document;
    int fromVersion;
    std::optional<std::string> digest;
  };
  const Case cases[] = {
      {"lower-cased", control(R"(<res_info from_version="7" to_version="8" sha256="AbC1"/>)"), 7,
       "abc1"},
      {"number rule", control(R"(<res_info from_version=" 7 " sha256="ab"/>)"), 7, "ab"},
      {"first step decides",
       control(R"(<res_info from_version="7"/><res_info from_version="7" sha256="ab"/>)"), 7,
       std::nullopt},
      {"other step", control(R"(<res_info from_version="6" sha256="ab"/>)"), 7, std::nullopt},
      {"cdn steps do not count", control(""), 9, std::nullopt},
      {"not a number", control(R"(<res_info from_version="7x" sha256="ab"/>)"), 7, std::nullopt},
      {"document does not read",
       "<update_control version=\"x\"><version_control><resource_version><res_info "
       "from_version=\"7\" sha256=\"ab\"/></resource_version></version_control></update_control>",
       7, std::nullopt},
      {"no document", "", 7, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<UpdateControl> read = UpdateControl::Load(c.document);
    EXPECT_EQ(read ? TrustedPackageDigest(*read, c.fromVersion) : std::nullopt, c.digest) << c.name;
  }

  // The digest is written back with its step.
  const auto read = XmlConfigManager::GetXmlByStringText<UpdateControl>(
      control(R"(<res_info from_version="7" sha256="ab"/>)"));
  ASSERT_TRUE(read);
  const std::optional<UpdateControl> again =
      UpdateControl::Load(XmlConfigManager::WriteToXmlString(*read));
  ASSERT_TRUE(again);
  EXPECT_EQ(TrustedPackageDigest(*again, 7), "ab");
}

// ---- ServerZoneList ----

TEST_F(UpdateDocumentsTest, ServerListReadsAndLogsTextsThatAreNotNumbers) {
  auto list = ServerZoneList::Load(
      R"(<server_list version="4" random_count="two" login="10.0.0.1:80" gw_id="12">
           <zone id="1" name="Europe" type="2">
             <server srv_id="11" gw_id="3" shard_id="4" state="1" name="A" login="l" game_id="7"/>
             <server srv_id="x"/>
           </zone>
           <zone id="2"/>
         </server_list>)");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->ListVersion(), 4);
  EXPECT_EQ(list->RandomCount(), 0);
  EXPECT_EQ(list->AllSrvClosed(), 0);
  EXPECT_EQ(list->ActiveLoginAddr(), "10.0.0.1:80");
  EXPECT_EQ(list->ActiveNewsAddr(), "");
  EXPECT_EQ(list->ActiveGatewayId(), 12);
  ASSERT_EQ(list->m_ZoneList.size(), 2u);
  EXPECT_EQ(list->m_ZoneList[0].ZoneType(), 2);
  ASSERT_EQ(list->m_ZoneList[0].m_ServerInfo.size(), 2u);
  EXPECT_EQ(list->m_ZoneList[0].m_ServerInfo[0].ShardId(), 4);
  EXPECT_EQ(list->m_ZoneList[0].m_ServerInfo[1].ServerId(), 0);
  EXPECT_EQ(m_log.Count(LogType::Warning, "\"two\""), 1);
  EXPECT_EQ(m_log.Count(LogType::Warning, "\"x\""), 1);

  auto bare = ServerZoneList::Load("<server_list/>");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->ActiveGatewayId(), 0);
  EXPECT_FALSE(ServerZoneList::Load("<server_list>"));
  EXPECT_FALSE(ServerZoneList::Load(""));
}

TEST_F(UpdateDocumentsTest, ServerListByteForm) {
  ServerZoneList list;
  list.m_ListVersion = "1";
  list.m_LoginAddr = "";  // present but empty: written with length 0
  ZoneInfo zone;
  zone.m_ZoneId = "9";
  ServerInfo server;
  server.m_SrvName = "ab";
  zone.m_ServerInfo.push_back(server);
  list.m_ZoneList.push_back(zone);
  list.m_GatewayId = "5";
  const std::string want = std::string(
                               "\x0A\x01"
                               "1"
                               "\x22\x00",
                               5) +
                           // zone (field 7): id (field 1) "9", server (field 4): name "ab"
                           std::string(
                               "\x3A\x09\x0A\x01"
                               "9"
                               "\x22\x04\x2A\x02"
                               "ab") +
                           std::string(
                               "\x42\x01"
                               "5");
  EXPECT_EQ(list.ToProtoBytes(), want);
  EXPECT_EQ(ServerZoneList().ToProtoBytes(), "");
}

}  // namespace
}  // namespace update
