// The configuration group files' common parts: the little-endian reads, a bounded reader that
// checks every read against the file's length, the per-group type-name table and the record
// read shared by the table index (sheet_database.h) and the document index (xml_database.h).
//
// A group file is produced outside the host, so it is outside input: every offset, count and
// length is checked against the stream's length before it is used, and nothing is allocated for
// a count before the bytes it announces are known to be there.
//
// Main thread only (the streams' positions are shared by every sheet or item of a group).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "engine/result.h"
#include "engine/seam.h"
#include "engine/stream.h"

namespace google::protobuf {
class Descriptor;
class Message;
}  // namespace google::protobuf

namespace schema {

// The group files' failure codes (0 is success).
enum class GroupFileCode : int {
  kOk = 0,
  kTruncated = 1,    // a read runs past the end of the file
  kBadOffset = 2,    // an offset points outside the file
  kNameTooLong = 3,  // a group key, sheet or item name longer than 1024 bytes
  kUnknownType = 4,  // a record's type name is no row class the host knows
  kClosed = 5,       // the stream is missing or closed
  kUndecodable = 6,  // a record's payload is no valid encoding of its row class
  kRefused = 7,      // an index refused the group (damaged, or its key already loaded)
};

// "truncated group file", ...; "unknown group file code" for other values.
std::string_view CodeText(GroupFileCode code);

// Longest group key, sheet name or item name.
inline constexpr std::size_t kMaxGroupName = 1024;

// Little-endian reads of exactly 2 or 4 bytes from the stream's position; a short read fails
// with kTruncated.
class DatabaseStreamReader {
 public:
  static engine::Result<std::uint16_t> ReadUShort(engine::Stream& stream);
  static engine::Result<std::int32_t> ReadInt(engine::Stream& stream);
  static engine::Result<std::uint32_t> ReadUInt(engine::Stream& stream);
};

// Reads a group file's header and index from a position on, each read checked against the
// file's length. The first failure sticks: later reads return 0 / empty and status() tells why.
class GroupIndexReader {
 public:
  explicit GroupIndexReader(engine::Stream& stream);

  bool ok() const { return m_status.ok(); }
  const engine::Status& status() const { return m_status; }
  std::int64_t position() const { return m_position; }
  std::int64_t remaining() const { return m_length - m_position; }

  // Moves to an absolute offset, which must lie inside the file.
  void SeekTo(std::int64_t offset);
  std::uint8_t ReadByte();
  std::uint16_t ReadUShort();
  std::int32_t ReadInt();
  std::uint32_t ReadUInt();
  // `length` bytes as a string (no allocation beyond what the file holds).
  std::string ReadBytes(std::size_t length);
  // A name with a 16-bit length of at most kMaxGroupName bytes.
  std::string ReadName();
  // Fails with kTruncated unless `count` items of at least `min_size` bytes each fit in what
  // remains; call before reserving room for them.
  bool Fits(std::uint64_t count, std::uint64_t min_size);
  void Fail(GroupFileCode code, std::string message);

 private:
  bool Take(std::uint8_t* out, std::size_t count);

  engine::Stream& m_stream;
  std::int64_t m_length = 0;
  std::int64_t m_position = 0;
  engine::Status m_status;
};

// The row class a typed read asks for: a descriptor, or a generated class of the schema by its
// default instance and full type name, so that reading rows of that class builds no descriptor
// (only reflection needs them). Copyable; refers to data that lives as long as the process.
class RowClass {
 public:
  // A class known by its descriptor (null for none); implicit, so the descriptor-taking reads
  // keep their form.
  RowClass(const google::protobuf::Descriptor* descriptor) : m_descriptor(descriptor) {}
  // The generated class T (a descriptor only for a class the schema's tables do not list).
  template <class T>
  static const RowClass& Of() {
    static const RowClass kClass = Generated(T::default_instance(), typeid(T));
    return kClass;
  }

  // The class's descriptor, built when it was not yet (null for none).
  const google::protobuf::Descriptor* descriptor() const;
  // The full type name; the empty text for none.
  std::string_view fullName() const;
  // Whether the class is a generated one known without its descriptor.
  bool byName() const { return m_prototype != nullptr; }
  // Its generated class's default instance (byName() only).
  const google::protobuf::Message* prototype() const { return m_prototype; }
  // Whether `row` is of this class (descriptors are compared only for a class known by one).
  bool Holds(const google::protobuf::Message& row) const;
  bool operator==(const RowClass& other) const;

