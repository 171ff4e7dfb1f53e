#include "bridge/pb/pb_schema.h"

#include "bridge/pb/pb_wire.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace bridge::pb {

namespace gp = google::protobuf;

namespace {

class CollectErrors : public gp::DescriptorPool::ErrorCollector {
 public:
  void AddError(const std::string& filename, const std::string& element_name,
                const gp::Message* /*descriptor*/, ErrorLocation /*location*/,
                const std::string& message) override {
    if (m_Text.empty()) m_FirstFile = filename;
    if (!m_Text.empty()) m_Text += "; ";
    m_Text += filename;
    if (!element_name.empty()) m_Text += ": " + element_name;
    m_Text += ": " + message;
  }
  void AddWarning(const std::string&, const std::string&, const gp::Message*, ErrorLocation,
                  const std::string&) override {}
  const std::string& Text() const { return m_Text; }
  // The file the first error is about (empty when none came).
  const std::string& FirstFile() const { return m_FirstFile; }

 private:
  std::string m_Text;
  std::string m_FirstFile;
};

// A serialized FileDescriptorSet read entry by entry at its top level.
struct SetScan {
  std::vector<size_t> fileEnds;  // per file entry, in the set's order: the offset just past it
  size_t stop = 0;  // the start of the first entry that cannot be read, or the size when all can
};

// Reads the top-level entries of a set with the wire reader; `parse`: each entry must also parse
// on its own as libprotobuf reads it (a file entry whose contents are not a file stops there).
SetScan ScanSet(std::string_view bytes, bool parse) {
  SetScan scan;
  WireReader in(bytes.data(), bytes.data() + bytes.size());
  while (!in.AtEnd()) {
    const char* start = in.Pos();
    uint64_t tag = 0;
    bool read = in.ReadVarint(&tag) && tag <= UINT32_MAX && (tag >> 3) != 0 &&
                (tag & 7) != kWireEndGroup &&
                in.SkipValue(static_cast<uint32_t>(tag >> 3), static_cast<uint32_t>(tag & 7), 0);
    if (read && parse) {
      gp::FileDescriptorSet one;
      read = one.ParseFromArray(start, static_cast<int>(in.Pos() - start));
    }
    if (!read) {
      scan.stop = static_cast<size_t>(start - bytes.data());
      return scan;
    }
    if (tag == ((1u << 3) | kWireBytes))
      scan.fileEnds.push_back(static_cast<size_t>(in.Pos() - bytes.data()));
  }
  scan.stop = bytes.size();
  return scan;
}

std::string_view StripDot(std::string_view name) {
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  return name;
}

void CollectTypes(const gp::Descriptor* d, std::vector<Schema::TypeEntry>* out) {
  out->push_back({d, nullptr});
  for (int i = 0; i < d->nested_type_count(); ++i) CollectTypes(d->nested_type(i), out);
  for (int i = 0; i < d->enum_type_count(); ++i) out->push_back({nullptr, d->enum_type(i)});
}

void CollectNames(const gp::DescriptorProto& d, const std::string& scope,
                  std::vector<std::string>* out) {
  std::string name = scope.empty() ? d.name() : scope + "." + d.name();
  out->push_back(name);
  for (const auto& n : d.nested_type()) CollectNames(n, name, out);
  for (const auto& e : d.enum_type()) out->push_back(name + "." + e.name());
}

void IndexTypes(const gp::DescriptorProto& d, const std::string& scope, const std::string& file,
                std::unordered_map<std::string, std::string>* out) {
  std::string name = scope + "." + d.name();
  out->emplace(name, file);
  for (const auto& n : d.nested_type()) IndexTypes(n, name, file, out);
  for (const auto& e : d.enum_type()) out->emplace(name + "." + e.name(), file);
}

void CollectReferences(const gp::FieldDescriptorProto& f, std::vector<const std::string*>* out) {
  if (f.has_type_name()) out->push_back(&f.type_name());
  if (f.has_extendee()) out->push_back(&f.extendee());
}

void CollectReferences(const gp::DescriptorProto& d, std::vector<const std::string*>* out) {
  for (const auto& f : d.field()) CollectReferences(f, out);
  for (const auto& f : d.extension()) CollectReferences(f, out);
  for (const auto& n : d.nested_type()) CollectReferences(n, out);
}

// Of the items sharing a key, only the last stays (a later declaration replaces an earlier one).
template <class T, class Keep>
void KeepLast(google::protobuf::RepeatedPtrField<T>* items, Keep keep) {
  std::vector<bool> kept(static_cast<size_t>(items->size()));
  for (int i = items->size() - 1; i >= 0; --i) kept[static_cast<size_t>(i)] = keep(items->Get(i));
  google::protobuf::RepeatedPtrField<T> out;
  for (int i = 0; i < items->size(); ++i) {
    if (kept[static_cast<size_t>(i)]) out.Add()->Swap(items->Mutable(i));
  }
  items->Swap(&out);
}

void TidyEnum(gp::EnumDescriptorProto* e) {
  std::unordered_set<std::string> names;
  KeepLast(e->mutable_value(),
           [&](const gp::EnumValueDescriptorProto& v) { return names.insert(v.name()).second; });
  std::unordered_set<int> numbers;
  for (const auto& v : e->value()) {
    if (!numbers.insert(v.number()).second) e->mutable_options()->set_allow_alias(true);
  }
  e->clear_reserved_range();
  e->clear_reserved_name();
}

// What the pool refuses in a message and only a compiler needs to check: a field name or number
// (or a nested type name) declared twice keeps its last declaration, a oneof without fields is
// dropped, and reserved numbers and names are forgotten.
void TidyMessage(gp::DescriptorProto* d) {
  std::unordered_set<std::string> names;
  std::unordered_set<int> numbers;
  KeepLast(d->mutable_field(), [&](const gp::FieldDescriptorProto& f) {
    bool fresh = !names.count(f.name()) && !numbers.count(f.number());
    names.insert(f.name());
    numbers.insert(f.number());
    return fresh;
  });
  std::unordered_set<std::string> types;
  KeepLast(d->mutable_nested_type(),
           [&](const gp::DescriptorProto& n) { return types.insert(n.name()).second; });
  KeepLast(d->mutable_enum_type(),
           [&](const gp::EnumDescriptorProto& e) { return types.insert(e.name()).second; });
  std::vector<int> remap(static_cast<size_t>(d->oneof_decl_size()), -1);
  for (const auto& f : d->field()) {
    if (f.has_oneof_index() && f.oneof_index() >= 0 && f.oneof_index() < d->oneof_decl_size())
      remap[static_cast<size_t>(f.oneof_index())] = 0;
  }
  int next = 0;
  for (int& to : remap) to = to < 0 ? -1 : next++;
  if (next < d->oneof_decl_size()) {
    int at = 0;
    google::protobuf::RepeatedPtrField<gp::OneofDescriptorProto> used;
    for (auto& o : *d->mutable_oneof_decl()) {
      if (remap[static_cast<size_t>(at++)] >= 0) used.Add()->Swap(&o);
    }
    d->mutable_oneof_decl()->Swap(&used);
    for (auto& f : *d->mutable_field()) {
      if (f.has_oneof_index() && f.oneof_index() >= 0 &&
          static_cast<size_t>(f.oneof_index()) < remap.size())
        f.set_oneof_index(remap[static_cast<size_t>(f.oneof_index())]);
    }
  }
  d->clear_reserved_range();
  d->clear_reserved_name();
  for (auto& n : *d->mutable_nested_type()) TidyMessage(&n);
  for (auto& e : *d->mutable_enum_type()) TidyEnum(&e);
}

// Collects the full names of the enums without values and drops them: the pool cannot build one,
// and a field of such a type carries its numbers as they come (see LoosenEmptyEnums).
template <class Container>
void TakeEmptyEnums(Container* c, const std::string& scope, std::unordered_set<std::string>* out) {
  KeepLast(c->mutable_enum_type(), [&](const gp::EnumDescriptorProto& e) {
    if (e.value_size() > 0) return true;
    out->insert(scope + "." + e.name());
    return false;
  });
}
void TakeEmptyEnums(gp::DescriptorProto* d, const std::string& scope,
                    std::unordered_set<std::string>* out) {
  std::string name = scope + "." + d->name();
  TakeEmptyEnums<gp::DescriptorProto>(d, name, out);
  for (auto& n : *d->mutable_nested_type()) TakeEmptyEnums(&n, name, out);
}
void LoosenEmptyEnums(gp::FieldDescriptorProto* f, const std::unordered_set<std::string>& empty) {
  if (f->type() != gp::FieldDescriptorProto::TYPE_ENUM || !empty.count(f->type_name())) return;
  f->set_type(gp::FieldDescriptorProto::TYPE_INT32);
  f->clear_type_name();
  f->clear_default_value();
}
void LoosenEmptyEnums(gp::DescriptorProto* d, const std::unordered_set<std::string>& empty) {
  for (auto& f : *d->mutable_field()) LoosenEmptyEnums(&f, empty);
  for (auto& f : *d->mutable_extension()) LoosenEmptyEnums(&f, empty);
  for (auto& n : *d->mutable_nested_type()) LoosenEmptyEnums(&n, empty);
}

// The files as the pool can build them, given in load order: a top-level type that a later file
// (or a later declaration in the same file) declares again is the later one's; inside each
// type, see TidyMessage; enums without values leave the pool.
std::vector<gp::FileDescriptorProto> Tidied(const std::vector<gp::FileDescriptorProto>& files) {
  std::vector<gp::FileDescriptorProto> out = files;
  std::unordered_set<std::string> seen;  // ".pkg.Name" of the top-level types kept so far
  for (auto f = out.rbegin(); f != out.rend(); ++f) {
    std::string scope = f->package().empty() ? "" : "." + f->package();
    KeepLast(f->mutable_message_type(), [&](const gp::DescriptorProto& d) {
      return seen.insert(scope + "." + d.name()).second;
    });
    KeepLast(f->mutable_enum_type(), [&](const gp::EnumDescriptorProto& e) {
      return seen.insert(scope + "." + e.name()).second;
    });
  }
  std::unordered_set<std::string> empty;
  for (auto& f : out) {
    std::string scope = f.package().empty() ? "" : "." + f.package();
    for (auto& d : *f.mutable_message_type()) TidyMessage(&d);
    for (auto& e : *f.mutable_enum_type()) TidyEnum(&e);
    TakeEmptyEnums<gp::FileDescriptorProto>(&f, scope, &empty);
    for (auto& d : *f.mutable_message_type()) TakeEmptyEnums(&d, scope, &empty);
  }
  if (empty.empty()) return out;
  for (auto& f : out) {
    for (auto& d : *f.mutable_message_type()) LoosenEmptyEnums(&d, empty);
    for (auto& x : *f.mutable_extension()) LoosenEmptyEnums(&x, empty);
  }
  return out;
}

// Proto3 refuses two fields whose JSON names differ only by case and underscores.
bool JsonNamesClash(const gp::DescriptorProto& d) {
  std::unordered_set<std::string> seen;
  for (const auto& f : d.field()) {
    std::string key;
    for (char c : f.name()) {
      if (c != '_') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!seen.insert(key).second) return true;
  }
  for (const auto& n : d.nested_type()) {
    if (JsonNamesClash(n)) return true;
  }
  return false;
}

// Extension ranges are not allowed in proto3 messages by the pool's checks; the messages load
// without them.
void DropProto3ExtensionRanges(gp::DescriptorProto* d) {
  d->clear_extension_range();
  for (auto& n : *d->mutable_nested_type()) DropProto3ExtensionRanges(&n);
}

constexpr char kLoosePackage[] = "bridge_pb_loose";

// The message a file built from proto3 extensions extends in place of `extendee` (full name with
// the dot): proto3 messages cannot declare extension ranges, so the pool cannot attach them to
// the message itself.
std::string LooseExtendee(const std::string& extendee) {
  std::string mangled = extendee.substr(1);
  std::replace(mangled.begin(), mangled.end(), '.', '_');
  return std::string(kLoosePackage) + "." + mangled;
}

bool ExtendsOptions(const gp::FieldDescriptorProto& f) {
  return f.extendee().rfind(".google.protobuf.", 0) == 0 && f.extendee().size() > 7 &&
         f.extendee().compare(f.extendee().size() - 7, 7, "Options") == 0;
}

// Moves the extensions of a proto3 file (other than of the option messages) out of `file` into
// `out`, recursing into nested messages.
void TakeProto3Extensions(google::protobuf::RepeatedPtrField<gp::FieldDescriptorProto>* exts,
                          std::vector<gp::FieldDescriptorProto>* out) {
  google::protobuf::RepeatedPtrField<gp::FieldDescriptorProto> keep;
  for (auto& f : *exts) {
    if (ExtendsOptions(f) || !f.has_extendee() || f.extendee().empty() ||
        f.extendee().front() != '.') {
      *keep.Add() = f;
    } else {
      out->push_back(f);
    }
  }
  exts->Swap(&keep);
}
void TakeProto3Extensions(gp::DescriptorProto* d, std::vector<gp::FieldDescriptorProto>* out) {
  TakeProto3Extensions(d->mutable_extension(), out);
  for (auto& n : *d->mutable_nested_type()) TakeProto3Extensions(&n, out);
}

constexpr char kExtendeesFile[] = "bridge_pb_loose#extendees";

// A proto2 file holding the extensions taken from the proto3 file `from` (package
// "bridge_pb_loose.f<index>", so that equal names of two files do not clash): each extends the
// message named after its real extendee (see LooseExtendee, defined in kExtendeesFile), which the
// schema adds to the real one's fields. Repeated numbers keep proto3's packed default; the names
// of the extensions declared `optional` go to *optional (all others have no presence, as fields of
// proto3 messages).
gp::FileDescriptorProto LooseExtensionFile(const gp::FileDescriptorProto& from, size_t index,
                                           std::vector<gp::FieldDescriptorProto> exts,
                                           std::unordered_set<std::string>* extendees,
                                           std::unordered_set<std::string>* optional) {
  gp::FileDescriptorProto out;
  out.set_name(from.name() + "#extensions");
  out.set_syntax("proto2");
  out.set_package(std::string(kLoosePackage) + ".f" + std::to_string(index));
  for (const auto& dep : from.dependency()) out.add_dependency(dep);
  out.add_dependency(from.name());
  out.add_dependency(kExtendeesFile);
  for (auto& f : exts) {
    std::string target = LooseExtendee(f.extendee());
    extendees->insert(target);
    f.set_extendee("." + target);
    bool packable = f.type() != gp::FieldDescriptorProto::TYPE_STRING &&
                    f.type() != gp::FieldDescriptorProto::TYPE_BYTES &&
                    f.type() != gp::FieldDescriptorProto::TYPE_MESSAGE &&
                    f.type() != gp::FieldDescriptorProto::TYPE_GROUP;
    if (f.label() == gp::FieldDescriptorProto::LABEL_REPEATED && packable && f.has_type() &&
        !f.options().has_packed()) {
      f.mutable_options()->set_packed(true);
    }
    if (f.proto3_optional()) optional->insert(out.package() + "." + f.name());
    f.clear_proto3_optional();
    f.clear_oneof_index();
    *out.add_extension() = std::move(f);
  }
  return out;
}

// The messages the loose extensions extend, each open to every number.
gp::FileDescriptorProto ExtendeesFile(const std::unordered_set<std::string>& extendees) {
  gp::FileDescriptorProto out;
  out.set_name(kExtendeesFile);
  out.set_syntax("proto2");
  out.set_package(kLoosePackage);
  std::vector<std::string> sorted(extendees.begin(), extendees.end());
  std::sort(sorted.begin(), sorted.end());
  for (const auto& name : sorted) {
    auto* m = out.add_message_type();
    m->set_name(name.substr(sizeof kLoosePackage));
    auto* range = m->add_extension_range();
    range->set_start(1);
    range->set_end(536870912);
  }
  return out;
}

// Whether `text` is a default the pool can parse for a field of type t (the enum defaults are
// checked against `enumValues`: "<enum full name with the dot>" -> its value names).
bool UsableDefault(const gp::FieldDescriptorProto& f,
                   const std::unordered_map<std::string, std::unordered_set<std::string>>& enums) {
  const std::string& text = f.default_value();
  const char* c = text.c_str();
  char* end = nullptr;
  errno = 0;
  switch (f.type()) {
    case gp::FieldDescriptorProto::TYPE_STRING:
    case gp::FieldDescriptorProto::TYPE_BYTES:
      return true;
    case gp::FieldDescriptorProto::TYPE_BOOL:
      return text == "true" || text == "false";
    case gp::FieldDescriptorProto::TYPE_FLOAT:
    case gp::FieldDescriptorProto::TYPE_DOUBLE:
      if (text == "inf" || text == "-inf" || text == "nan") return true;
      std::strtod(c, &end);
      return !text.empty() && *end == '\0';
    case gp::FieldDescriptorProto::TYPE_INT32:
    case gp::FieldDescriptorProto::TYPE_SINT32:
    case gp::FieldDescriptorProto::TYPE_SFIXED32: {
      long long v = std::strtoll(c, &end, 0);
      return !text.empty() && *end == '\0' && errno == 0 && v >= INT32_MIN && v <= INT32_MAX;
    }
    case gp::FieldDescriptorProto::TYPE_INT64:
    case gp::FieldDescriptorProto::TYPE_SINT64:
    case gp::FieldDescriptorProto::TYPE_SFIXED64:
      std::strtoll(c, &end, 0);
      return !text.empty() && *end == '\0' && errno == 0;
    case gp::FieldDescriptorProto::TYPE_UINT32:
    case gp::FieldDescriptorProto::TYPE_FIXED32: {
      unsigned long long v = std::strtoull(c, &end, 0);
      return !text.empty() && text[0] != '-' && *end == '\0' && errno == 0 && v <= UINT32_MAX;
    }
    case gp::FieldDescriptorProto::TYPE_UINT64:
    case gp::FieldDescriptorProto::TYPE_FIXED64:
      std::strtoull(c, &end, 0);
      return !text.empty() && text[0] != '-' && *end == '\0' && errno == 0;
    case gp::FieldDescriptorProto::TYPE_ENUM: {
      auto it = enums.find(f.type_name());
      return it != enums.end() && it->second.count(text) > 0;
    }
    default:  // messages and groups have none
      return false;
  }
}

// Loosens what the pool's checks refuse and other compilers write: a default the pool cannot use
// (on a repeated or message field, or one that does not parse) is no default, and [packed] on a
// field that cannot be packed is dropped.
void LoosenField(gp::FieldDescriptorProto* f,
                 const std::unordered_map<std::string, std::unordered_set<std::string>>& enums) {
  bool repeated = f->label() == gp::FieldDescriptorProto::LABEL_REPEATED;
  if (f->has_default_value() && (repeated || !f->has_type() || !UsableDefault(*f, enums)))
    f->clear_default_value();
  bool packable = f->type() != gp::FieldDescriptorProto::TYPE_STRING &&
                  f->type() != gp::FieldDescriptorProto::TYPE_BYTES &&
                  f->type() != gp::FieldDescriptorProto::TYPE_MESSAGE &&
                  f->type() != gp::FieldDescriptorProto::TYPE_GROUP;
  if (f->has_options() && f->options().has_packed() && (!repeated || !packable || !f->has_type()))
    f->mutable_options()->clear_packed();
}
void LoosenMessage(gp::DescriptorProto* d,
                   const std::unordered_map<std::string, std::unordered_set<std::string>>& enums) {
  for (auto& f : *d->mutable_field()) LoosenField(&f, enums);
  for (auto& f : *d->mutable_extension()) LoosenField(&f, enums);
  for (auto& n : *d->mutable_nested_type()) LoosenMessage(&n, enums);
}

void IndexEnums(const gp::EnumDescriptorProto& e, const std::string& scope,
                std::unordered_map<std::string, std::unordered_set<std::string>>* out) {
  auto& names = (*out)[scope + "." + e.name()];
  for (const auto& v : e.value()) names.insert(v.name());
}
void IndexEnums(const gp::DescriptorProto& d, const std::string& scope,
                std::unordered_map<std::string, std::unordered_set<std::string>>* out) {
  std::string name = scope + "." + d.name();
  for (const auto& e : d.enum_type()) IndexEnums(e, name, out);
  for (const auto& n : d.nested_type()) IndexEnums(n, name, out);
}

// Proto3 has neither defaults nor required fields: ones written anyway are dropped.
void LoosenProto3(gp::FieldDescriptorProto* f) {
  f->clear_default_value();
  if (f->label() == gp::FieldDescriptorProto::LABEL_REQUIRED)
    f->set_label(gp::FieldDescriptorProto::LABEL_OPTIONAL);
}
void LoosenProto3(gp::DescriptorProto* d) {
  for (auto& f : *d->mutable_field()) LoosenProto3(&f);
  for (auto& f : *d->mutable_extension()) LoosenProto3(&f);
  for (auto& n : *d->mutable_nested_type()) LoosenProto3(&n);
}

bool HasEnumNotFromZero(const gp::DescriptorProto& d) {
  for (const auto& e : d.enum_type()) {
    if (e.value_size() > 0 && e.value(0).number() != 0) return true;
  }
  for (const auto& n : d.nested_type()) {
    if (HasEnumNotFromZero(n)) return true;
  }
  return false;
}

// A proto3 file the pool refuses for an enum whose first value is not 0, or for fields whose JSON
// names clash, is built as proto2 with
// proto3's rules written out: repeated numbers packed unless said otherwise, and the fields
// declared `optional` (whose names go to *optional) out of their one-field oneofs. The schema
// gives its other singular fields no presence (see PlanOf).
void Proto3AsProto2(gp::DescriptorProto* d, const std::string& scope,
                    std::unordered_set<std::string>* optional) {
  std::string name = scope.empty() ? d->name() : scope + "." + d->name();
  int synthetic = d->oneof_decl_size();
  for (auto& f : *d->mutable_field()) {
    bool packable = f.type() != gp::FieldDescriptorProto::TYPE_STRING &&
                    f.type() != gp::FieldDescriptorProto::TYPE_BYTES &&
                    f.type() != gp::FieldDescriptorProto::TYPE_MESSAGE &&
                    f.type() != gp::FieldDescriptorProto::TYPE_GROUP;
    if (f.label() == gp::FieldDescriptorProto::LABEL_REPEATED && packable && f.has_type() &&
        !f.options().has_packed()) {
      f.mutable_options()->set_packed(true);
    }
    if (f.proto3_optional()) {
      optional->insert(name + "." + f.name());
      if (f.has_oneof_index()) synthetic = std::min(synthetic, f.oneof_index());
      f.clear_oneof_index();
      f.clear_proto3_optional();
    }
  }
  // The synthetic oneofs come after the real ones.
  while (d->oneof_decl_size() > synthetic) d->mutable_oneof_decl()->RemoveLast();
  for (auto& n : *d->mutable_nested_type()) Proto3AsProto2(&n, name, optional);
}

// The form of a file the pool builds:// The form of a file the pool builds: imports that no loaded
// file has are dropped, and the files defining the types it names are imported, so that a file
// resolves against every type loaded so far whatever its import list says (types are known by their
// full names).
gp::FileDescriptorProto Resolvable(
    const gp::FileDescriptorProto& file, const std::unordered_set<std::string>& fileNames,
    const std::unordered_map<std::string, std::string>& typeFiles,
    const std::unordered_map<std::string, std::unordered_set<std::string>>& enums,
    std::vector<gp::FieldDescriptorProto>* loose, std::unordered_set<std::string>* proto3Files,
    std::unordered_set<std::string>* optional) {
  gp::FileDescriptorProto out = file;
  std::vector<std::string> deps;
  std::vector<int> remap(static_cast<size_t>(file.dependency_size()), -1);
  for (int i = 0; i < file.dependency_size(); ++i) {
    const std::string& dep = file.dependency(i);
    if (!fileNames.count(dep) || std::find(deps.begin(), deps.end(), dep) != deps.end()) continue;
    remap[static_cast<size_t>(i)] = static_cast<int>(deps.size());
    deps.push_back(dep);
  }
  std::vector<const std::string*> refs;
  for (const auto& d : file.message_type()) CollectReferences(d, &refs);
  for (const auto& f : file.extension()) CollectReferences(f, &refs);
  for (const auto& service : file.service()) {
    for (const auto& m : service.method()) {
      refs.push_back(&m.input_type());
      refs.push_back(&m.output_type());
    }
  }
  for (const std::string* ref : refs) {
    if (ref->empty() || ref->front() != '.') continue;
    auto it = typeFiles.find(*ref);
    if (it == typeFiles.end() || it->second == file.name()) continue;
    if (std::find(deps.begin(), deps.end(), it->second) == deps.end()) deps.push_back(it->second);
  }
  out.clear_dependency();
  for (const auto& dep : deps) out.add_dependency(dep);
  out.clear_public_dependency();
  for (int i : file.public_dependency()) {
    if (i >= 0 && i < file.dependency_size() && remap[static_cast<size_t>(i)] >= 0)
      out.add_public_dependency(remap[static_cast<size_t>(i)]);
  }
  out.clear_weak_dependency();
  if (out.syntax() == "proto3") {
    for (auto& d : *out.mutable_message_type()) DropProto3ExtensionRanges(&d);
    TakeProto3Extensions(out.mutable_extension(), loose);
    for (auto& d : *out.mutable_message_type()) TakeProto3Extensions(&d, loose);
    for (auto& d : *out.mutable_message_type()) LoosenProto3(&d);
    for (auto& f : *out.mutable_extension()) LoosenProto3(&f);
    for (auto& f : *loose) LoosenProto3(&f);
    bool asProto2 = false;
    for (const auto& e : out.enum_type())
      asProto2 = asProto2 || (e.value_size() > 0 && e.value(0).number() != 0);
    for (const auto& d : out.message_type())
      asProto2 = asProto2 || HasEnumNotFromZero(d) || JsonNamesClash(d);
    if (asProto2) {
      out.set_syntax("proto2");
      proto3Files->insert(out.name());
      for (auto& d : *out.mutable_message_type()) Proto3AsProto2(&d, out.package(), optional);
    }
  }
  for (auto& d : *out.mutable_message_type()) LoosenMessage(&d, enums);
  for (auto& f : *out.mutable_extension()) LoosenField(&f, enums);
  return out;
}

}  // namespace

