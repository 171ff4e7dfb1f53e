// Group lists build group files that the host's indexes read back row for row: the sample
// configuration of samples/conf and inline rows of each form; lists at fault name their line.
#include "tools/confgroup/confgroup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "engine/stream.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/proto/envelope.pb.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "testing/temp_dir.h"

namespace confgroup {
namespace {

namespace cfg = Velotra::Common::Config;

class ConfGroupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    schema::SheetDatabase::Instance().Reset();
    schema::XmlDatabase::Instance().Reset();
  }
  void TearDown() override { SetUp(); }

  static std::string Sample(const std::string& name) {
    std::ifstream in(std::string(CONFGROUP_SAMPLES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static std::shared_ptr<engine::Stream> Build(std::string_view list,
                                               const std::filesystem::path& folder) {
    auto bytes = BuildGroupFile(list, folder);
    EXPECT_TRUE(bytes.ok()) << bytes.message();
    return std::make_shared<engine::MemoryStream>(bytes.ok() ? std::move(*bytes)
                                                             : std::vector<std::uint8_t>());
  }
};

TEST_F(ConfGroupTest, SampleConfigurationReadsBack) {
  auto& xmls = schema::XmlDatabase::Instance();
  auto& sheets = schema::SheetDatabase::Instance();
  ASSERT_EQ(xmls.AddToDatabase(Build(Sample("xml_group.group"), CONFGROUP_SAMPLES)),
            "xml_group.dat");
  ASSERT_EQ(sheets.AddToDatabase(Build(Sample("xmlsheet_group.group"), CONFGROUP_SAMPLES)),
            "xmlsheet_group.dat");
  ASSERT_EQ(sheets.AddToDatabase(Build(Sample("xmlsheet_English.group"), CONFGROUP_SAMPLES)),
            "xmlsheet_English.dat");

  auto panels = xmls.Get<cfg::ConfUIInfo>("panel_config");  // from its XML form
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(panels->canvas_count(), 4);
  ASSERT_EQ(panels->panel_list().panel_info_size(), 4);
  EXPECT_EQ(panels->panel_list().panel_info(0).name(), "LoginPanel");
  EXPECT_EQ(panels->panel_list().panel_info(1).loadingpriority(), 900);
  EXPECT_EQ(panels->panel_list().panel_info(2).name(), "p_loginPanel");
  EXPECT_EQ(panels->panel_list().panel_info(3).name(), "p_lobbyPanel");
  ASSERT_EQ(panels->func_list().func_info_size(), 1);
  EXPECT_EQ(panels->func_list().func_info(0).exclusion(0), 1);
  auto quality = xmls.Get<cfg::ConfQualityInfoConfig>("quality_info");  // from its text form
  ASSERT_NE(quality, nullptr);
  EXPECT_EQ(quality->highqualityinfo().shaderlod(), 600);
  auto atlas = xmls.Get<cfg::PBAtlasGroupConfig>("atlas_group_config");
  ASSERT_NE(atlas, nullptr);
  EXPECT_EQ(atlas->atlas_groups(0).level(1).atlaswidth(), 2048);
  auto phrases = xmls.Get<cfg::PBLocalTextList>("English_Language");  // inline text form
  ASSERT_NE(phrases, nullptr);
  EXPECT_EQ(phrases->texts(1).text(), "Fold");

  auto unknown = sheets.GetSheetItem<cfg::ConfMsgCode>("sheet_name_message_code", -1);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->output(), "Unknown error");
  auto play =
      sheets.GetSheetItem<cfg::ConfLang>("sheet_name_English_key_string", std::string_view("play"));
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->text(), "Play now");
}

TEST_F(ConfGroupTest, RowsReadBackRowForRowInSortedOrder) {
  testing_support::TempDir dir;
  std::ofstream(dir / "lang.xml") << R"(<ConfLang id="b" text="from xml"/>)";
  std::ofstream(dir / "lang.txt") << "id: \"c\" text: \"from text # not a comment\"";
  const std::string list =
      "# comment\n"
      "tables t\r\n"
      "sheet ids id\n"
      "row 9 Velotra.Common.Config.ConfMsgCode id: 9\n"
      "row -16 Velotra.Common.Config.ConfMsgCode id: -16\n"
      "row 5 Velotra.Common.Config.ConfLang\n"
      "row 5 Velotra.Common.Config.ConfMsgCode id: 5 output: \"second five\"\n"
      "sheet keys key\n"
      "  row c Velotra.Common.Config.ConfLang @lang.txt\n"
      "row b Velotra.Common.Config.ConfLang @lang.xml\n";
  auto& sheets = schema::SheetDatabase::Instance();
  ASSERT_EQ(sheets.AddToDatabase(Build(list, dir.path())), "t");
  const auto ids = sheets.GetSheetItemIds("ids");
  EXPECT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.end()),
            (std::vector<std::uint32_t>{5, 5, 9, static_cast<std::uint32_t>(-16)}));
  std::string type;
  EXPECT_EQ(sheets.GetSheetBytes("ids", 5, &type), "");  // the empty row, first of its id
  EXPECT_EQ(type, "Velotra.Common.Config.ConfLang");
  cfg::ConfMsgCode code;
  code.set_id(-16);
  EXPECT_EQ(sheets.GetSheetBytes("ids", -16, &type), code.SerializeAsString());
  EXPECT_EQ(type, "Velotra.Common.Config.ConfMsgCode");
  EXPECT_EQ(sheets.GetSheetItems<cfg::ConfMsgCode>("ids", 5).size(), 1u);
  const auto keys = sheets.GetSheetItemKeys("keys");
  EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
            (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(sheets.GetSheetItem<cfg::ConfLang>("keys", std::string_view("b"))->text(), "from xml");
  EXPECT_EQ(sheets.GetSheetItem<cfg::ConfLang>("keys", std::string_view("c"))->text(),
            "from text # not a comment");
}

