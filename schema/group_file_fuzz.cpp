// Fuzzes the configuration group files: any bytes are read as a table group and as a document
// group, and every sheet row and document they register is read back, as bytes and decoded as a
// row class. Damaged input must register
// nothing or answer nothing, with error lines only; nothing is read outside the bytes.
// The seeds in fuzz_corpus/group_file_fuzz are written by the group-file writer: a table group
// with an id sheet and a key sheet, and a document group.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/stream.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    engine::Debug::SetEcho(false);
    return true;
  }();
  (void)quiet;
  const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);

  schema::SheetDatabase& sheets = schema::SheetDatabase::Instance();
  std::vector<std::string> added;
  if (auto key = sheets.AddToDatabase(std::make_shared<engine::MemoryStream>(bytes), &added)) {
    std::string type;
    for (const std::string& sheet : added) {
      for (std::uint32_t id : sheets.GetSheetItemIds(sheet)) {
        (void)sheets.GetSheetBytes(sheet, id, &type);
        (void)sheets.GetSheetItems<Velotra::Common::Config::ConfMsgCode>(
            sheet, static_cast<std::int32_t>(id));
      }
      for (const std::string& k : sheets.GetSheetItemKeys(sheet)) {
        (void)sheets.GetSheetBytes(sheet, k, &type);
        (void)sheets.GetSheetItems<Velotra::Common::Config::ConfLang>(sheet, k);
      }
    }
    (void)sheets.RemoveFromDatabase(*key);
  }
  sheets.Reset();

  schema::XmlDatabase& docs = schema::XmlDatabase::Instance();
  std::vector<std::string> names;
  if (auto key = docs.AddToDatabase(std::make_shared<engine::MemoryStream>(bytes), &names)) {
    std::string type;
    for (const std::string& name : names) {
      (void)docs.GetXMLBytes(name, &type);
      (void)docs.Get<Velotra::Common::Config::ConfUIInfo>(name);
    }
    (void)docs.RemoveFromDatabase(*key);
  }
  docs.Reset();
  return 0;
}