// A pool built by one load, with the database it reads its files from, the collector of its
// errors and the names of the loose extensions declared `optional`.
struct BuiltPool {
  std::unique_ptr<gp::SimpleDescriptorDatabase> database;
  std::unique_ptr<gp::DescriptorPool::ErrorCollector> errors;
  std::unique_ptr<gp::DescriptorPool> pool;  // declared last, so it goes first
  std::unordered_set<std::string> looseOptional;
  // Proto3 files built as proto2 (see Proto3AsProto2), and their fields declared `optional`.
  std::unordered_set<std::string> proto3Files;
  std::unordered_set<std::string> proto3Optional;
};

// One version of the loaded types: a pool (shared by the versions that pb.clear of one type or
// field makes from it), what is hidden of it, and the plans made over it with their Lua slots.
class TypeSet {
 public:
  std::shared_ptr<const BuiltPool> built;         // null: nothing loaded
  std::unordered_set<std::string> removed;        // full names without the dot
  std::unordered_set<std::string> removedFields;  // "<type full name>:<field name>"
  // After `built`, so the plans go before the descriptors they point into.
  std::unordered_map<const gp::Descriptor*, std::unique_ptr<MessagePlan>> plans;
  int nextSlot = 1;

  const gp::DescriptorPool* Pool() const { return built ? built->pool.get() : nullptr; }
  // A version over the same pool, hiding what this one hides.
  std::unique_ptr<TypeSet> Derived() const {
    auto next = std::make_unique<TypeSet>();
    next->built = built;
    next->removed = removed;
    next->removedFields = removedFields;
    return next;
  }
  std::vector<const gp::FieldDescriptor*> FieldsOf(const gp::Descriptor* d) const;
  const gp::Descriptor* FindDescriptor(std::string_view name) const;
  const gp::EnumDescriptor* FindEnum(std::string_view name) const;
  const MessagePlan* PlanOf(const gp::Descriptor* d);
};

