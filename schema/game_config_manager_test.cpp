// The configuration store over group files written by the group-file writer: the full load in
// start-up order, the cached typed look-ups and their class checks, the language switch, the raw
// reads for the scripts, unloading, and damaged or missing files.
#include "schema/game_config_manager.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "schema/group_file_writer.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/proto/envelope.pb.h"
#include "schema/proto_buf_inherit_support.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace schema {
namespace {

using Velotra::Common::Config::ConfDeviceInfo;
using Velotra::Common::Config::ConfLang;
using Velotra::Common::Config::ConfMsgCode;
using Velotra::Common::Config::ConfQualityInfoConfig;
using Velotra::Common::Config::ConfUIInfo;

// Type-name tables of the sample groups.
const std::vector<std::string> kDocTypes = {"Velotra.Common.Config.ConfUIInfo",
                                            "Velotra.Common.Config.ConfQualityInfoConfig"};
// A record in a sample group names its type by position in such a table, so the order here
// matters. In the table files, 0 is a device row, 1 a message code, 2 a language row, and 3 a name
// that no row class carries. Inserting a name in the middle would change the type of the records
// below without any compile error.
const std::vector<std::string> kSheetTypes = {"Velotra.Common.Config.ConfDeviceInfo",
                                              "Velotra.Common.Config.ConfMsgCode",
                                              "Velotra.Common.Config.ConfLang", "No.Such.Row"};

// Returns the serialised payload alone; the key a row is looked up by is given separately in the
// group's record. One test compares a raw read with this text byte for byte.
std::string Device(const std::string& name, int quality) {
  ConfDeviceInfo row;
  row.set_devicename(name);
  row.set_quality(quality);
  return row.SerializeAsString();
}
std::string MsgCode(int id, const std::string& output) {
  ConfMsgCode row;
  row.set_id(id);
  row.set_output(output);
  return row.SerializeAsString();
}
// The id inside the payload plays no part in the look-up. In the bad-file test the record key is
// "greeting" while the payload's id is "g".
std::string Lang(const std::string& id, const std::string& text) {
  ConfLang row;
  row.set_id(id);
  row.set_text(text);
  return row.SerializeAsString();
}

// Each test gets a fresh manager and a fresh set of group files in its own temporary directory.
// Nothing is loaded by the fixture itself, so a test can overwrite a file with Write before it
// calls Load.
class GameConfigManagerTest : public testing_support::EngineTest {
 protected:
  // The settings and directories come first because a load builds its paths from them. With the
  // data path "<dir>/app", the local loader type goes through "/..", so
  // "<dir>/app/../conf/data_dat/xml_group.dat" ends up at the file that Write creates under
  // "<dir>/conf/data_dat".
  void SetUp() override {
    engine::ApplicationFacts facts;
    facts.dataPath = (m_dir / "app").string();
    engine::Application::Configure(facts);
    app::ResourcesSetting::TempLoaderType = app::ELoaderType::LoaderType_Local;
    std::filesystem::create_directories(m_dir / "conf/data_dat");
    // This directory stays empty but has to exist: on POSIX systems a path through "app/.." only
    // resolves when "app" is there.
    std::filesystem::create_directories(m_dir / "app");
    // Starts the test without the cached rows of an earlier one, which would otherwise be served
    // in place of a read. The second reset clears the entered row classes, so that the IsAdded
    // checks speak about this test's reads alone.
    GameConfigManager::ResetForTesting();
    ProtoBufInheritSupport::ResetForTesting();

    ConfUIInfo panels;
    panels.set_canvas_count(5);
    panels.mutable_default_data()->set_name("DefaultPanel");
    ConfQualityInfoConfig quality;
    quality.mutable_highqualityinfo()->set_shaderlod(600);
    // The first argument is the group key stored in the file, the last its type-name table. Each
    // document gives its name as the string key and its type as an index: "quality_info" has 1,
    // which is ConfQualityInfoConfig in kDocTypes.
    Write("xml_group.dat", WriteDocumentGroup("xml_group.dat",
                                              {{0, "panel_config", 0, panels.SerializeAsString()},
                                               {0, "quality_info", 1, quality.SerializeAsString()}},
                                              kDocTypes));
    // A row is written as integer key, string key, type index and payload; the flag before the
    // rows is false for sheets with integer keys. Row 8 of the default sheet is deliberately a
    // message code, to be refused when a device is asked for. The message code -5 is stored under
    // its unsigned form, 4294967291. "spare" belongs to none of the fixed sheet names, so it is
    // reached by name only and can be dropped without harming other look-ups.
    Write("xmlsheet_group.dat",
          WriteTableGroup(
              "xmlsheet_group.dat",
              {GroupSheet{"sheet_name_default_key_int",
                          false,
                          {{7, "", 0, Device("pixel", 2)}, {8, "", 1, MsgCode(8, "not a device")}}},
               GroupSheet{"sheet_name_message_code",
                          false,
                          {{static_cast<std::uint32_t>(-5), "", 1, MsgCode(-5, "Timeout")}}},
               GroupSheet{"spare", false, {{1, "", 0, Device("spare", 1)}}}},
              kSheetTypes));
    // Both files exist on disk, but a load opens only the one of the language it is given. The
    // other is there for the language switch and for checking that a raw read does not load it.
    WriteLanguage("English", "Hello");
    WriteLanguage("Chinese", "Ni hao");
  }
  // XmlDatabase and SheetDatabase are separate singletons that SetUp does not reset, so the groups
  // are taken out of them here. It also closes the file streams before m_dir is destroyed, as
  // members go after TearDown.
  void TearDown() override {
    if (GameConfigManager* config = GameConfigManager::Instance()) config->UnloadAll();
  }

