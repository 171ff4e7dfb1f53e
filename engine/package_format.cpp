/*
 * Turns named assets into a single binary package and reads such a package's index back. On the
 * writing side, AddFileObjects and AddSpriteAtlasObjects choose object types and hand bytes to a
 * PackageWriter, which gathers them until Build lays out header, table and data. On the reading
 * side, ReadIndex pulls the header and table from a Source, parses them with TableReader and
 * checks every object's range without reading the object bytes. The two sides share no code for
 * the layout, so a change to field order or width in Build needs the same change in ReadIndex.
 */
#include "engine/package_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace engine::package {
namespace {

// A forward-only cursor over bytes it does not own. Each read checks the remaining length first
// and returns false when short. A failed View or Str may already have consumed the length prefix,
// so callers stop at the first failure instead of retrying.
class TableReader {
 public:
  TableReader(const std::uint8_t* bytes, std::size_t size) : m_bytes(bytes), m_size(size) {}
  // Cannot wrap below zero, because m_pos advances only after a check against this value.
  std::size_t left() const { return m_size - m_pos; }
  bool U8(std::uint8_t* v) {
    if (left() < 1) return false;
    *v = m_bytes[m_pos++];
    return true;
  }
  bool U32(std::uint32_t* v) { return Le(v); }
  bool U64(std::uint64_t* v) { return Le(v); }
  bool View(std::string_view* s) {
    std::uint32_t n = 0;
    // Comparing n with what is left, instead of adding it to m_pos, keeps a huge length from
    // overflowing. The bytes 03 00 00 00 61 62 63 give the view "abc" and move the position by 7.
    if (!U32(&n) || n > left()) return false;
    *s = std::string_view(reinterpret_cast<const char*>(m_bytes + m_pos), n);
    m_pos += n;
    return true;
  }
  bool Str(std::string* s) {
    std::string_view v;
    if (!View(&v)) return false;
    s->assign(v);
    return true;
  }