std::vector<const gp::FieldDescriptor*> TypeSet::FieldsOf(const gp::Descriptor* d) const {
  std::vector<const gp::FieldDescriptor*> out;
  std::unordered_set<std::string> names;
  // A field is gone when removed itself, or when the message or enum type it holds is.
  auto hidden = [&](const gp::FieldDescriptor* f) {
    if (!removedFields.empty() && removedFields.count(d->full_name() + ":" + f->name()))
      return true;
    if (removed.empty()) return false;
    if (f->message_type() && removed.count(f->message_type()->full_name())) return true;
    return f->enum_type() && removed.count(f->enum_type()->full_name());
  };
  for (int i = 0; i < d->field_count(); ++i) {
    names.insert(d->field(i)->name());
    if (!hidden(d->field(i))) out.push_back(d->field(i));
  }
  std::vector<const gp::FieldDescriptor*> extensions;
  Pool()->FindAllExtensions(d, &extensions);
  if (const gp::Descriptor* loose =
          Pool()->FindMessageTypeByName(LooseExtendee("." + d->full_name()))) {
    Pool()->FindAllExtensions(loose, &extensions);
  }
  std::sort(extensions.begin(), extensions.end(),
            [](const gp::FieldDescriptor* a, const gp::FieldDescriptor* b) {
              return a->number() < b->number();
            });
  std::unordered_set<int> numbers;
  for (int i = 0; i < d->field_count(); ++i) numbers.insert(d->field(i)->number());
  for (const gp::FieldDescriptor* f : extensions) {
    if (!names.insert(f->name()).second || !numbers.insert(f->number()).second) continue;
    if (!hidden(f)) out.push_back(f);
  }
  return out;
}

