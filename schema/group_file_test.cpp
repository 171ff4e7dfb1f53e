// Group files written by the writer read back through SheetDatabase and XmlDatabase; damaged
// files answer nothing with one error line and leave other groups usable.
#include <google/protobuf/descriptor.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/stream.h"
#include "schema/group_file.h"
#include "schema/group_file_writer.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "testing/log_capture.h"

namespace schema {
namespace {

const char* kType = "Velotra.Common.Config.ConfQualityInfo";

GroupRow Id(std::uint32_t id, std::string payload, std::uint16_t type = 0) {
  return GroupRow{id, "", type, std::move(payload)};
}
GroupRow Key(std::string key, std::string payload, std::uint16_t type = 0) {
  return GroupRow{0, std::move(key), type, std::move(payload)};
}

std::shared_ptr<engine::Stream> Mem(std::vector<std::uint8_t> bytes) {
  return std::make_shared<engine::MemoryStream>(std::move(bytes));
}

std::vector<std::uint8_t> SampleTable() {
  return WriteTableGroup(
      "tables",
      {GroupSheet{"ids",
                  false,
                  {Id(9, "nine"), Id(5, "five-a"), Id(1, "one"), Id(5, "five-b"), Id(5, "five-c"),
                   Id(static_cast<std::uint32_t>(-16), "minus16"), Id(3, "bad-type", 7)}},
       GroupSheet{"keys", true, {Key("b", "bee"), Key("a", "ay"), Key("c", "sea")}},
       GroupSheet{"ids", false, {Id(1, "dup")}}},
      {kType, "Velotra.Common.Config.ConfDeviceInfo", "Velotra.Common.Config.ConfHardWareConfig"});
}

class GroupFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SheetDatabase::Instance().Reset();
    XmlDatabase::Instance().Reset();
  }
  void TearDown() override { SetUp(); }
  testing_support::LogCapture m_log;
};

TEST_F(GroupFileTest, TableLookups) {
  auto& db = SheetDatabase::Instance();
  auto stream = Mem(SampleTable());
  std::vector<std::string> added;
  ASSERT_EQ(db.AddToDatabase(stream, &added), "tables");
  EXPECT_EQ(added, (std::vector<std::string>{"ids", "keys"}));
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "Sheet 'ids' is already existed !"), 1);
  EXPECT_EQ(m_log.Lines().size(), 1u);
  EXPECT_EQ(db.AddToDatabase(stream), std::nullopt);  // same key again

  struct Case {
    std::string sheet;
    std::optional<std::uint32_t> id;
    std::string key;
    std::optional<std::string> bytes;
    std::string type;
  } cases[] = {
      {"ids", 5, "", "five-a", kType},
      {"ids", 1, "", "one", kType},
      {"ids", 9, "", "nine", kType},
      {"ids", 4, "", std::nullopt, ""},
      {"ids", 0xFFFFFFF0u, "", "minus16", kType},
      {"ids", 3, "", "bad-type", ""},
      {"keys", {}, "a", "ay", kType},
      {"keys", {}, "c", "sea", kType},
      {"keys", {}, "d", std::nullopt, ""},
      {"nope", 1, "", std::nullopt, ""},
      {"keys", 1, "", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    std::string type = "stale";
    auto got = c.id ? db.GetSheetBytes(c.sheet, *c.id, &type)
                    : db.GetSheetBytes(c.sheet, std::string_view(c.key), &type);
    EXPECT_EQ(got, c.bytes) << c.sheet << " " << c.id.value_or(0) << c.key;
    EXPECT_EQ(type, c.type) << c.sheet << " " << c.id.value_or(0) << c.key;
  }
  EXPECT_EQ(db.GetSheetBytes("ids", std::int32_t{-16}, nullptr), "minus16");
  EXPECT_EQ(db.FindRows("ids", 5u).size(), 3u);
  auto ids = db.GetSheetItemIds("ids");
  EXPECT_EQ(std::vector<std::uint32_t>(ids.begin(), ids.end()),
            (std::vector<std::uint32_t>{1, 3, 5, 5, 5, 9, 0xFFFFFFF0u}));
  std::vector<std::string> all;
  db.GetAllSheets(&all);
  EXPECT_EQ(all, (std::vector<std::string>{"ids", "keys"}));

  db.RemoveBlockFormDatabase("tables", "keys");
  EXPECT_EQ(db.GetSheetBytes("keys", std::string_view("a"), nullptr), std::nullopt);
  m_log.Clear();
  EXPECT_EQ(db.RemoveFromDatabase("tables"), stream);
  EXPECT_TRUE(m_log.Lines().empty());
  EXPECT_EQ(db.GetSheetBytes("ids", 1u, nullptr), std::nullopt);
}