 private:
  RowClass() = default;
  static RowClass Generated(const google::protobuf::Message& prototype, const std::type_info& type);

  const google::protobuf::Descriptor* m_descriptor = nullptr;
  const google::protobuf::Message* m_prototype = nullptr;
  std::string m_fullName;
};

// One group's type names (the trailer of its file) and their resolved row classes, shared by
// the group's sheets or items.
class GroupTypeFinder {
 public:
  GroupTypeFinder(std::string groupKey, std::vector<std::string> typeNames);

  const std::string& groupKey() const { return m_groupKey; }
  const std::vector<std::string>& typeNames() const { return m_typeNames; }
  // The type name at `index`; the empty text when the index names no type.
  const std::string& TypeName(std::uint16_t index) const;
  // The row class of the name at `index` in the generated pool, or else through groupTypeLookup
  // (cached once found, and entered with ProtoBufInheritSupport::AddType); null when the index
  // names no type or the name is no known class yet (it is looked up again at the next call).
  const google::protobuf::Descriptor* Resolve(std::uint16_t index);
  // Whether the name at `index` is the generated class `wanted` names; such a class is entered
  // with ProtoBufInheritSupport::AddType as a resolved one is, without building its descriptor.
  bool IsNamed(std::uint16_t index, const RowClass& wanted);

 private:
  std::string m_groupKey;
  std::vector<std::string> m_typeNames;
  std::vector<const google::protobuf::Descriptor*> m_types;
  std::vector<bool> m_resolved;
  std::vector<bool> m_entered;
};

// Reads the type-name table (16-bit count, then 8-bit-length names) at the reader's position.
std::vector<std::string> ReadTypeNames(GroupIndexReader& reader);

// A record's payload and type name.
struct GroupRecord {
  std::string typeName;
  std::string payload;
};

// Reads the record at `offset`: type index, 32-bit length, payload, with the stored type name as
// it is (no row class is looked up: the scripts decode such bytes by their own schema). A type
// index past the table gives the empty type name; an offset outside the file or a length that
// runs past its end fail.
engine::Result<GroupRecord> ReadGroupRecord(engine::Stream& stream, GroupTypeFinder& types,
                                            std::int32_t offset);

// Decodes the record at `offset` for a reader that asks for rows of class `wanted`: a record whose
// type resolves to `wanted` is decoded as that class; one whose type does not resolve (an index
// past the table or an unknown name) is decoded as `wanted` too; one of any other class gives
// null (the reader passes over it). An offset or length outside the file fails, and so does a
// payload that does not decode (kUndecodable). A record stored under the name of a class wanted
// by name is decoded without resolving (nor building) its descriptor.
engine::Result<std::shared_ptr<google::protobuf::Message>> DecodeGroupRecord(
    engine::Stream& stream, GroupTypeFinder& types, std::int32_t offset, const RowClass& wanted);

// A check of a higher layer for the decoded rows of its classes (the template game-data rows: every
// enumeration value declared, no unknown entries kept), filled by the start-up before rows are
// read; false fails the record as kUndecodable. Null for none.
using GroupRecordCheck = bool (*)(google::protobuf::Message& row);
inline engine::Seam<GroupRecordCheck> groupRecordCheck{"schema.groupRecordCheck", nullptr};

// The row classes of a higher layer that the program builds from a descriptor set of its own
// rather than as generated classes (the template game-data rows), by full type name; asked for a
// stored type name the generated pool does not know. Filled by the start-up before rows are read;
// null for none.
using GroupTypeLookup = const google::protobuf::Descriptor* (*)(std::string_view fullTypeName);
inline engine::Seam<GroupTypeLookup> groupTypeLookup{"schema.groupTypeLookup", nullptr};

// The prototype rows of a class are made from: the generated class's default instance, or for a
// class of another pool a dynamic message's (made once per class, kept for the process's life).
// Null for a null class. Any thread.
const google::protobuf::Message* RowPrototype(const google::protobuf::Descriptor* type);

}  // namespace schema