const gp::Descriptor* TypeSet::FindDescriptor(std::string_view name) const {
  if (!built) return nullptr;
  std::string key(StripDot(name));
  if (removed.count(key)) return nullptr;
  return Pool()->FindMessageTypeByName(key);
}

const gp::EnumDescriptor* TypeSet::FindEnum(std::string_view name) const {
  if (!built) return nullptr;
  std::string key(StripDot(name));
  if (removed.count(key)) return nullptr;
  return Pool()->FindEnumTypeByName(key);
}

const MessagePlan* TypeSet::PlanOf(const gp::Descriptor* d) {
  auto& slot = plans[d];
  if (slot) return slot.get();
  auto plan = std::make_unique<MessagePlan>();
  plan->descriptor = d;
  plan->fullName = "." + d->full_name();
  const bool proto3As2 = built->proto3Files.count(d->file()->name()) > 0;
  plan->proto3 = d->file()->syntax() == gp::FileDescriptor::SYNTAX_PROTO3 || proto3As2;
  plan->isMapEntry = d->options().map_entry();
  plan->luaSlot = nextSlot++;
  uint32_t maxSmall = 0;
  std::vector<const gp::FieldDescriptor*> fields = FieldsOf(d);
  for (size_t i = 0; i < fields.size(); ++i) {
    const gp::FieldDescriptor* f = fields[i];
    FieldPlan fp;
    fp.field = f;
    fp.number = static_cast<uint32_t>(f->number());
    fp.type = f->type();
    fp.repeated = f->is_repeated();
    fp.packed = f->is_packed();
    fp.packable = f->is_packable();
    fp.implicit = !f->is_repeated() && !f->has_presence();
    if (f->is_extension() && !f->is_repeated() && !f->message_type() &&
        f->file()->package().rfind(kLoosePackage, 0) == 0) {
      fp.implicit = !built->looseOptional.count(f->full_name());  // declared in a proto3 file
    }
    if (proto3As2 && !f->is_extension() && !f->is_repeated() && !f->message_type() &&
        !f->real_containing_oneof()) {
      fp.implicit = !built->proto3Optional.count(f->full_name());
    }
    fp.isMap = f->is_map();
    const gp::OneofDescriptor* oneof = f->real_containing_oneof();
    fp.oneof = oneof ? oneof->index() : -1;
    fp.nameIndex = static_cast<int>(i) + 1;
    fp.plainScalar = !fp.repeated && fp.oneof < 0 && f->message_type() == nullptr;
    fp.enumType = f->enum_type();
    fp.types = this;
    fp.messageType = f->message_type();
    switch (f->type()) {
      case gp::FieldDescriptor::TYPE_DOUBLE:
      case gp::FieldDescriptor::TYPE_FIXED64:
      case gp::FieldDescriptor::TYPE_SFIXED64:
        fp.wireType = 1;
        break;
      case gp::FieldDescriptor::TYPE_FLOAT:
      case gp::FieldDescriptor::TYPE_FIXED32:
      case gp::FieldDescriptor::TYPE_SFIXED32:
        fp.wireType = 5;
        break;
      case gp::FieldDescriptor::TYPE_STRING:
      case gp::FieldDescriptor::TYPE_BYTES:
      case gp::FieldDescriptor::TYPE_MESSAGE:
        fp.wireType = 2;
        break;
      case gp::FieldDescriptor::TYPE_GROUP:
        fp.wireType = 3;
        break;
      default:
        fp.wireType = 0;
        break;
    }
    uint64_t tag = static_cast<uint64_t>(fp.number) << 3;
    fp.tagSize = static_cast<uint8_t>(PutVarint(fp.tag, tag | fp.wireType) - fp.tag);
    if (fp.plainScalar) fp.slotTag = static_cast<uint32_t>(tag | fp.wireType);
    fp.packedTagSize =
        static_cast<uint8_t>(PutVarint(fp.packedTag, tag | kWireBytes) - fp.packedTag);
    if (fp.enumType && fp.enumType->value_count() > 0) {
      int32_t lo = fp.enumType->value(0)->number(), hi = lo;
      for (int v = 1; v < fp.enumType->value_count(); ++v) {
        lo = std::min(lo, fp.enumType->value(v)->number());
        hi = std::max(hi, fp.enumType->value(v)->number());
      }
      if (static_cast<int64_t>(hi) - lo < 1024) {
        fp.enumBase = lo;
        fp.enumNames.assign(static_cast<size_t>(hi - lo) + 1, nullptr);
        for (int v = 0; v < fp.enumType->value_count(); ++v) {
          const gp::EnumValueDescriptor* ev = fp.enumType->value(v);
          const std::string*& name = fp.enumNames[static_cast<size_t>(ev->number() - lo)];
          if (!name) name = &ev->name();
        }
      }
    }
    if (fp.number < 1024) maxSmall = std::max(maxSmall, fp.number);
    plan->fields.push_back(std::move(fp));
  }
  std::sort(plan->fields.begin(), plan->fields.end(),
            [](const FieldPlan& a, const FieldPlan& b) { return a.number < b.number; });
  for (int i = 0; i < d->real_oneof_decl_count(); ++i) {
    MessagePlan::Oneof o;
    o.name = d->oneof_decl(i)->name();
    for (size_t k = 0; k < plan->fields.size(); ++k) {
      if (plan->fields[k].oneof == i) o.members.push_back(static_cast<int>(k));
    }
    plan->oneofs.push_back(std::move(o));
  }
  plan->byNumber.assign(maxSmall + 1, -1);
  for (size_t i = 0; i < plan->fields.size(); ++i) {
    plan->fields[i].planIndex = static_cast<int>(i) + 1;
    uint32_t n = plan->fields[i].number;
    if (n < plan->byNumber.size()) {
      plan->byNumber[n] = static_cast<int16_t>(i);
    } else {
      plan->bigNumbers[n] = static_cast<int>(i);
    }
  }
  slot = std::move(plan);
  return slot.get();
}