  // Truncation lets a test replace a file SetUp wrote, and binary mode keeps the bytes as they are
  // on platforms that translate line ends.
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(m_dir / "conf/data_dat" / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  // A language file: "greeting" once; "many" three times, stored as ConfLang, as an unrelated
  // class and under an unknown type name; "broken" with a payload that is no ConfLang.
  void WriteLanguage(const std::string& language, const std::string& greeting) {
    // Stored order matters for "many", as the tests index the resulting list. The three 0xff bytes
    // of "broken" each have the continuation bit set, so the protobuf parser meets a field tag
    // that never ends and fails.
    Write("xmlsheet_" + language + ".dat",
          WriteTableGroup("xmlsheet_" + language + ".dat",
                          {GroupSheet{"sheet_name_" + language + "_key_string",
                                      true,
                                      {{0, "greeting", 2, Lang("greeting", greeting)},
                                       {0, "many", 2, Lang("many", "first")},
                                       {0, "many", 0, Device("other", 1)},
                                       {0, "many", 3, Lang("many", "unknown type")},
                                       {0, "broken", 2, std::string("\xff\xff\xff", 3)}}}},
                          kSheetTypes));
  }

  GameConfigManager& Config() { return *GameConfigManager::Instance(); }
  // The language's file is not in the lists: InitFromFile appends it, so "English" adds
  // "xmlsheet_English.dat" after "xmlsheet_group.dat". The status has to be checked by the test.
  engine::Status Load(const std::string& language = "English") {
    return Config().InitFromFile({"xml_group.dat"}, {"xmlsheet_group.dat"}, language);
  }

  testing_support::TempDir m_dir;
};

TEST_F(GameConfigManagerTest, FullLoadOpensTheFilesInOrderAndAnswersEveryLookup) {
  ASSERT_TRUE(Load().ok()) << Load().message();
  using Kind = GameConfigType;
  EXPECT_EQ(Config().LoadedGroups(),
            (std::vector<std::pair<std::string, Kind>>{{"xml_group.dat", Kind::Xml},
                                                       {"xmlsheet_group.dat", Kind::Sheet},
                                                       {"xmlsheet_English.dat", Kind::Sheet}}));
  // Despite its name, this list holds the table files in general, the shared one included, and not
  // the document file.
  EXPECT_EQ(Config().languageKeys(),
            (std::vector<std::string>{"xmlsheet_group.dat", "xmlsheet_English.dat"}));
  EXPECT_EQ(log().Count(engine::LogType::Log, "documents: panel_config, quality_info"), 1);

  auto panels = Config().GetXmlByName<ConfUIInfo>("panel_config");
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(panels->canvas_count(), 5);
  EXPECT_EQ(panels->default_data().name(), "DefaultPanel");
  EXPECT_FLOAT_EQ(panels->inspection_frequency(), 10.0f);  // the row class's default
  auto quality = Config().GetXmlByName<ConfQualityInfoConfig>("quality_info");
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(quality->highqualityinfo().shaderlod(), 600);

  auto device = Config().GetISheetById<ConfDeviceInfo>(7);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->devicename(), "pixel");
  EXPECT_EQ(Config().GetISheetById<ConfDeviceInfo>(8), nullptr);  // a row of another class
  auto code = Config().GetMessageCodeById<ConfMsgCode>(-5);       // the 32 bits of -5
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->output(), "Timeout");
  auto greeting = Config().GetSSheetById<ConfLang>("greeting", "English");
  ASSERT_NE(greeting, nullptr);
  EXPECT_EQ(greeting->text(), "Hello");