TEST_F(GroupFileTest, DocumentLookups) {
  auto& db = XmlDatabase::Instance();
  auto stream = Mem(WriteDocumentGroup(
      "docs", {Key("panel_config", "P"), Key("quality_info", "Q", 1), Key("panel_config", "X")},
      {kType, "Velotra.Common.Config.ConfDeviceInfo"}));
  ASSERT_EQ(db.AddToDatabase(stream), "docs");
  EXPECT_EQ(m_log.Count(engine::LogType::Error, "Xml 'panel_config' is already existed !"), 1);
  std::string type;
  EXPECT_EQ(db.GetXMLBytes("panel_config", &type), "P");
  EXPECT_EQ(type, kType);
  EXPECT_EQ(db.GetXMLBytes("panel_config", &type), "P");
  EXPECT_EQ(db.GetXMLBytes("", &type), std::nullopt);
  EXPECT_EQ(type, "");
  std::vector<std::string> names;
  EXPECT_TRUE(db.GetGroupXmls("docs", &names));
  EXPECT_EQ(names, (std::vector<std::string>{"panel_config", "quality_info", ""}));
  EXPECT_FALSE(db.GetGroupXmls("other", nullptr));
  std::vector<std::string> removed, neverUsed;
  EXPECT_EQ(db.RemoveFromDatabase("docs", &removed, &neverUsed), stream);
  EXPECT_EQ(removed, (std::vector<std::string>{"panel_config", "quality_info"}));
  EXPECT_EQ(neverUsed, (std::vector<std::string>{"quality_info"}));
}

// The raw reads resolve no type: a record stored under a type name the host has no class for
// (the scripts decode it by their own schema) is handed out with that name, as is one of a known
// class.
TEST_F(GroupFileTest, RawReadsHandOutRecordsOfTypesTheHostDoesNotKnow) {
  const std::vector<std::string> types = {"Scripts.Only.Row", kType};
  ASSERT_TRUE(SheetDatabase::Instance().AddToDatabase(
      Mem(WriteTableGroup("t",
                          {GroupSheet{"ids", false, {Id(1, "by id"), Id(2, "known", 1)}},
                           GroupSheet{"keys", true, {Key("k", "by key")}}},
                          types))));
  ASSERT_TRUE(XmlDatabase::Instance().AddToDatabase(Mem(
      WriteDocumentGroup("d", {Key("doc", "a document"), Key("known", "known doc", 1)}, types))));
  struct Case {
    const char* what;
    std::function<std::optional<std::string>(std::string*)> read;
    const char* payload;
    const char* type;
  } cases[] = {
      {"id row",
       [](std::string* t) { return SheetDatabase::Instance().GetSheetBytes("ids", 1u, t); },
       "by id", "Scripts.Only.Row"},
      {"signed id row",
       [](std::string* t) { return SheetDatabase::Instance().GetSheetBytes("ids", 1, t); }, "by id",
       "Scripts.Only.Row"},
      {"key row",
       [](std::string* t) {
         return SheetDatabase::Instance().GetSheetBytes("keys", std::string_view("k"), t);
       },
       "by key", "Scripts.Only.Row"},
      {"document", [](std::string* t) { return XmlDatabase::Instance().GetXMLBytes("doc", t); },
       "a document", "Scripts.Only.Row"},
      {"known id row",
       [](std::string* t) { return SheetDatabase::Instance().GetSheetBytes("ids", 2u, t); },
       "known", kType},
      {"known document",
       [](std::string* t) { return XmlDatabase::Instance().GetXMLBytes("known", t); }, "known doc",
       kType},
  };
  for (const Case& c : cases) {
    std::string type = "stale";
    EXPECT_EQ(c.read(&type), c.payload) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
  }
  EXPECT_TRUE(m_log.Lines().empty());
}