Schema::Schema() : m_Types(std::make_unique<TypeSet>()) {}
Schema::~Schema() = default;

engine::Status Schema::Load(std::string_view bytes, size_t* offset) {
  size_t ignored = 0;
  size_t& at = offset ? *offset : ignored;
  at = 0;
  gp::FileDescriptorSet set;
  // libprotobuf takes an int size: a larger set would be read as some prefix of itself.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) {
    return engine::Status(kInvalidSet, "invalid descriptor set");
  }
  if (!set.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
    at = ScanSet(bytes, true).stop;
    return engine::Status(kInvalidSet, "invalid descriptor set");
  }
  // A failure to build is placed just past the entry of the file it belongs to (the last entry
  // under that name, the one that is built), or at the end when no file of the set is at fault.
  auto failAt = [&](int index, int code, std::string message) {
    at = bytes.size();
    if (index >= 0) {
      std::vector<size_t> ends = ScanSet(bytes, false).fileEnds;
      if (static_cast<size_t>(index) < ends.size()) at = ends[static_cast<size_t>(index)];
    }
    return engine::Status(code, std::move(message));
  };
  auto indexOf = [&](const std::string& name) {
    for (int i = set.file_size() - 1; i >= 0; --i) {
      if (set.file(i).name() == name) return i;
    }
    return -1;
  };
  std::vector<gp::FileDescriptorProto> files = m_Files;
  std::vector<std::string> newNames;
  for (int i = 0; i < set.file_size(); ++i) {
    const gp::FileDescriptorProto& file = set.file(i);
    if (!file.has_name() || file.name().empty()) {
      return failAt(i, kInvalidSet, "invalid descriptor set: a file without a name");
    }
    auto same = [&](const gp::FileDescriptorProto& f) { return f.name() == file.name(); };
    auto it = std::find_if(files.begin(), files.end(), same);
    if (it != files.end()) {
      *it = file;
    } else {
      files.push_back(file);
    }
    std::string scope = file.package();
    for (const auto& d : file.message_type()) CollectNames(d, scope, &newNames);
    for (const auto& e : file.enum_type())
      newNames.push_back(scope.empty() ? e.name() : scope + "." + e.name());
  }

  const std::vector<gp::FileDescriptorProto> tidied = Tidied(files);
  std::unordered_set<std::string> fileNames;
  std::unordered_map<std::string, std::string> typeFiles;  // ".pkg.Name" -> file name
  std::unordered_map<std::string, std::unordered_set<std::string>> enums;  // ".pkg.E" -> names
  for (const auto& f : tidied) {
    fileNames.insert(f.name());
    std::string scope = f.package().empty() ? "" : "." + f.package();
    for (const auto& d : f.message_type()) IndexTypes(d, scope, f.name(), &typeFiles);
    for (const auto& e : f.enum_type()) typeFiles.emplace(scope + "." + e.name(), f.name());
    for (const auto& d : f.message_type()) IndexEnums(d, scope, &enums);
    for (const auto& e : f.enum_type()) IndexEnums(e, scope, &enums);
  }
  auto database = std::make_unique<gp::SimpleDescriptorDatabase>();
  std::vector<std::string> built;  // every file the pool must build, the loose extensions' too
  std::unordered_map<std::string, std::string> origin;  // a loose extensions file -> its file
  std::unordered_set<std::string> extendees, looseOptional, proto3Files, proto3Optional;
  for (size_t i = 0; i < tidied.size(); ++i) {
    std::vector<gp::FieldDescriptorProto> loose;
    gp::FileDescriptorProto f =
        Resolvable(tidied[i], fileNames, typeFiles, enums, &loose, &proto3Files, &proto3Optional);
    if (!database->Add(f)) {
      return failAt(indexOf(f.name()), kInvalidSet,
                    "invalid descriptor set: cannot add file " + f.name());
    }
    built.push_back(f.name());
    if (loose.empty()) continue;
    gp::FileDescriptorProto extensions =
        LooseExtensionFile(f, i, std::move(loose), &extendees, &looseOptional);
    if (!database->Add(extensions)) {
      return failAt(indexOf(f.name()), kInvalidSet,
                    "invalid descriptor set: cannot add the extensions of " + f.name());
    }
    built.push_back(extensions.name());
    origin[extensions.name()] = f.name();
  }
  if (!extendees.empty() && !database->Add(ExtendeesFile(extendees))) {
    return failAt(-1, kInvalidSet, "invalid descriptor set: cannot add the extended messages");
  }
  // The pool keeps the collector for the files it builds later, so both live as long as it.
  auto errors = std::make_unique<CollectErrors>();
  auto pool = std::make_unique<gp::DescriptorPool>(database.get(), errors.get());
  // Type names that no loaded file defines become empty placeholder types rather than failing
  // the load.
  pool->AllowUnknownDependencies();
  for (const auto& name : built) {
    if (!pool->FindFileByName(name)) {
      // Building a file builds its imports first: the first error names the file at fault.
      std::string fault = errors->FirstFile().empty() ? name : errors->FirstFile();
      auto from = origin.find(fault);
      if (from != origin.end()) fault = from->second;
      return failAt(indexOf(fault), kCannotBuild,
                    errors->Text().empty() ? "cannot build file " + name : errors->Text());
    }
  }

  auto loaded = std::make_shared<BuiltPool>();
  loaded->database = std::move(database);
  loaded->errors = std::move(errors);
  loaded->pool = std::move(pool);
  loaded->looseOptional = std::move(looseOptional);
  loaded->proto3Files = std::move(proto3Files);
  loaded->proto3Optional = std::move(proto3Optional);
  auto next = std::make_unique<TypeSet>();
  next->built = std::move(loaded);
  next->removed = m_Types->removed;
  next->removedFields = m_Types->removedFields;
  for (const auto& n : newNames) {
    next->removed.erase(n);
    std::string prefix = n + ":";
    for (auto it = next->removedFields.begin(); it != next->removedFields.end();) {
      it = it->rfind(prefix, 0) == 0 ? next->removedFields.erase(it) : std::next(it);
    }
  }
  m_Files = std::move(files);
  Replace(std::move(next), true);
  at = bytes.size();
  return engine::Status::Ok();
}

