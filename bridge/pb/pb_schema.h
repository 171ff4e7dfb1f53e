// The schema behind the "pb" Lua module: the descriptor sets loaded so far, built into one
// libprotobuf DescriptorPool, and the per-message field plans the codec walks. Owned by the Lua
// state's pb state (one per lua_State); main thread only. Plans and descriptors returned by the
// lookups stay valid until the next successful Load() or Clear(), or, while Hold() is in force,
// until the last hold is released.
#pragma once

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/descriptor_database.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/result.h"

namespace bridge::pb {

struct MessagePlan;
class TypeSet;  // one version of the loaded types (pb_schema.cpp)

// How one field is read and written; fields of a plan are sorted by number.
struct FieldPlan {
  const google::protobuf::FieldDescriptor* field = nullptr;
  uint32_t number = 0;
  google::protobuf::FieldDescriptor::Type type = google::protobuf::FieldDescriptor::TYPE_INT32;
  uint32_t wireType = 0;  // of one element
  bool repeated = false;
  bool packed = false;
  bool packable = false;  // a repeated number: both wire forms are read
  bool implicit = false;  // no presence (proto3 singular): zero values are not written
  bool isMap = false;
  bool plainScalar = false;  // singular, outside any oneof, a number, enum or string
  uint32_t slotTag = 0;      // plainScalar: the tag of an element (number and wire type), else 0
  int oneof = -1;            // index of a real oneof in the message, or -1
  int nameIndex = 0;         // index of the field's name string in the plan's Lua name table
  int planIndex = 0;         // 1 + index of the field in the plan's fields
  const google::protobuf::EnumDescriptor* enumType = nullptr;
  const google::protobuf::Descriptor* messageType = nullptr;
  mutable const MessagePlan* messagePlan = nullptr;  // resolved on first use
  TypeSet* types = nullptr;  // the version of the types the plan belongs to (resolves in it)
  // The encoded tag of one element (its own wire type) and of the packed form.
  uint8_t tag[5] = {};
  uint8_t tagSize = 0;
  uint8_t packedTag[5] = {};
  uint8_t packedTagSize = 0;
  // Enum fields: the name libprotobuf gives each number from enumBase on (the first value defined
  // with it), nullptr for gaps; empty when the numbers are too spread out.
  int32_t enumBase = 0;
  std::vector<const std::string*> enumNames;

  // The name of an enum number as FindValueByNumber gives it, or nullptr when none.
  const std::string* EnumName(int32_t n) const {
    int64_t i = static_cast<int64_t>(n) - enumBase;
    if (!enumNames.empty()) {
      return i >= 0 && i < static_cast<int64_t>(enumNames.size())
                 ? enumNames[static_cast<size_t>(i)]
                 : nullptr;
    }
    const google::protobuf::EnumValueDescriptor* v = enumType->FindValueByNumber(n);
    return v ? &v->name() : nullptr;
  }
};

// Where a type's compiled fast path stands (see pb_fast.h), for decode and for encode.
struct FastCodecState {
  uint64_t generation = 0;  // of the pb state's fast paths this record is about
  enum Stage : uint8_t { kWarming, kRunning, kNone } stage = kWarming;
  uint32_t calls = 0;
};

struct MessagePlan {
  const google::protobuf::Descriptor* descriptor = nullptr;
  std::string fullName;  // with the leading dot: ".pkg.Name"
  bool proto3 = false;
  bool isMapEntry = false;
  std::vector<FieldPlan> fields;  // by number
  std::vector<int16_t> byNumber;  // number -> index in fields, -1 if none (small numbers)
  std::unordered_map<uint32_t, int> bigNumbers;  // numbers beyond byNumber
  struct Oneof {
    std::string name;
    std::vector<int> members;  // indices in fields
  };
  std::vector<Oneof> oneofs;  // the real oneofs
  int luaSlot = 0;            // index of this plan's name table in the Lua cache
  // The decoder's layout of the stack slots of this type's tables with the small plain
  // sub-messages taken in (see pb_decode.cpp), made on first use: per field its slot, or minus
  // the slot that marks a sub-message present (its fields' slots follow).
  mutable int8_t flatLayout = 0;  // 0: not made yet, 1: no field taken in, 2: made
  mutable int32_t flatCount = 0;  // slots in all
  mutable std::vector<int32_t> flatSlots;
  mutable FastCodecState fast[2];  // decode, encode

  const FieldPlan* FindNumber(uint32_t number) const {
    if (number < byNumber.size()) {
      int16_t i = byNumber[number];
      return i < 0 ? nullptr : &fields[static_cast<size_t>(i)];
    }
    auto it = bigNumbers.find(number);
    return it == bigNumbers.end() ? nullptr : &fields[static_cast<size_t>(it->second)];
  }
};

class Schema {
 public:
  Schema();
  ~Schema();
  Schema(const Schema&) = delete;
  Schema& operator=(const Schema&) = delete;