  // The raw reads hand the payload with the stored type name.
  struct Raw {
    std::optional<std::string> bytes;
    std::string type;
    std::string wantType;
  };
  std::string t1, t2, t3, t4, t5;
  // Braced initialisers are evaluated left to right, so each call has filled its type string
  // before the next field copies it. With an ordinary function call in place of the braces that
  // order would not be guaranteed.
  const Raw raws[] = {
      {Config().GetXMLBytes("quality_info", &t1), t1, kDocTypes[1]},
      {Config().GetISheetBytes(7, &t2), t2, kSheetTypes[0]},
      {Config().GetSSheetBytes(-5, &t3), t3, kSheetTypes[1]},
      {Config().GetSheetBytesLanguage("English", "greeting", &t4), t4, kSheetTypes[2]},
      {Config().GetSheetBytes("spare", std::uint32_t{1}, &t5), t5, kSheetTypes[0]},
  };
  for (const Raw& raw : raws) {
    ASSERT_TRUE(raw.bytes.has_value()) << raw.wantType;
    EXPECT_EQ(raw.type, raw.wantType);
  }
  EXPECT_EQ(*raws[1].bytes, Device("pixel", 2));
  // Starts non-empty to show that a look-up without a result clears the type argument and does not
  // leave an old name in it.
  std::string none = "x";
  EXPECT_EQ(Config().GetSheetBytesLanguage("Chinese", "greeting", &none), std::nullopt);
  EXPECT_EQ(none, "");  // the other language's file is not loaded by a raw read
  EXPECT_EQ(log().Count(engine::LogType::Error, ""), 0);
}

// The scripts' raw reads take records of any stored type, a type the host has no class for
// included: they get the payload and the stored type name.
TEST_F(GameConfigManagerTest, RawReadsHandOutRecordsOfTypesTheHostDoesNotKnow) {
  // Replaces the type table of both files, so index 0 now means a type with no host class. The
  // payloads are plain words and no encoded rows, which works because a raw read never decodes
  // them.
  const std::vector<std::string> types = {"Scripts.Only.Row"};
  Write("xml_group.dat", WriteDocumentGroup("xml_group.dat", {{0, "scripted", 0, "doc"}}, types));
  Write("xmlsheet_group.dat",
        WriteTableGroup("xmlsheet_group.dat",
                        {GroupSheet{"sheet_name_default_key_int", false, {{7, "", 0, "row"}}},
                         GroupSheet{"spare", false, {{1, "", 0, "spare row"}}}},
                        types));
  ASSERT_TRUE(Load().ok());
  std::string t1, t2, t3;
  // Comparing an optional with plain text also checks presence: an empty optional equals no text.
  EXPECT_EQ(Config().GetXMLBytes("scripted", &t1), "doc");
  EXPECT_EQ(Config().GetISheetBytes(7, &t2), "row");
  EXPECT_EQ(Config().GetSheetBytes("spare", std::int32_t{1}, &t3), "spare row");
  EXPECT_EQ(t1, "Scripts.Only.Row");
  EXPECT_EQ(t2, "Scripts.Only.Row");
  EXPECT_EQ(t3, "Scripts.Only.Row");
  EXPECT_EQ(log().Count(engine::LogType::Error, ""), 0);
}