void Schema::Clear() {
  m_Files.clear();
  Replace(std::make_unique<TypeSet>(), true);
}

void Schema::Remove(std::string_view name) {
  name = StripDot(name);
  const gp::DescriptorPool* pool = m_Types->Pool();
  if (!pool) return;
  std::string key(name);
  if (!pool->FindMessageTypeByName(key) && !pool->FindEnumTypeByName(key)) return;
  // Fields of the type's type leave the plans of every message holding them.
  std::unique_ptr<TypeSet> next = m_Types->Derived();
  next->removed.insert(std::move(key));
  Replace(std::move(next), false);
}

void Schema::RemoveField(std::string_view type, std::string_view field) {
  const gp::Descriptor* d = FindDescriptor(type);
  if (!d) return;
  std::unique_ptr<TypeSet> next = m_Types->Derived();
  next->removedFields.insert(d->full_name() + ":" + std::string(field));
  Replace(std::move(next), false);  // plans are rebuilt without it
}

void Schema::Replace(std::unique_ptr<TypeSet> next, bool reload) {
  // A hook may load or clear types while an encode or decode up the stack still walks plans and
  // descriptors of the version replaced: it stays allocated while any call runs.
  if (reload) {
    m_FreeRetired = true;
  } else if (m_Users == 0 && m_RetiredPlans > kMaxRetiredPlans) {
    FreeRetired();
  }
  m_RetiredPlans += m_Types->plans.size();
  m_Retired.push_back(std::move(m_Types));
  m_Types = std::move(next);
  ++m_Generation;
  if (m_Users == 0 && m_FreeRetired) FreeRetired();
}