  // Failure codes of Load, with the texts their messages start with.
  enum Error : int {
    kInvalidSet = 1,   // "invalid descriptor set" (unparsable, a file without a name, a file that
                       // cannot be added)
    kCannotBuild = 2,  // the pool's own errors, or "cannot build file <name>"
  };

  // Parses a serialized FileDescriptorSet and builds it together with everything loaded before
  // (imports resolve within the set and against earlier loads; a file loaded again under the same
  // name replaces the earlier one). On failure keeps the previous schema untouched.
  // `offset`, when given, is set to how far the set was read: its size on success; when the bytes
  // are not a well-formed set, the start of the first top-level entry that cannot be read; when
  // the set cannot be built, the end of the entry of the file at fault if the failure is one of
  // the set's files, else the set's size.
  engine::Status Load(std::string_view bytes, size_t* offset = nullptr);

  // Forgets every type.
  void Clear();
  // Hides one type (message or enum) from lookups, and the fields holding it from the messages
  // that have them, until a later load defines it again.
  void Remove(std::string_view name);

  // Hides one field (or extension) of a message type from the codec and the queries until the
  // type is loaded again.
  void RemoveField(std::string_view type, std::string_view field);
  // The fields scripts see in a message type: its declared fields, then the extensions loaded for
  // it (an extension whose name a declared field already has is left out), without removed ones.
  std::vector<const google::protobuf::FieldDescriptor*> FieldsOf(
      const google::protobuf::Descriptor* d) const;

  // Lookups by full name, with or without the leading dot; nullptr when unknown.
  const MessagePlan* FindMessage(std::string_view name);
  const google::protobuf::EnumDescriptor* FindEnum(std::string_view name) const;
  const google::protobuf::Descriptor* FindDescriptor(std::string_view name) const;

  // The plan of a descriptor of this pool, built on first use.
  const MessagePlan* PlanOf(const google::protobuf::Descriptor* descriptor);
  // The plan of a message field's type, in the version of the types the field's plan belongs to
  // (a call that began before a load or clear goes on over the types it began with).
  static const MessagePlan* Resolve(const FieldPlan& field) {
    if (!field.messagePlan) field.messagePlan = ResolveIn(field);
    return field.messagePlan;
  }

  // Every message and enum, nested ones included, in load order.
  struct TypeEntry {
    const google::protobuf::Descriptor* message = nullptr;
    const google::protobuf::EnumDescriptor* enumType = nullptr;
  };
  std::vector<TypeEntry> Types() const;

  // Bumped by every change; callers holding plans or Lua caches rebuild them when it moves.
  uint64_t Generation() const { return m_Generation; }
  // Plans created since the cache was last rebuilt get slots counted from 1.
  int PlanCount() const;

  // Held by every encode and decode call while it runs (see StateInUse in pb_state.h): a load or
  // clear meanwhile retires the types it replaces instead of freeing them, and they are freed
  // when the last hold is released. Holds nest.
  void Hold() { ++m_Users; }
  void Release() {
    if (--m_Users == 0 && m_FreeRetired) FreeRetired();
  }
  // Tests: the versions of the types kept for calls that began over them (or, after a clear of
  // one type or field, until the next load).
  size_t RetiredVersions() const { return m_Retired.size(); }

 private:
  static const MessagePlan* ResolveIn(const FieldPlan& field);
  // Makes `next` the current version, keeping the one it replaces while calls may use it.
  // `reload`: a load or full clear, after which no retired version is needed once no call runs.
  void Replace(std::unique_ptr<TypeSet> next, bool reload);
  void FreeRetired();

  std::vector<google::protobuf::FileDescriptorProto> m_Files;  // in build order
  std::unique_ptr<TypeSet> m_Types;                            // the current version, never null
  // Versions replaced: those retired by Remove/RemoveField are kept until the next Load or Clear
  // (at most about kMaxRetiredPlans of their plans while no call runs); those retired by a Load
  // or Clear until no call runs.
  static constexpr size_t kMaxRetiredPlans = 4096;
  std::vector<std::unique_ptr<TypeSet>> m_Retired;
  size_t m_RetiredPlans = 0;
  bool m_FreeRetired = false;  // a load or clear happened while a call ran
  uint32_t m_Users = 0;        // holds in force
  uint64_t m_Generation = 1;
};

// The type name libprotobuf and the Lua queries use for a field's type ("int32", "string", or the
// dotted full name of a message or enum).
std::string FieldTypeName(const google::protobuf::FieldDescriptor* field);

}  // namespace bridge::pb