TEST_F(GameConfigManagerTest, CachedLookupsDecodeOnceAndCheckTheClass) {
  ASSERT_TRUE(Load().ok()) << Load().message();
  // Asked twice because a miss is not cached: the second call goes through the index again and has
  // to give the same answer.
  EXPECT_EQ(Config().GetXmlByName<ConfUIInfo>("missing"), nullptr);
  EXPECT_EQ(Config().GetXmlByName<ConfUIInfo>("missing"), nullptr);

  // A document of another class is not read as the asked class, and is not cached by that miss.
  EXPECT_EQ(Config().GetXmlByName<ConfQualityInfoConfig>("panel_config"), nullptr);
  auto first = Config().GetXmlByName<ConfUIInfo>("panel_config");
  ASSERT_NE(first, nullptr);
  // Once cached, the other class answers null and the row stays cached.
  EXPECT_EQ(Config().GetXmlByName<ConfQualityInfoConfig>("panel_config"), nullptr);
  auto device = Config().GetISheetById<ConfDeviceInfo>(7);
  ASSERT_NE(device, nullptr);
  // Row 7 is cached as a device by now, so this is answered by the class check on the cached row
  // and not by a read.
  EXPECT_EQ(Config().GetISheetById<ConfMsgCode>(7), nullptr);

  // Unloading leaves the caches: the cached rows are still served, uncached ones are gone.
  Config().UnloadAll();
  EXPECT_TRUE(Config().LoadedGroups().empty());
  // Pointer equality shows that this is the very row decoded earlier. With the groups gone, only
  // the cache can supply it.
  EXPECT_EQ(Config().GetXmlByName<ConfUIInfo>("panel_config"), first);
  // The signed overload casts to unsigned and shares the cache with the unsigned one, so both find
  // the same row.
  EXPECT_EQ(Config().GetISheetById<ConfDeviceInfo>(std::int32_t{7}), device);
  // This document was never read before the unload, so no cache entry exists and the index no
  // longer has it.
  EXPECT_EQ(Config().GetXmlByName<ConfQualityInfoConfig>("quality_info"), nullptr);
  std::vector<std::string> xmls;
  // Asks the index directly, since answers from the manager could come from its caches.
  XmlDatabase::Instance().GetAllXmls(&xmls);
  EXPECT_TRUE(xmls.empty());
}

TEST_F(GameConfigManagerTest, TypedRowsPassOverOtherClassesAndDecodeUnknownTypesAsAsked) {
  ASSERT_TRUE(Load().ok()) << Load().message();
  // Of the three records under "many", the device row has a known but different class and is
  // passed over. The record with the unknown type name is decoded as the class asked for, which
  // leaves two rows in stored order.
  auto rows = SheetDatabase::Instance().GetSheetItems<ConfLang>("sheet_name_English_key_string",
                                                                std::string_view("many"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]->text(), "first");
  EXPECT_EQ(rows[1]->text(), "unknown type");

  // This call puts a list of ConfLang rows into the string-key cache under "many", and the checks
  // below depend on that entry. Their order matters: asking for the single row first would have
  // cached a row instead.
  auto list = Config().GetKSheetById<ConfLang>("many", "English");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->size(), 2u);
  // The string-key cache is shared: a list where a single row is asked for answers null, and
  // the other way round.
  EXPECT_EQ(Config().GetSSheetById<ConfLang>("many", "English"), nullptr);
  // Caches "greeting" as a single row, which is what makes the list look-up on the next line
  // answer null.
  ASSERT_NE(Config().GetSSheetById<ConfLang>("greeting", "English"), nullptr);
  EXPECT_EQ(Config().GetKSheetById<ConfLang>("greeting", "English"), nullptr);
  // A cached list remembers the class it was read for, so another class gets null, although a
  // device row is stored under this key.
  EXPECT_EQ(Config().GetKSheetById<ConfDeviceInfo>("many", "English"), nullptr);
  // The list the typed read cached is the one of that class asked for by its descriptor.
  auto cached = Config().KSheetList("many", "English", ConfLang::descriptor());
  ASSERT_NE(cached, nullptr);
  // The typed read copies the row pointers into a new vector on each call, so the lists themselves
  // differ. The rows are shared, and their addresses show that nothing was decoded again.
  EXPECT_EQ((*cached)[0].get(), (*list)[0].get());
  EXPECT_EQ(Config().KSheetList("many", "English", ConfDeviceInfo::descriptor()), nullptr);

  // A row that does not decode answers nothing, with one error line per look-up.
  log().Clear();
  EXPECT_EQ(Config().GetSSheetById<ConfLang>("broken", "English"), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error, "the payload is no Velotra.Common.Config.ConfLang"),
            1);
  // The row classes met are entered with the classes they hold.
  EXPECT_TRUE(ProtoBufInheritSupport::IsAdded(ConfLang::descriptor()));
  // Reading the outer class is enough: ConfUIPanelInfo is never asked for itself, but is entered
  // because ConfUIInfo holds it.
  Config().GetXmlByName<ConfUIInfo>("panel_config");
  EXPECT_TRUE(
      ProtoBufInheritSupport::IsAdded(Velotra::Common::Config::ConfUIPanelInfo::descriptor()));
}

