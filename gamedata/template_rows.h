// The template game-data rows: the registry of the row classes by full type name
// ("Velotra.Common.Config." and the class name), the checked decoder that turns a stored record
// into a row, and the rows' text form "[Name]{field:value, ...}". The classes are those of
// gamedata/proto, built at run time from the rows' descriptor set the program carries, one file
// when a name of it is first looked up, and read by reflection (dynamic messages); the schema's
// PBDailyBuyConsume, which they share, is its generated class. Any thread; the registry is built
// once on first use and never changes; the rows handed out belong to the caller.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace gamedata {

// The files that declare the template rows and their enumerations, in a fixed order (all of them
// built on the first call).
const std::vector<const google::protobuf::FileDescriptor*>& TemplateRowFiles();

// A message class of the row files by full type name, nested ones included, or one of the
// generated pool beneath them; null for a name neither declares. Builds only the file that
// declares it. Installed into the configuration store (schema::groupTypeLookup), which then
// resolves stored rows of these classes by their type names.
const google::protobuf::Descriptor* FindRowClass(std::string_view fullTypeName);

// Every template row class, by file and then in declaration order.
const std::vector<const google::protobuf::Descriptor*>& TemplateRowTypes();

// The row class of a full type name; null for a name that names no template row.
const google::protobuf::Descriptor* FindTemplateRowType(std::string_view fullTypeName);

// A new empty row of a template row class (its lists empty, every other field at its starting
// value); null for a class that is no template row.
std::unique_ptr<google::protobuf::Message> NewTemplateRow(const google::protobuf::Descriptor* type);

// Whether a template row class has an XML form: all but the 26 protobuf-only classes. Installed
// into the schema's XML reader (schema::xmlFormCheck), which then reads these rows: root named
// after the class, scalars as attributes, lists and sub-rows as elements named after the field.
bool HasTemplateXmlForm(const google::protobuf::Descriptor* type);

// The enumeration a plain 32-bit number field of a template row carries (a field that starts at 0,
// which its enumeration does not declare), or null. Installed into the schema's XML reader
// (schema::xmlCarriedEnum), which then reads such an attribute by enumerator name.
const google::protobuf::EnumDescriptor* CarriedTemplateEnum(
    const google::protobuf::FieldDescriptor* field);

// Decodes a stored record into `row` (replaced only on success). Standard merge rules; an entry
// with a tag the class does not declare is skipped and not kept. Fails as a whole with a
// schema::Code: kMalformed for bytes that are no valid record, kUndeclaredEnum for an enumeration
// field (at any depth) holding a number its enumeration does not declare, kTooLarge past 2 GiB,
// kNotSchemaClass for a class that is no template row.
[[nodiscard]] engine::Status DecodeTemplateRow(std::string_view bytes,
                                               google::protobuf::Message* row);

// The configuration store's check of a decoded record (schema::groupRecordCheck): for a
// template row, whether every enumeration value is declared (its unknown entries are dropped);
// true for any other class.
bool CheckTemplateRecord(google::protobuf::Message& row);

// Decodes a record stored under a full type name into a new row of that class.
engine::Result<std::unique_ptr<google::protobuf::Message>> DecodeTemplateRow(
    std::string_view fullTypeName, std::string_view bytes);

// The text form of a template row: "[", the class name, "]{", each field in declaration order as
// "name:value" separated by ", ", and "}". Numbers in decimal, booleans "True"/"False", an
// enumeration value by its name (the decimal number for one its enumeration lacks, such as a
// field's starting 0), texts as they are, sub-rows by their own text form, an absent text or
// sub-row as nothing, lists as "[a, b]". PBEnumDefine, which has no fields, has none (nullopt).
std::optional<std::string> TemplateRowText(const google::protobuf::Message& row);

}  // namespace gamedata