// A name no class answers to is looked up again at the next read, so a class known later (the
// look-up filled after a first read) is found; a class found stays found.
TEST_F(GroupFileTest, ATypeNotFoundIsLookedUpAgainAndAFoundOneIsKept) {
  static const google::protobuf::Descriptor* answer = nullptr;
  groupTypeLookup.Fill(
      [](std::string_view name) { return name == "Scripts.Late.Row" ? answer : nullptr; });
  GroupTypeFinder types("g", {"Scripts.Late.Row", kType});
  EXPECT_EQ(types.Resolve(0), nullptr);
  answer = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(kType);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(types.Resolve(0), answer);
  answer = nullptr;
  EXPECT_EQ(types.Resolve(0)->full_name(), kType);
  EXPECT_EQ(types.Resolve(1)->full_name(), kType);
  EXPECT_EQ(types.Resolve(2), nullptr);
}

// Damaged files: nothing registered or nothing answered, one error, the good group still works.
TEST_F(GroupFileTest, DamagedFilesAnswerNothingWithOneError) {
  auto table = WriteTableGroup("tables",
                               {GroupSheet{"ids", false, {Id(1, "one"), Id(9, "nine")}},
                                GroupSheet{"keys", true, {Key("a", "ay"), Key("c", "sea")}}},
                               {kType});
  auto docs = WriteDocumentGroup("docs", {Key("d", "D")}, {kType});
  auto patched = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return b;
  };
  auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
    b.resize(n);
    return b;
  };
  // "tables": key 2+6, count at 8, offsets at 10 and 14; first sheet header at 18.
  struct Case {
    const char* what;
    bool document;
    std::vector<std::uint8_t> bytes;
    bool loads;  // the index loads, the lookup fails
  } cases[] = {
      {"cut in the key", false, cut(table, 5), false},
      {"cut in the offsets", false, cut(table, 12), false},
      {"cut in the entries", false, cut(table, 40), false},
      {"cut in the last record", false, cut(table, table.size() - 3), true},
      {"sheet offset past the end", false, patched(table, 10, 0x7FFFFFF0u), false},
      {"entry count past the end", false, patched(table, 18 + 5, 0x7FFFFFFFu), false},
      {"row offset past the end", false, patched(table, 18 + 5 + 4 + 4, 0x7FFFFFF0u), true},
      {"document cut", true, cut(docs, 7), false},
      {"document record cut", true, cut(docs, docs.size() - 1), true},
      {"document count past the end", true, patched(docs, 6, 0xFFFF), false},
  };
  for (const Case& c : cases) {
    SheetDatabase::Instance().Reset();
    XmlDatabase::Instance().Reset();
    ASSERT_TRUE(SheetDatabase::Instance().AddToDatabase(
        Mem(WriteTableGroup("good", {GroupSheet{"good", false, {Id(1, "g")}}}, {kType}))));
    m_log.Clear();
    std::string type = "stale";
    if (c.document) {
      const bool loaded = XmlDatabase::Instance().AddToDatabase(Mem(c.bytes)).has_value();
      EXPECT_EQ(loaded, c.loads) << c.what;
      EXPECT_EQ(XmlDatabase::Instance().GetXMLBytes("d", &type), std::nullopt) << c.what;
    } else {
      const bool loaded = SheetDatabase::Instance().AddToDatabase(Mem(c.bytes)).has_value();
      EXPECT_EQ(loaded, c.loads) << c.what;
      auto& db = SheetDatabase::Instance();
      auto got = c.bytes.size() < table.size() && c.loads
                     ? db.GetSheetBytes("keys", std::string_view("c"), &type)
                     : db.GetSheetBytes("ids", 1u, &type);
      EXPECT_EQ(got, std::nullopt) << c.what;
    }
    EXPECT_EQ(type, "") << c.what;
    EXPECT_EQ(m_log.Messages(engine::LogType::Error).size(), 1u) << c.what;
    EXPECT_EQ(SheetDatabase::Instance().GetSheetBytes("good", 1u, nullptr), "g") << c.what;
  }
}

}  // namespace
}  // namespace schema