// The typed reads of rows stored under their own generated class decode them by the generated
// code alone: neither the rows' descriptors nor the descriptors' own are built. A row of another
// class is still passed over, and the classes read are still entered with what they hold.
TEST_F(GameConfigManagerTest, TypedReadsOfRowsStoredUnderTheirClassBuildNoDescriptor) {
  // Descriptors stay built for the life of a process, so an earlier test could spoil this one. The
  // threadsafe style runs the binary anew for the child, which repeats SetUp and this test from a
  // clean start, where a plain fork would inherit the descriptors already built.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The order inside the child is what makes the test meaningful. `before` confirms that the
  // set-up built nothing, the reads follow, and `after` is taken ahead of the remaining checks,
  // because each call to descriptor() builds the very descriptors being watched. The look-ups with
  // the wrong class also come after it. PBAtlasGroup is the counter-check: a class that was not
  // read must not be entered. The child exits with 0 only when every condition holds, so a failure
  // does not tell which one broke.
  EXPECT_EXIT(
      {
        const google::protobuf::DescriptorPool* pool =
            google::protobuf::DescriptorPool::internal_generated_pool();
        const auto built = [pool] {
          // Only asks whether the file's descriptor has been built and does not build it, so the
          // probe leaves the result unchanged.
          return pool->InternalIsFileLoaded("schema/proto/config_rows.proto") ||
                 pool->InternalIsFileLoaded("google/protobuf/descriptor.proto");
        };
        const bool before = built();
        const bool loaded = Load().ok();
        auto panels = Config().GetXmlByName<ConfUIInfo>("panel_config");
        auto device = Config().GetISheetById<ConfDeviceInfo>(7);
        auto code = Config().GetMessageCodeById<ConfMsgCode>(-5);
        auto greeting = Config().GetSSheetById<ConfLang>("greeting", "English");
        auto spare = SheetDatabase::Instance().GetSheetItem<ConfDeviceInfo>("spare", 1u);
        auto quality = XmlDatabase::Instance().Get<ConfQualityInfoConfig>("quality_info");
        const bool read = panels && panels->canvas_count() == 5 && device &&
                          device->devicename() == "pixel" && code && code->output() == "Timeout" &&
                          greeting && greeting->text() == "Hello" && spare &&
                          spare->devicename() == "spare" && quality &&
                          quality->highqualityinfo().shaderlod() == 600;
        const bool after = built();
        const bool other = Config().GetISheetById<ConfMsgCode>(7) == nullptr &&
                           Config().GetISheetById<ConfDeviceInfo>(8) == nullptr;
        const bool entered =
            ProtoBufInheritSupport::IsAdded(ConfLang::descriptor()) &&
            ProtoBufInheritSupport::IsAdded(
                Velotra::Common::Config::ConfUIPanelInfo::descriptor()) &&
            !ProtoBufInheritSupport::IsAdded(Velotra::Common::Config::PBAtlasGroup::descriptor());
        std::exit(!before && loaded && read && !after && other && entered ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(GameConfigManagerTest, LanguageSwitchLoadsTheNewFileOnceAndEmptiesTheKeyCache) {
  ASSERT_TRUE(Load().ok()) << Load().message();
  auto english = Config().GetSSheetById<ConfLang>("greeting", "English");
  ASSERT_NE(english, nullptr);
  EXPECT_EQ(Config().GetSSheetById<ConfLang>("greeting", "English"), english);

  // Asking for another language is what switches it: the manager makes Chinese current, empties
  // the string-key cache and loads the file, all within this look-up.
  auto chinese = Config().GetSSheetById<ConfLang>("greeting", "Chinese");
  ASSERT_NE(chinese, nullptr);
  EXPECT_EQ(chinese->text(), "Ni hao");
  EXPECT_EQ(Config().language(), "Chinese");
  const std::vector<std::string> keys = {"xmlsheet_group.dat", "xmlsheet_English.dat",
                                         "xmlsheet_Chinese.dat"};
  EXPECT_EQ(Config().languageKeys(), keys);

  // Back to English: the cache is emptied again (a new decode), no file is reloaded.
  auto again = Config().GetSSheetById<ConfLang>("greeting", "English");
  ASSERT_NE(again, nullptr);
  // `english` is still held here, so its address cannot be reused for the new row, and different
  // pointers do prove a second decode.
  EXPECT_NE(again, english);
  EXPECT_EQ(again->text(), "Hello");
  EXPECT_EQ(Config().languageKeys(), keys);
  // One document group, the shared table group and the two language groups; returning to English
  // added none.
  EXPECT_EQ(Config().LoadedGroups().size(), 4u);

  // A language without a file answers nothing with one error and is not tried again.
  log().Clear();
  // The file name is entered in the list of language files before the file is opened. The failed
  // attempt is therefore remembered, and the second call neither opens the file nor logs again.
  EXPECT_EQ(Config().GetSSheetById<ConfLang>("greeting", "French"), nullptr);
  EXPECT_EQ(Config().GetSSheetById<ConfLang>("greeting", "French"), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error, "xmlsheet_French.dat"), 1);
}

// Raw reads are used throughout because they are not cached, so they show at once whether the
// sheet is still in the index. A typed read could go on serving a cached row.
TEST_F(GameConfigManagerTest, RestSheetDataDropsOneSheetOfTheFirstTableGroup) {
  ASSERT_TRUE(Load().ok()) << Load().message();
  std::string type;
  Config().RestSheetDataByBlockName("");
  EXPECT_TRUE(Config().GetSheetBytes("spare", std::uint32_t{1}, &type).has_value());
  // The sheet is loaded, but in the language's group. Only the first group whose key contains
  // "xmlsheet_group.dat" is searched, so this call changes nothing.
  Config().RestSheetDataByBlockName("sheet_name_English_key_string");  // not in that group
  EXPECT_TRUE(Config().GetSheetBytesLanguage("English", "greeting", &type).has_value());
  Config().RestSheetDataByBlockName("spare");
  EXPECT_FALSE(Config().GetSheetBytes("spare", std::uint32_t{1}, &type).has_value());
  EXPECT_TRUE(Config().GetISheetBytes(7, &type).has_value());
}

TEST_F(GameConfigManagerTest, BadFilesAreSkippedOrEndTheLoadAndOtherGroupsStayUsable) {
  const std::vector<std::uint8_t> good = WriteTableGroup(
      "xmlsheet_English.dat",
      {GroupSheet{"sheet_name_English_key_string", true, {{0, "greeting", 2, Lang("g", "Hi")}}}},
      kSheetTypes);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> languageFile;  // empty: no file at all
    bool loadOk;
    const char* errorLine;
  };
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + 20);
  // The clash comes from the key written inside the file, not from its name: the file is saved as
  // "xmlsheet_English.dat" but carries the key of the document group loaded before it.
  std::vector<std::uint8_t> sameKeyAsDocuments = WriteTableGroup(
      "xml_group.dat", {GroupSheet{"other", false, {{1, "", 0, Device("d", 1)}}}}, kSheetTypes);
  // A file that opens but cannot be used is skipped with an error line and the load still
  // succeeds; a file that cannot be opened ends the load with its failure.
  const Case cases[] = {
      {"truncated", truncated, true, "table group file 'xmlsheet_English.dat' not loaded"},
      {"missing", {}, false, ""},
      {"key of the document group", sameKeyAsDocuments, true,
       "fail to add same path >>xml_group.dat"},
  };
  // The cases share one manager, so each pass also covers a full load over the leftovers of the
  // previous one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp has written a valid English file, and without this the "missing" case would load it.
    std::filesystem::remove(m_dir / "conf/data_dat/xmlsheet_English.dat");
    if (!c.languageFile.empty()) Write("xmlsheet_English.dat", c.languageFile);
    log().Clear();
    const engine::Status status = Load();
    EXPECT_EQ(status.ok(), c.loadOk) << status.message();
    if (!c.loadOk)
      EXPECT_EQ(engine::CodeOf<engine::StreamCode>(status), engine::StreamCode::kCannotOpen);
    if (*c.errorLine) EXPECT_EQ(log().Count(engine::LogType::Error, c.errorLine), 1);
    // The groups before it are loaded and answer.
    EXPECT_NE(Config().GetXmlByName<ConfUIInfo>("panel_config"), nullptr);
    std::string type;
    // The document above may come from the cache after the first case, as a load keeps the caches.
    // This raw read cannot, so it shows that the index was filled again.
    EXPECT_TRUE(Config().GetISheetBytes(7, &type).has_value());
    EXPECT_FALSE(Config().GetSheetBytesLanguage("English", "greeting", &type).has_value());
  }
}

