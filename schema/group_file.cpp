/*
 * Reads rows out of a binary group file: a record is a type index, a payload length and a protobuf
 * payload, with numbers stored low byte first. GroupIndexReader tracks its position against the
 * stream's length and keeps its first failure, so a chain of reads can be tested once at the end.
 * GroupTypeFinder turns a type index into a name or a descriptor, and RowClass describes the class
 * the caller wants. DecodeGroupRecord joins them: it reads the record's bytes, settles which class
 * to build, then parses the payload and runs the optional check.
 */
#include "schema/group_file.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

#include <utility>

#include "schema/proto_buf_inherit_support.h"
#include "schema/wire_format.h"
#include "schema/wire_rules_table.h"

namespace schema {

std::string_view CodeText(GroupFileCode code) {
  switch (code) {
    case GroupFileCode::kOk:
      return "ok";
    case GroupFileCode::kTruncated:
      return "truncated group file";
    case GroupFileCode::kBadOffset:
      return "offset outside the group file";
    case GroupFileCode::kNameTooLong:
      return "name longer than 1024 bytes";
    case GroupFileCode::kUnknownType:
      return "unknown row type";
    case GroupFileCode::kClosed:
      return "group file stream missing or closed";
    case GroupFileCode::kUndecodable:
      return "row does not decode";
    case GroupFileCode::kRefused:
      return "group refused by its index";
  }
  // Reached only by a value that matches no case, such as an integer cast to the enumeration.
  return "unknown group file code";
}

namespace {

// One Read may deliver fewer bytes than asked for, so this loops until count is reached. Zero or a
// negative result counts as failure, and out may then be partly filled.
bool ReadExactly(engine::Stream& stream, std::uint8_t* out, int count) {
  int got = 0;
  while (got < count) {
    const int n = stream.Read(out, got, count - got);
    if (n <= 0) return false;
    got += n;
  }
  return true;
}

// Starts from the last byte, the most significant one: {0x34, 0x12} gives 0x12 first, then 0x12 <<
// 8 | 0x34 = 0x1234. More than four bytes would push the high ones out of the result.
std::uint32_t LittleEndian(const std::uint8_t* b, int count) {
  std::uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

engine::Status Truncated() {
  return engine::Failure(GroupFileCode::kTruncated,
                         std::string(CodeText(GroupFileCode::kTruncated)));
}

}  // namespace

// Reads from wherever the stream stands. Unlike GroupIndexReader, nothing is remembered after a
// failure, so the caller has to test each result.
engine::Result<std::uint16_t> DatabaseStreamReader::ReadUShort(engine::Stream& stream) {
  std::uint8_t b[2];
  if (!ReadExactly(stream, b, 2)) return Truncated();
  return static_cast<std::uint16_t>(LittleEndian(b, 2));
}

engine::Result<std::int32_t> DatabaseStreamReader::ReadInt(engine::Stream& stream) {
  std::uint8_t b[4];
  if (!ReadExactly(stream, b, 4)) return Truncated();
  return static_cast<std::int32_t>(LittleEndian(b, 4));
}

engine::Result<std::uint32_t> DatabaseStreamReader::ReadUInt(engine::Stream& stream) {
  std::uint8_t b[4];
  if (!ReadExactly(stream, b, 4)) return Truncated();
  return LittleEndian(b, 4);
}

// On a closed stream the reader starts out failed and its reads return zeros or empty strings.
// Otherwise the length is taken once here, and the seek to 0 makes m_position agree with the
// stream.
GroupIndexReader::GroupIndexReader(engine::Stream& stream) : m_stream(stream) {
  if (stream.IsClosed()) {
    Fail(GroupFileCode::kClosed, "the stream is closed");
    return;
  }
  m_length = stream.Length();
  SeekTo(0);
}

// Later failures are mostly consequences of the first, so only the first code and message are
// kept.
void GroupIndexReader::Fail(GroupFileCode code, std::string message) {
  if (m_status.ok()) m_status = engine::Failure(code, std::move(message));
}

void GroupIndexReader::SeekTo(std::int64_t offset) {
  if (!ok()) return;
  // An offset equal to the length is accepted as the end of the file; it is the next read of a
  // byte that fails there. The range is tested first, so Seek is not called with an offset outside
  // it.
  if (offset < 0 || offset > m_length ||
      m_stream.Seek(offset, engine::SeekOrigin::Begin) != offset) {
    Fail(GroupFileCode::kBadOffset, "offset " + std::to_string(offset) + " outside a file of " +
                                        std::to_string(m_length) + " bytes");
    return;
  }
  m_position = offset;
}

// All reads of this class that consume bytes pass through here. On failure m_position stays at the
// start of the failed read, which is the byte the message names, and the kept failure stops
// further reads.
bool GroupIndexReader::Take(std::uint8_t* out, std::size_t count) {
  if (!ok()) return false;
  if (static_cast<std::uint64_t>(remaining()) < count ||
      !ReadExactly(m_stream, out, static_cast<int>(count))) {
    Fail(GroupFileCode::kTruncated,
         "truncated at byte " + std::to_string(m_position) + " of " + std::to_string(m_length));
    return false;
  }
  m_position += static_cast<std::int64_t>(count);
  return true;
}

// A failed read also gives 0, as do the wider reads below, so only ok() tells it from a stored
// zero.
std::uint8_t GroupIndexReader::ReadByte() {
  std::uint8_t b = 0;
  return Take(&b, 1) ? b : 0;
}

std::uint16_t GroupIndexReader::ReadUShort() {
  std::uint8_t b[2];
  return Take(b, 2) ? static_cast<std::uint16_t>(LittleEndian(b, 2)) : 0;
}

std::int32_t GroupIndexReader::ReadInt() { return static_cast<std::int32_t>(ReadUInt()); }

std::uint32_t GroupIndexReader::ReadUInt() {
  std::uint8_t b[4];
  return Take(b, 4) ? LittleEndian(b, 4) : 0;
}

std::string GroupIndexReader::ReadBytes(std::size_t length) {
  // Tested before the string is allocated, so a wrong length in the file cannot ask for more
  // memory than the file has bytes left.
  if (!Fits(length, 1)) return {};
  std::string out(length, '\0');
  if (length > 0 && !Take(reinterpret_cast<std::uint8_t*>(out.data()), length)) return {};
  return out;
}

std::string GroupIndexReader::ReadName() {
  const std::uint16_t length = ReadUShort();
  if (ok() && length > kMaxGroupName) {
    // The position is already past the two-byte length, so 2 is taken off to name the byte where
    // the length starts.
    Fail(GroupFileCode::kNameTooLong, "a name of " + std::to_string(length) + " bytes at byte " +
                                          std::to_string(m_position - 2));
    return {};
  }
  return ReadBytes(length);
}

bool GroupIndexReader::Fits(std::uint64_t count, std::uint64_t min_size) {
  if (!ok()) return false;
  // Divides instead of multiplying, as count * min_size could overflow. With 10 bytes left and a
  // min_size of 4 the limit is 10 / 4 = 2, so a count of 3 is refused. Nothing is consumed.
  if (count > static_cast<std::uint64_t>(remaining()) / (min_size == 0 ? 1 : min_size)) {
    Fail(GroupFileCode::kTruncated, "a count of " + std::to_string(count) + " at byte " +
                                        std::to_string(m_position) + " runs past the end of " +
                                        std::to_string(m_length) + " bytes");
    return false;
  }
  return true;
}

// The three parallel vectors take their size from the member, since the parameter has been moved
// from by then. This relies on m_typeNames being declared before them in the class.
GroupTypeFinder::GroupTypeFinder(std::string groupKey, std::vector<std::string> typeNames)
    : m_groupKey(std::move(groupKey)),
      m_typeNames(std::move(typeNames)),
      m_types(m_typeNames.size(), nullptr),
      m_resolved(m_typeNames.size(), false),
      m_entered(m_typeNames.size(), false) {}

const std::string& GroupTypeFinder::TypeName(std::uint16_t index) const {
  static const std::string kNone;
  return index < m_typeNames.size() ? m_typeNames[index] : kNone;
}

// Looks in the generated pool first and then asks the optional lookup hook. Only a found type is
// cached, and it is registered with ProtoBufInheritSupport at that moment.
const google::protobuf::Descriptor* GroupTypeFinder::Resolve(std::uint16_t index) {
  if (index >= m_typeNames.size()) return nullptr;
  if (!m_resolved[index]) {
    // A name found nowhere is looked up again next time (a class may be known later).
    m_types[index] = google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
        m_typeNames[index]);
    const GroupTypeLookup lookup = *groupTypeLookup;
    if (m_types[index] == nullptr && lookup != nullptr) m_types[index] = lookup(m_typeNames[index]);
    if (m_types[index] == nullptr) return nullptr;
    m_resolved[index] = true;
    ProtoBufInheritSupport::AddType(m_types[index]);
  }
  return m_types[index];
}

// Compares names only, so a record of the wanted class needs no descriptor lookup. The name is
// registered on its first match, unless Resolve has already registered the type.
bool GroupTypeFinder::IsNamed(std::uint16_t index, const RowClass& wanted) {
  if (index >= m_typeNames.size() || !wanted.byName() || m_typeNames[index] != wanted.fullName()) {
    return false;
  }
  if (!m_resolved[index] && !m_entered[index]) {
    m_entered[index] = true;
    ProtoBufInheritSupport::AddGeneratedType(m_typeNames[index]);
  }
  return true;
}

RowClass RowClass::Generated(const google::protobuf::Message& prototype,
                             const std::type_info& type) {
  RowClass made;
  made.m_fullName = SchemaClassName(type);
  // Without a schema name the class is identified by its descriptor. Otherwise only the
  // prototype's address is kept, so the prototype must outlive this object.
  if (made.m_fullName.empty()) {
    made.m_descriptor = prototype.GetDescriptor();
  } else {
    made.m_prototype = &prototype;
  }
  return made;
}

const google::protobuf::Descriptor* RowClass::descriptor() const {
  return m_prototype != nullptr ? m_prototype->GetDescriptor() : m_descriptor;
}

// The view may point into m_fullName, so it must not be used after this RowClass is gone.
std::string_view RowClass::fullName() const {
  if (m_prototype != nullptr) return m_fullName;
  return m_descriptor != nullptr ? std::string_view(m_descriptor->full_name()) : std::string_view();
}

bool RowClass::Holds(const google::protobuf::Message& row) const {
  // A generated class is its own C++ type, and every row of a class of the generated pool is an
  // instance of it (RowPrototype).
  if (m_prototype != nullptr) return typeid(row) == typeid(*m_prototype);
  // Descriptors are compared by address: a type of the same name from another pool does not match.
  return m_descriptor != nullptr && row.GetDescriptor() == m_descriptor;
}

bool RowClass::operator==(const RowClass& other) const {
  // Two generated classes are compared without asking for descriptors; a mixed pair has to fall
  // back on them.
  if (m_prototype != nullptr && other.m_prototype != nullptr) {
    return m_prototype == other.m_prototype;
  }
  return descriptor() == other.descriptor();
}

const google::protobuf::Message* RowPrototype(const google::protobuf::Descriptor* type) {
  if (type == nullptr) return nullptr;
  // Rows of generated types must be instances of the compiled class, because RowClass::Holds
  // compares C++ types.
  if (type->file()->pool() == google::protobuf::DescriptorPool::generated_pool()) {
    return google::protobuf::MessageFactory::generated_factory()->GetPrototype(type);
  }
  // Its sub-rows of generated classes are generated messages. Never destroyed: rows made from its
  // prototypes may outlive any static.
  static google::protobuf::DynamicMessageFactory* const factory = [] {
    auto* made = new google::protobuf::DynamicMessageFactory();
    made->SetDelegateToGeneratedFactory(true);
    return made;
  }();
  return factory->GetPrototype(type);
}

std::vector<std::string> ReadTypeNames(GroupIndexReader& reader) {
  const std::uint16_t count = reader.ReadUShort();
  std::vector<std::string> names;
  // Each name takes at least its one length byte, hence a minimum size of 1.
  if (!reader.Fits(count, 1)) return names;
  names.reserve(count);
  for (std::uint16_t i = 0; i < count && reader.ok(); ++i) {
    names.push_back(reader.ReadBytes(reader.ReadByte()));
  }
  // A partial list is dropped. An empty result can therefore mean no names or a failure, and
  // reader.ok() tells which.
  if (!reader.ok()) names.clear();
  return names;
}

namespace {

// The record's type index and payload, whatever the type index names.
engine::Result<GroupRecord> ReadRecordBytes(engine::Stream& stream, GroupTypeFinder& types,
                                            std::int32_t offset, std::uint16_t* typeIndex) {
  GroupIndexReader reader(stream);
  reader.SeekTo(offset);
  *typeIndex = reader.ReadUShort();
  const std::int32_t length = reader.ReadInt();
  // Has to come before the cast to size_t below, which would turn -1 into a huge length.
  if (reader.ok() && length < 0) {
    reader.Fail(GroupFileCode::kTruncated,
                "a negative record length at byte " + std::to_string(reader.position() - 4));
  }
  GroupRecord record;
  if (reader.ok()) record.payload = reader.ReadBytes(static_cast<std::size_t>(length));
  if (!reader.ok()) {
    return engine::Failure(engine::CodeOf<GroupFileCode>(reader.status()),
                           "record at " + std::to_string(offset) + " of group '" +
                               types.groupKey() + "': " + reader.status().message());
  }
  // A type index outside the table is no failure here; it just leaves the name empty.
  record.typeName = types.TypeName(*typeIndex);
  return record;
}

}  // namespace

engine::Result<GroupRecord> ReadGroupRecord(engine::Stream& stream, GroupTypeFinder& types,
                                            std::int32_t offset) {
  std::uint16_t typeIndex = 0;
  return ReadRecordBytes(stream, types, offset, &typeIndex);
}

// Has three outcomes: a row, a failure, or a success holding a null pointer, which means the
// record belongs to another class than the wanted one. Callers must test the pointer as well as
// the status.
engine::Result<std::shared_ptr<google::protobuf::Message>> DecodeGroupRecord(
    engine::Stream& stream, GroupTypeFinder& types, std::int32_t offset, const RowClass& wanted) {
  std::uint16_t typeIndex = 0;
  auto record = ReadRecordBytes(stream, types, offset, &typeIndex);
  if (!record) return record.status();
  const google::protobuf::Message* prototype = nullptr;
  std::string_view as;
  if (types.IsNamed(typeIndex, wanted)) {
    // Stored under the wanted generated class's own name, which resolves to that class.
    prototype = wanted.prototype();
    as = wanted.fullName();
  } else {
    const google::protobuf::Descriptor* wantedType = wanted.descriptor();
    const google::protobuf::Descriptor* stored = types.Resolve(typeIndex);
    // A stored type that inherits from the wanted one is accepted, and the row is then built as
    // the stored type.
    if (stored != nullptr && !ProtoBufInheritSupport::IsA(stored, wantedType)) {
      return std::shared_ptr<google::protobuf::Message>();
    }
    // A schema class the program carries no code for is still another class than the wanted one.
    if (stored == nullptr && detail::IsLeftOutClass(types.TypeName(typeIndex))) {
      return std::shared_ptr<google::protobuf::Message>();
    }
    // A name that resolves to nothing and is not a left-out class is decoded as the wanted class.
    const google::protobuf::Descriptor* type = stored != nullptr ? stored : wantedType;
    prototype = RowPrototype(type);
    if (type != nullptr) as = type->full_name();
  }
  if (prototype == nullptr) {
    return engine::Failure(GroupFileCode::kUnknownType, "record at " + std::to_string(offset) +
                                                            " of group '" + types.groupKey() +
                                                            "': no row class to decode it as");
  }
  std::shared_ptr<google::protobuf::Message> row(prototype->New());
  // The hook is copied once, so the null test and the call use the same value. It runs only on a
  // row that has parsed.
  const GroupRecordCheck check = *groupRecordCheck;
  if (!row->ParseFromString(record->payload) || (check != nullptr && !check(*row))) {
    return engine::Failure(GroupFileCode::kUndecodable,
                           "record at " + std::to_string(offset) + " of group '" +
                               types.groupKey() + "': the payload is no " + std::string(as));
  }
  return row;
}

}  // namespace schema
