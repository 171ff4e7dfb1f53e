// The content-package file format: an indexed container read by AssetBundle and written by the
// packer (tools/pack).
//
// Layout (integers little-endian):
//   header, 16 bytes: magic "VPKG", u16 version (1), u16 flags (bit 0: scene package),
//                     u32 table size, u32 entry count
//   table:  the package's own name, relative to its package root (u32 length + UTF-8 bytes),
//           u32 scene count + that many scene paths,
//           per entry: name (u32 length + bytes), u32 object count, per object: u8 type,
//           u64 offset, u64 size (offset relative to the start of the data)
//   data:   the objects' bytes, from header size + table size on.
// One entry (one asset path) may hold several objects of different types: an image holds a
// Texture2D and a Sprite over it. Entry names are asset paths in lower case.
//
// Scrambling: a package file may be stored with its first byte combined (exclusive-or) with a
// one-byte key; readers restore it through a scrambled stream. The key is a setting shared by
// the packer (--key) and the client; kDefaultKey is its default on both sides. The manifest
// package is always stored plain.
//
// Any thread; the functions here keep no state. ReadIndex never allocates more than the source's
// size and reports a broken file as a failure (engine/content_code.h), never by crashing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content_code.h"
#include "engine/result.h"

namespace engine::package {

// The default one-byte scramble key of package files.
inline constexpr std::uint8_t kDefaultKey = 0x6B;

inline constexpr char kMagic[4] = {'V', 'P', 'K', 'G'};
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::uint16_t kFlagScenes = 1;
inline constexpr std::size_t kHeaderSize = 16;

// The file extension of object-template files ("prefab" files) in an authoring folder.
inline constexpr std::string_view kTemplateFileExtension = ".prefab";

// The file extension of sprite-atlas descriptions in an authoring folder: JSON
// {"tag", "texture": image path relative to the description's folder, "sprites": [...]}.
inline constexpr std::string_view kSpriteAtlasFileExtension = ".spriteatlas";
// Name of the manifest asset inside the manifest package.
inline constexpr std::string_view kManifestAssetName = "AssetBundleManifest";

enum class ObjectType : std::uint8_t {
  Texture2D = 1,   // image file bytes (PNG, JPEG, TGA, BMP), decoded when loaded
  Sprite = 2,      // JSON: {"x","y","width","height","pivotX","pivotY"} over the entry's texture
  TextAsset = 3,   // raw bytes
  GameObject = 4,  // JSON object template (engine/object_template.h)
  Manifest = 5,    // JSON manifest (engine/asset_bundle_manifest.h)
  Shader = 6,      // shader source text
  Scene = 7,       // JSON: {"roots": [object templates]}
  AudioClip = 8,   // sound file bytes (".wav", ".mp3", ".ogg"), kept as they are
  VideoClip = 9,   // video file bytes (".mp4"), kept as they are
  Material = 10,   // material file (".mat"); only its name is kept
  Mesh = 11,       // mesh file (".mesh"); only its name is kept
  // JSON: {"clips": [{"name", "length", "loop"}]} (".controller", ".overrideController")
  AnimatorController = 12,
  AnimationClip = 13,  // JSON: {"length", "loop"} (".anim"); named after its file
  // JSON: {"tag", "sprites": [{"name","x","y","width","height","pivotX","pivotY"}]} over the
  // entry's texture (the tag defaults to the entry's file stem)
  SpriteAtlas = 14,
};
// "Texture2D", "Sprite", ...; "Unknown" for other values.
std::string_view ObjectTypeName(ObjectType type);
bool IsKnownObjectType(std::uint8_t value);

struct ObjectRecord {
  ObjectType type;
  std::uint64_t offset = 0;  // from the start of the data
  std::uint64_t size = 0;
};

// An entry's name points into its Index's table; its objects are objects[first, first + count).
struct Entry {
  std::string_view name;
  std::uint32_t firstObject = 0;
  std::uint32_t objectCount = 0;
};

// The table as read: one buffer plus views into it, so that reading a table of many entries
// allocates a few blocks, not one per name. Movable, not copyable (the views stay with the
// buffer).
struct Index {
  Index() = default;
  Index(Index&&) = default;
  Index& operator=(Index&&) = default;
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  std::unique_ptr<std::uint8_t[]> table;
  std::size_t tableSize = 0;
  std::string name;
  std::uint16_t flags = 0;
  std::vector<std::string> scenes;
  std::vector<Entry> entries;
  std::vector<ObjectRecord> objects;
  bool sorted = true;            // entry names strictly ascending (the packer writes them so)
  std::uint64_t dataOffset = 0;  // absolute offset of the data in the file
  std::uint64_t fileSize = 0;
};

// Where ReadIndex reads from: a file, a stream or bytes.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly `size` bytes at `offset`; false when they cannot all be read.
  [[nodiscard]] virtual bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) = 0;
};

// Reads and checks the header and the entry table. Fails (ContentCode::kPackage...) for a truncated
// file, a bad magic (also a wrongly scrambled first byte), an unknown version, lengths or counts
// beyond the file, or objects that end beyond the file; the message names what is wrong.
[[nodiscard]] Result<Index> ReadIndex(Source& source);

// Combines the first byte with the key (the same operation scrambles and restores).
void Scramble(std::vector<std::uint8_t>& bytes, std::uint8_t key);

// Builds a package file in memory (the packer's side).
class PackageWriter {
 public:
  explicit PackageWriter(std::string name) : m_name(std::move(name)) {}
  void AddScene(std::string scenePath);
  // Adds an object to the entry `entryName` (created on first use; entries keep their order).
  void AddObject(std::string_view entryName, ObjectType type, std::vector<std::uint8_t> bytes);
  // The whole file, unscrambled; entries sorted by name.
  std::vector<std::uint8_t> Build() const;

 private:
  struct PendingEntry {
    std::string name;
    std::vector<std::pair<ObjectType, std::vector<std::uint8_t>>> objects;
  };
  std::string m_name;
  std::vector<std::string> m_scenes;
  std::vector<PendingEntry> m_entries;
};

// The extensions packed as images (a Texture2D and a Sprite over it), lower case with the dot.
bool IsImageExtension(std::string_view ext);

// Adds the objects of one source file to the entry `entryName` by the file's extension (lower
// case, with the dot): an image gives a Texture2D and a Sprite over the whole texture, ".prefab"
// an object template, ".scene" a scene (also listed as the package's scene under `assetPath`),
// ".shader" a shader, ".wav" ".mp3" ".ogg" an audio clip, ".mp4" a video clip, ".mat" a material,
// ".mesh" a mesh, ".controller" ".overridecontroller" an animator controller, ".anim" an animation
// clip, anything else a text asset.
void AddFileObjects(PackageWriter& writer, std::string_view entryName, std::string_view assetPath,
                    std::string_view ext, std::vector<std::uint8_t> bytes);
// Adds a sprite atlas to the entry `entryName`: its texture's image file and its description
// (the reader takes "tag" and "sprites" from it and ignores the rest).
void AddSpriteAtlasObjects(PackageWriter& writer, std::string_view entryName,
                           std::vector<std::uint8_t> textureBytes,
                           std::vector<std::uint8_t> description);

}  // namespace engine::package