TEST_F(GameConfigManagerTest, LoadFromStreamsRegistersThemAndStopsAtARefusedOne) {
  ConfUIInfo panels;
  panels.set_canvas_count(2);
  // The group key "docs" is stored in the bytes and is independent of the stream name "a.dat"
  // given at the load. LoadedGroups reports the former, the manager's file lists the latter.
  const std::vector<std::uint8_t> docBytes =
      WriteDocumentGroup("docs", {{0, "panel_config", 0, panels.SerializeAsString()}}, kDocTypes);
  auto docs = std::make_shared<engine::MemoryStream>(docBytes);
  std::vector<std::uint8_t> table = WriteTableGroup(
      "tables", {GroupSheet{"sheet_name_default_key_int", false, {{7, "", 0, Device("p", 1)}}}},
      kSheetTypes);
  auto good = std::make_shared<engine::MemoryStream>(table);
  // Half of the table's bytes make the stream that the index refuses.
  table.resize(table.size() / 2);
  auto cut = std::make_shared<engine::MemoryStream>(table);

  ASSERT_TRUE(Config().InitFromStream({{"a.dat", docs}}, {{"b.dat", good}}, "English").ok());
  EXPECT_EQ(Config().xmlSheetList(), std::vector<std::string>{"b.dat"});  // no language file
  EXPECT_TRUE(Config().languageKeys().empty());
  EXPECT_NE(Config().GetISheetById<ConfDeviceInfo>(7), nullptr);

  // The documents need a new stream over the same bytes, because this load closes the streams of
  // the previous one.
  const engine::Status status = Config().InitFromStream(
      {{"a.dat", std::make_shared<engine::MemoryStream>(docBytes)}}, {{"c.dat", cut}}, "English");
  // Damage is treated more strictly here than in a load from files, which would skip the group and
  // go on.
  EXPECT_EQ(engine::CodeOf<GroupFileCode>(status), GroupFileCode::kRefused);
  EXPECT_TRUE(docs->IsClosed());  // the first load's streams are closed by the second
  EXPECT_TRUE(good->IsClosed());
  // The document group registered before the refusal stays loaded; the refused table group leaves
  // no entry.
  EXPECT_EQ(Config().LoadedGroups(),
            (std::vector<std::pair<std::string, GameConfigType>>{{"docs", GameConfigType::Xml}}));
  // Goes to the index and not through the manager, so no cached row can stand in for the second
  // load's document.
  EXPECT_EQ(XmlDatabase::Instance().Get<ConfUIInfo>("panel_config")->canvas_count(), 2);
}

TEST_F(GameConfigManagerTest, ReleaseUnloadsEveryGroupAndXmlTextReadsARow) {
  ASSERT_TRUE(Load().ok()) << Load().message();
  // Release leads to UnloadAll through OnRelease, so both indexes have to be empty without an
  // explicit unload.
  Config().Release();
  std::vector<std::string> names;
  XmlDatabase::Instance().GetAllXmls(&names);
  SheetDatabase::Instance().GetAllSheets(&names);
  EXPECT_TRUE(names.empty());

  // A static function that needs neither a manager nor a loaded group, which is why it works after
  // the release.
  auto row = GameConfigManager::GetXmlByStringText<ConfMsgCode>(
      R"(<ConfMsgCode id="-5" output="Timeout"/>)");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->id(), -5);
  EXPECT_EQ(row->output(), "Timeout");
  // The root element names another class, so the text is refused. This accounts for the single
  // error line expected below; the successful read logs none.
  EXPECT_EQ(GameConfigManager::GetXmlByStringText<ConfMsgCode>("<ConfLang id='x'/>"), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error, "ConfMsgCode from XML text"), 1);
}

}  // namespace
}  // namespace schema