 private:
  template <class T>
  bool Le(T* v) {
    if (left() < sizeof(T)) return false;
    if constexpr (std::endian::native == std::endian::little) {
      // memcpy is used because table fields follow variable-length names and so may sit at any
      // alignment.
      std::memcpy(v, m_bytes + m_pos, sizeof(T));
    } else {
      *v = 0;
      // The byte is widened to T before the shift; for a 64-bit value the last shift is 56, too
      // far for an int.
      for (std::size_t i = 0; i < sizeof(T); ++i) *v |= T(m_bytes[m_pos + i]) << (8 * i);
    }
    m_pos += sizeof(T);
    return true;
  }
  const std::uint8_t* m_bytes;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

// Shifting the value gives the same bytes on any host: 0x01020304 is written as 04 03 02 01.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Writes the length-prefixed form that TableReader::View reads; no terminator is stored.
void PutStr(std::vector<std::uint8_t>& out, std::string_view s) {
  PutU32(out, static_cast<std::uint32_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

}  // namespace

std::string_view ObjectTypeName(ObjectType type) {
  switch (type) {
    case ObjectType::Texture2D:
      return "Texture2D";
    case ObjectType::Sprite:
      return "Sprite";
    case ObjectType::TextAsset:
      return "TextAsset";
    case ObjectType::GameObject:
      return "GameObject";
    case ObjectType::Manifest:
      return "AssetBundleManifest";
    case ObjectType::Shader:
      return "Shader";
    case ObjectType::Scene:
      return "Scene";
    case ObjectType::AudioClip:
      return "AudioClip";
    case ObjectType::VideoClip:
      return "VideoClip";
    case ObjectType::Material:
      return "Material";
    case ObjectType::Mesh:
      return "Mesh";
    case ObjectType::AnimatorController:
      return "AnimatorController";
    case ObjectType::AnimationClip:
      return "AnimationClip";
    case ObjectType::SpriteAtlas:
      return "SpriteAtlas";
  }
  // Reached when a number outside the enumerators was cast to ObjectType.
  return "Unknown";
}

// The bounds mirror the first and last ObjectType values, so adding a type means raising the upper
// one, or ReadIndex will reject packages that use it.
bool IsKnownObjectType(std::uint8_t value) { return value >= 1 && value <= 14; }

Result<Index> ReadIndex(Source& source) {
  const std::uint64_t size = source.Size();
  if (size < kHeaderSize)
    return Failure(ContentCode::kPackageTruncated, "truncated package header");
  std::uint8_t header[kHeaderSize];
  if (!source.ReadAt(0, header, kHeaderSize))
    return Failure(ContentCode::kPackageTruncated, "truncated package header");
  if (std::memcmp(header, kMagic, 4) != 0)
    return Failure(ContentCode::kPackageBadMagic, "not a content package (bad magic)");
  std::uint16_t version = std::uint16_t(header[4] | (header[5] << 8));
  if (version != kVersion)
    return Failure(ContentCode::kPackageBadVersion,
                   "unsupported package version " + std::to_string(version));
  Index index;
  index.flags = std::uint16_t(header[6] | (header[7] << 8));
  std::uint32_t tableSize = 0, entryCount = 0;
  for (int i = 0; i < 4; ++i) tableSize |= std::uint32_t(header[8 + i]) << (8 * i);
  for (int i = 0; i < 4; ++i) entryCount |= std::uint32_t(header[12 + i]) << (8 * i);
  // The subtraction cannot wrap, since size was checked to be at least kHeaderSize. The test comes
  // before the allocation, so a false table size cannot request more memory than the source holds.
  if (tableSize > size - kHeaderSize)
    return Failure(ContentCode::kPackageTruncated, "truncated package table");
  // Every entry takes at least 8 bytes of the table.
  if (entryCount > tableSize / 8)
    return Failure(ContentCode::kPackageBadTable, "entry count beyond the package table");
  // The buffer starts uninitialised and is filled by the read below. Entry names point into this
  // heap block, which stays in place when the Index is moved.
  index.table = std::make_unique_for_overwrite<std::uint8_t[]>(tableSize);
  index.tableSize = tableSize;
  // An empty table skips the read and then fails at the package name, which needs at least its
  // four length bytes.
  if (tableSize && !source.ReadAt(kHeaderSize, index.table.get(), tableSize))
    return Failure(ContentCode::kPackageTruncated, "truncated package table");
  index.dataOffset = kHeaderSize + tableSize;
  index.fileSize = size;
  const std::uint64_t dataSize = size - index.dataOffset;

  TableReader r(index.table.get(), tableSize);
  if (!r.Str(&index.name)) return Failure(ContentCode::kPackageBadTable, "bad package name");
  std::uint32_t sceneCount = 0;
  // Each scene path takes at least its 4-byte length, so with 10 bytes left a count above 2 is
  // refused before reserve.
  if (!r.U32(&sceneCount) || sceneCount > r.left() / 4)
    return Failure(ContentCode::kPackageBadTable, "bad scene list");
  index.scenes.reserve(sceneCount);
  for (std::uint32_t i = 0; i < sceneCount; ++i) {
    std::string s;
    if (!r.Str(&s)) return Failure(ContentCode::kPackageBadTable, "bad scene list");
    index.scenes.push_back(std::move(s));
  }
  // Checked again because the name and scene list have used up part of the table since the first
  // test.
  if (entryCount > r.left() / 8)
    return Failure(ContentCode::kPackageBadTable, "entry count beyond the package table");
  index.entries.reserve(entryCount);
  index.objects.reserve(entryCount);
  for (std::uint32_t i = 0; i < entryCount; ++i) {
    Entry e;
    // An object record is 17 bytes: 1 for the type, 8 for the offset, 8 for the size. The product
    // is computed in 64 bits so that a large count cannot wrap.
    if (!r.View(&e.name) || !r.U32(&e.objectCount) || std::uint64_t(e.objectCount) * 17 > r.left())
      return Failure(ContentCode::kPackageBadTable, "bad entry " + std::to_string(i));
    e.firstObject = static_cast<std::uint32_t>(index.objects.size());
    for (std::uint32_t k = 0; k < e.objectCount; ++k) {
      std::uint8_t type = 0;
      ObjectRecord o{ObjectType::TextAsset};
      // These three results can be ignored because the check above has already ensured room for
      // all of the entry's records.
      r.U8(&type);
      r.U64(&o.offset);
      r.U64(&o.size);
      if (!IsKnownObjectType(type))
        return Failure(
            ContentCode::kPackageUnknownObjectType,
            "unknown object type " + std::to_string(type) + " in entry " + std::string(e.name));
      // Written as a subtraction so that offset plus size cannot overflow. With 100 data bytes,
      // offset 90 and size 20 fail because 20 > 10, while an empty object at offset 100 passes.
      if (o.offset > dataSize || o.size > dataSize - o.offset)
        return Failure(ContentCode::kPackageObjectOutOfRange,
                       "object beyond the end of the package in entry " + std::string(e.name));
      o.type = static_cast<ObjectType>(type);
      index.objects.push_back(o);
    }
    // Equal neighbours also clear the flag, so sorted implies that names are unique.
    if (!index.entries.empty() && !(index.entries.back().name < e.name)) index.sorted = false;
    index.entries.push_back(e);
  }
  // No two objects share bytes, so loading every object never reads more than the file holds.
  // Empty objects take no bytes and may sit anywhere.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  ranges.reserve(index.objects.size());
  for (const ObjectRecord& o : index.objects)
    if (o.size != 0) ranges.emplace_back(o.offset, o.size);
  // Once ordered by offset, comparing neighbours is enough. Ranges (0, 10) and (10, 5) pass, while
  // (0, 10) and (8, 4) fail because 8 < 10. The sums cannot overflow, as each range was checked
  // against the data size.
  std::sort(ranges.begin(), ranges.end());
  for (std::size_t i = 1; i < ranges.size(); ++i)
    if (ranges[i].first < ranges[i - 1].first + ranges[i - 1].second)
      return Failure(ContentCode::kPackageObjectOverlap, "objects share bytes in the package");
  return index;
}

void Scramble(std::vector<std::uint8_t>& bytes, std::uint8_t key) {
  if (!bytes.empty()) bytes[0] ^= key;
}

void PackageWriter::AddScene(std::string scenePath) { m_scenes.push_back(std::move(scenePath)); }

// Finds the entry by a linear, case-sensitive search, so repeated names merge into one entry and
// its objects keep the order they were added in.
void PackageWriter::AddObject(std::string_view entryName, ObjectType type,
                              std::vector<std::uint8_t> bytes) {
  for (auto& e : m_entries) {
    if (e.name == entryName) {
      e.objects.emplace_back(type, std::move(bytes));
      return;
    }
  }
  m_entries.push_back(PendingEntry{std::string(entryName), {}});
  m_entries.back().objects.emplace_back(type, std::move(bytes));
}

std::vector<std::uint8_t> PackageWriter::Build() const {
  // Pointers are sorted instead of the entries, which leaves the writer unchanged and copies no
  // object bytes. Names are unique here, so the result is strictly ascending, as Index::sorted
  // expects.
  std::vector<const PendingEntry*> entries;
  for (const auto& e : m_entries) entries.push_back(&e);
  std::sort(entries.begin(), entries.end(),
            [](const PendingEntry* a, const PendingEntry* b) { return a->name < b->name; });
  std::vector<std::uint8_t> table;
  PutStr(table, m_name);
  PutU32(table, static_cast<std::uint32_t>(m_scenes.size()));
  for (const auto& s : m_scenes) PutStr(table, s);
  // Offsets count from the start of the data, so they do not depend on the table's final size.
  // Objects of 10 and 5 bytes get offsets 0 and 10.
  std::uint64_t offset = 0;
  for (const PendingEntry* ep : entries) {
    const PendingEntry& e = *ep;
    PutStr(table, e.name);
    PutU32(table, static_cast<std::uint32_t>(e.objects.size()));
    for (const auto& [type, bytes] : e.objects) {
      table.push_back(static_cast<std::uint8_t>(type));
      PutU64(table, offset);
      PutU64(table, bytes.size());
      offset += bytes.size();
    }
  }
  std::vector<std::uint8_t> out(kMagic, kMagic + 4);
  out.push_back(static_cast<std::uint8_t>(kVersion & 0xFF));
  out.push_back(static_cast<std::uint8_t>(kVersion >> 8));
  std::uint16_t flags = m_scenes.empty() ? 0 : kFlagScenes;
  out.push_back(static_cast<std::uint8_t>(flags & 0xFF));
  out.push_back(static_cast<std::uint8_t>(flags >> 8));
  // The table is built in its own buffer because its size has to be written ahead of it.
  PutU32(out, static_cast<std::uint32_t>(table.size()));
  PutU32(out, static_cast<std::uint32_t>(m_entries.size()));
  out.reserve(out.size() + table.size() + offset);
  out.insert(out.end(), table.begin(), table.end());
  // Must visit entries and objects in the same order as the table loop, or the recorded offsets
  // would point at the wrong bytes.
  for (const PendingEntry* e : entries)
    for (const auto& obj : e->objects) out.insert(out.end(), obj.second.begin(), obj.second.end());
  return out;
}

bool IsImageExtension(std::string_view ext) {
  return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".bmp";
}

// Extensions are compared exactly, so the caller must pass them in lower case; ".PNG" would become
// a text asset.
void AddFileObjects(PackageWriter& writer, std::string_view entryName, std::string_view assetPath,
                    std::string_view ext, std::vector<std::uint8_t> bytes) {
  if (IsImageExtension(ext)) {
    writer.AddObject(entryName, ObjectType::Texture2D, std::move(bytes));
    // An empty JSON object sets none of the sprite's rectangle or pivot fields.
    const std::string sprite = "{}";
    writer.AddObject(entryName, ObjectType::Sprite, {sprite.begin(), sprite.end()});
  } else if (ext == kTemplateFileExtension) {
    writer.AddObject(entryName, ObjectType::GameObject, std::move(bytes));
  } else if (ext == ".scene") {
    // Listing the path is also what makes Build set kFlagScenes.
    writer.AddScene(std::string(assetPath));
    writer.AddObject(entryName, ObjectType::Scene, std::move(bytes));
  } else if (ext == ".shader") {
    writer.AddObject(entryName, ObjectType::Shader, std::move(bytes));
  } else if (ext == ".wav" || ext == ".mp3" || ext == ".ogg") {
    writer.AddObject(entryName, ObjectType::AudioClip, std::move(bytes));
  } else if (ext == ".mp4") {
    writer.AddObject(entryName, ObjectType::VideoClip, std::move(bytes));
  } else if (ext == ".mat") {
    writer.AddObject(entryName, ObjectType::Material, std::move(bytes));
  } else if (ext == ".mesh") {
    writer.AddObject(entryName, ObjectType::Mesh, std::move(bytes));
  } else if (ext == ".controller" || ext == ".overridecontroller") {
    writer.AddObject(entryName, ObjectType::AnimatorController, std::move(bytes));
  } else if (ext == ".anim") {
    writer.AddObject(entryName, ObjectType::AnimationClip, std::move(bytes));
  } else {
    writer.AddObject(entryName, ObjectType::TextAsset, std::move(bytes));
  }
}

// Stores both parts under one entry name, since the atlas description refers to the texture held
// in the same entry.
void AddSpriteAtlasObjects(PackageWriter& writer, std::string_view entryName,
                           std::vector<std::uint8_t> textureBytes,
                           std::vector<std::uint8_t> description) {
  writer.AddObject(entryName, ObjectType::Texture2D, std::move(textureBytes));
  writer.AddObject(entryName, ObjectType::SpriteAtlas, std::move(description));
}

}  // namespace engine::package