void Schema::FreeRetired() {
  m_Retired.clear();
  m_RetiredPlans = 0;
  m_FreeRetired = false;
}

std::vector<const gp::FieldDescriptor*> Schema::FieldsOf(const gp::Descriptor* d) const {
  return m_Types->FieldsOf(d);
}

const gp::Descriptor* Schema::FindDescriptor(std::string_view name) const {
  return m_Types->FindDescriptor(name);
}

const gp::EnumDescriptor* Schema::FindEnum(std::string_view name) const {
  return m_Types->FindEnum(name);
}

const MessagePlan* Schema::FindMessage(std::string_view name) {
  const gp::Descriptor* d = m_Types->FindDescriptor(name);
  return d ? m_Types->PlanOf(d) : nullptr;
}

const MessagePlan* Schema::PlanOf(const gp::Descriptor* d) { return m_Types->PlanOf(d); }

const MessagePlan* Schema::ResolveIn(const FieldPlan& field) {
  return field.types->PlanOf(field.messageType);
}

int Schema::PlanCount() const { return m_Types->nextSlot - 1; }

std::vector<Schema::TypeEntry> Schema::Types() const {
  std::vector<TypeEntry> out;
  const gp::DescriptorPool* pool = m_Types->Pool();
  if (!pool) return out;
  for (const auto& f : m_Files) {
    const gp::FileDescriptor* file = pool->FindFileByName(f.name());
    if (!file) continue;
    for (int i = 0; i < file->message_type_count(); ++i) CollectTypes(file->message_type(i), &out);
    for (int i = 0; i < file->enum_type_count(); ++i) out.push_back({nullptr, file->enum_type(i)});
  }
  std::vector<TypeEntry> visible;
  for (const auto& t : out) {
    const std::string& name = t.message ? t.message->full_name() : t.enumType->full_name();
    if (!m_Types->removed.count(name)) visible.push_back(t);
  }
  return visible;
}

std::string FieldTypeName(const gp::FieldDescriptor* field) {
  if (field->message_type()) return "." + field->message_type()->full_name();
  if (field->enum_type()) return "." + field->enum_type()->full_name();
  return field->type_name();
}

}  // namespace bridge::pb