TEST_F(ConfGroupTest, ListsAtFaultNameTheirLine) {
  struct Case {
    std::string list;
    std::string message;
  };
  const std::string tables = "tables t\nsheet s id\n";
  const Case cases[] = {
      {"", "no group in the list"},
      {"tables\n", "line 1: a group needs one key"},
      {"tables t\ntables u\n", "line 2: a second group in one list"},
      {"documents d\nsheet s id\n", "line 2: a sheet outside a table group"},
      {"tables t\nsheet s number\n", "line 2: a sheet needs a name"},
      {"tables t\nrow 1 Velotra.Common.Config.ConfLang\n", "line 2: a row outside a sheet"},
      {tables + "row 4294967296 Velotra.Common.Config.ConfLang\n", "line 3: an id must be"},
      {tables + "row x Velotra.Common.Config.ConfLang\n", "line 3: an id must be"},
      {tables + "row 1 No.Such.Row\n", "line 3: no row class No.Such.Row"},
      {tables + "row 1 Velotra.Common.Config.ConfLang id: 5\n",
       "line 3: not the text form of Velotra.Common.Config.ConfLang (1:5: Expected string"},
      {tables + "row 1 Velotra.Common.Config.ConfLang @missing.txt\n", "line 3: cannot read"},
      {"tables t\nsheet s key\nrow " + std::string(256, 'k') + " Velotra.Common.Config.ConfLang\n",
       "line 3: a key over 255 bytes"},
      {"documents d\ndoc x Velotra.Common.Config.ConfLang @bad.xml\n", "line 2: line 1"},
      {"tables t\nbogus\n", "line 2: unknown item \"bogus\""},
  };
  testing_support::TempDir dir;
  std::ofstream(dir / "bad.xml") << "<ConfLang id=";
  for (const Case& c : cases) {
    auto bytes = BuildGroupFile(c.list, dir.path());
    ASSERT_FALSE(bytes.ok()) << c.list;
    EXPECT_NE(bytes.message().find(c.message), std::string::npos) << bytes.message();
  }
}

}  // namespace
}  // namespace confgroup
