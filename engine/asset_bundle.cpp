/*
 * Opens content packages from a file, a byte vector or a stream and turns their records into
 * engine objects on request. Opening goes no further than the index; an object's bytes are read
 * and decoded when it is first loaded, and the result is cached by record number. Asynchronous
 * requests wait in one queue, which a component drains frame by frame within a byte budget, or run
 * at once when no engine is current. Open packages, the queue and destroyed objects waiting to be
 * freed share one process-wide state that has no lock, so calls must not overlap between threads.
 */
#include "engine/asset_bundle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/animator.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/json_parse.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/media_clip.h"
#include "engine/object_template.h"
#include "engine/package_format.h"
#include "engine/package_scene_source.h"
#include "engine/sprite_atlas.h"
#include "engine/stream.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace engine {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes above 127 are where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view FileName(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A dot counts as an extension only after the last slash: "ui/coin.png" gives "ui/coin", while
// "ui.v2/coin" stays whole. The result is a view into the argument and lives no longer than it.
std::string_view WithoutExtension(std::string_view path) {
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return path;
  return path.substr(0, dot);
}

// --- Sources -----------------------------------------------------------------------------------

class FileSource final : public package::Source {
 public:
  ~FileSource() override {
    if (m_fd >= 0) ::close(m_fd);
  }
  // When the file opens but is refused, the descriptor stays in m_fd and the destructor closes it.
  // Anything but a regular file is refused, since st_size is not a usable length for a directory
  // or a pipe.
  bool Open(const std::string& path) {
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) return false;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    m_size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }
  std::uint64_t Size() const override { return m_size; }
  // Reads the whole range or fails. pread may return fewer bytes than asked, so the loop goes on
  // from where it stopped; 0 means the file ended early. After a failure, `out` may be partly
  // written. The offset is passed each time, so the descriptor's own position plays no part.
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    while (size > 0) {
      ssize_t n = ::pread(m_fd, out, size, static_cast<off_t>(offset));
      if (n <= 0) return false;
      out += n;
      size -= static_cast<std::size_t>(n);
      offset += static_cast<std::uint64_t>(n);
    }
    return true;
  }

 private:
  int m_fd = -1;
  std::uint64_t m_size = 0;
};

class MemorySource final : public package::Source {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}
  std::uint64_t Size() const override { return m_bytes.size(); }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    // Written as a subtraction because offset + size could overflow; the first test keeps the
    // subtraction from wrapping. With 100 bytes, offset 90 and size 20, 20 > 10 is refused.
    if (offset > m_bytes.size() || size > m_bytes.size() - offset) return false;
    std::copy_n(m_bytes.data() + offset, size, out);
    return true;
  }

 private:
  std::vector<std::uint8_t> m_bytes;
};

// Reads through a stream that others may hold as well. Each read seeks first, so it does not
// depend on where the last one stopped, but it does move the position the other holders see. The
// stream has to stay open as long as objects are still to be loaded.
class StreamSource final : public package::Source {
 public:
  explicit StreamSource(std::shared_ptr<Stream> stream) : m_stream(std::move(stream)) {}
  std::uint64_t Size() const override {
    std::int64_t n = m_stream->IsClosed() ? 0 : m_stream->Length();
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
  }
  bool ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t size) override {
    if (m_stream->IsClosed()) return false;
    if (m_stream->Seek(static_cast<std::int64_t>(offset), SeekOrigin::Begin) !=
        static_cast<std::int64_t>(offset))
      return false;
    while (size > 0) {
      // Read takes an int count, so large reads are cut into pieces of at most 1 GiB (1 << 30),
      // which fits an int.
      int chunk = static_cast<int>(std::min<std::size_t>(size, 1u << 30));
      int n = m_stream->Read(out, 0, chunk);
      if (n <= 0) return false;
      out += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  std::shared_ptr<Stream> m_stream;
};

// --- Process-wide state ------------------------------------------------------------------------

struct State {
  // Owns the open packages. Callers get raw pointers, which survive growth of the vector because
  // the bundles themselves do not move.
  std::vector<std::unique_ptr<AssetBundle>> open;
  // Destroyed objects whose memory is freed in a later frame (see engine/object.h).
  std::vector<std::unique_ptr<Object>> graveyard;
  // The engine and frame in which the graveyard was last emptied. Reclaim empties it again once
  // either differs from the current one.
  const Engine* graveyardEngine = nullptr;
  int graveyardFrame = -1;
  // Plain objects left alive by Unload(false); freed once they have been destroyed.
  std::vector<std::unique_ptr<Object>> orphans;
  // Every orphan was alive when Object::DestroyedCount() was this, and none was added since:
  // until an object is destroyed, no orphan has to be looked at.
  bool orphansWalked = false;
  std::uint64_t orphansWalkedAt = 0;
  // The inactive object that object templates are built under; see TemplateHolder. The handle
  // reads null once its engine has gone.
  Handle<GameObject> templates;
  // 8 << 20 is 8388608 bytes, 8 MiB.
  std::int64_t bytesPerFrame = 8 << 20;

  // One waiting operation. The queue holds base-class pointers, so `run` and `cost` carry the
  // functions that cast back to the concrete request. `frame` is when it was queued, and `seq`
  // keeps operations of equal priority in the order they came.
  struct Queued {
    std::shared_ptr<AsyncOperation> op;
    void (*run)(AsyncOperation*);
    std::int64_t (*cost)(AsyncOperation*);
    int frame;
    std::uint64_t seq;
  };
  std::vector<Queued> queue;
  std::uint64_t nextSeq = 0;
  // The component whose Update drains the queue; Enqueue makes a new one when this handle reads
  // null.
  Handle<Component> pass;
  // Keeps the latest UnloadUnusedAssets operation alive, since its caller gets just a raw pointer.
  // The next call replaces it.
  std::shared_ptr<AsyncOperation> unloadUnused;
  int unloadUnusedCalls = 0;
};

// Built on first use and not deleted, so packages still open at exit are not torn down during
// static destruction.
State& S() {
  static State* s = new State();  // lives for the whole process
  return *s;
}

// Frees what was destroyed in an earlier frame and collects orphans that have died since. An
// object buried in frame 10 survives further calls in frame 10 and goes with the first call in
// frame 11, so pointers still in use during the frame of its destruction stay readable. Without an
// engine there is no frame to wait for, and everything buried is freed at once.
void Reclaim() {
  State& s = S();
  Engine* e = Engine::CurrentOrNull();
  int frame = e ? Time::frameCount() : -1;
  // The emptying comes before dead orphans are added below; the other way round they would be
  // freed without their frame of grace.
  if (!e || s.graveyardEngine != e || s.graveyardFrame != frame) {
    s.graveyard.clear();
    s.graveyardEngine = e;
    s.graveyardFrame = frame;
  }
  const std::uint64_t destroyed = Object::DestroyedCount();
  if (!s.orphansWalked || destroyed != s.orphansWalkedAt) {
    for (auto& o : s.orphans)
      if (!o->IsAlive()) s.graveyard.push_back(std::move(o));
    // Moving a pointer out leaves null behind, and the loop above dereferences every orphan, so
    // nulls must not stay in the list.
    std::erase(s.orphans, nullptr);
    s.orphansWalked = true;
    s.orphansWalkedAt = destroyed;
  }
  if (!e) s.graveyard.clear();
}

// Templates need a parent in the running engine, so this returns null when there is none. The
// holder is inactive, which keeps the templates under it inactive in the hierarchy, and it is
// marked to outlast scene changes.
GameObject* TemplateHolder() {
  State& s = S();
  if (!s.templates) {
    if (!Engine::CurrentOrNull()) return nullptr;
    GameObject* holder = GameObject::Create("AssetBundle.Templates");
    holder->SetActive(false);
    Object::DontDestroyOnLoad(holder);
    s.templates = holder;
  }
  return s.templates.get();
}

const AssetType& TypeOfRecord(package::ObjectType t) {
  switch (t) {
    case package::ObjectType::Texture2D:
      return AssetTypeOf<Texture2D>();
    case package::ObjectType::Sprite:
      return AssetTypeOf<Sprite>();
    case package::ObjectType::TextAsset:
      return AssetTypeOf<TextAsset>();
    case package::ObjectType::GameObject:
      return AssetTypeOf<GameObject>();
    case package::ObjectType::Manifest:
      return AssetTypeOf<AssetBundleManifest>();
    case package::ObjectType::Shader:
      return AssetTypeOf<Shader>();
    case package::ObjectType::AudioClip:
      return AssetTypeOf<AudioClip>();
    case package::ObjectType::VideoClip:
      return AssetTypeOf<VideoClip>();
    case package::ObjectType::Material:
      return AssetTypeOf<Material>();
    case package::ObjectType::Mesh:
      return AssetTypeOf<Mesh>();
    case package::ObjectType::AnimatorController:
      return AssetTypeOf<AnimatorController>();
    case package::ObjectType::AnimationClip:
      return AssetTypeOf<AnimationClip>();
    case package::ObjectType::SpriteAtlas:
      return AssetTypeOf<SpriteAtlas>();
    // Scenes have no asset type of their own and end up as plain Object. Matches turns them away
    // before asking, so they are not handed out as assets.
    case package::ObjectType::Scene:
      break;
  }
  return AssetTypeOf<Object>();
}

// A clip's length and loop flag from its document; a negative or non-finite length, or a field
// of the wrong type, is refused.
Status ReadClip(const nlohmann::json& doc, float* length, bool* loop) {
  // Both fields are optional: a missing length is 0 and a missing loop flag is false. The outputs
  // are written once both types have been checked.
  auto len = doc.find("length");
  auto lp = doc.find("loop");
  if (len != doc.end() && !len->is_number())
    return Failure(ContentCode::kAnimationMalformed, "\"length\" is not a number");
  if (lp != doc.end() && !lp->is_boolean())
    return Failure(ContentCode::kAnimationMalformed, "\"loop\" is not a boolean");
  *length = len != doc.end() ? len->get<float>() : 0.0f;
  *loop = lp != doc.end() && lp->get<bool>();
  // Tested on the float, so a number such as 1e300, which is infinite once narrowed, is refused
  // too.
  if (!std::isfinite(*length) || *length < 0)
    return Failure(ContentCode::kAnimationMalformed, "\"length\" is negative or not finite");
  return {};
}

// A sprite over `texture` from its description {"x", "y", "width", "height", "pivotX",
// "pivotY"}: the whole texture and the centre where a member is missing.
std::unique_ptr<Sprite> SpriteFromJson(Texture2D* texture, const nlohmann::json& doc,
                                       const std::string& name) {
  // A member of the wrong type counts as missing. For a 256 by 128 texture, {"width": 64} gives
  // the rectangle 0, 0, 64, 128 with the pivot at 0.5, 0.5.
  auto num = [&](const char* key, float def) {
    auto it = doc.find(key);
    return it != doc.end() && it->is_number() ? it->get<float>() : def;
  };
  Rect rect{num("x", 0), num("y", 0), num("width", static_cast<float>(texture->width())),
            num("height", static_cast<float>(texture->height()))};
  return Sprite::Create(texture, rect, num("pivotX", 0.5f), num("pivotY", 0.5f), name);
}

Result<std::unique_ptr<Object>> ClipFromJson(const nlohmann::json& doc, const std::string& name) {
  float length = 0;
  bool loop = false;
  if (Status s = ReadClip(doc, &length, &loop); !s.ok()) return s;
  return std::unique_ptr<Object>(std::make_unique<AnimationClip>(name, length, loop));
}

// One bad clip rejects the whole controller: the half-filled object is dropped with its unique_ptr
// and the caller gets the failure. An empty "clips" list is accepted.
Result<std::unique_ptr<Object>> ControllerFromJson(const nlohmann::json& doc,
                                                   const std::string& name) {
  auto clips = doc.find("clips");
  if (clips == doc.end() || !clips->is_array())
    return Failure(ContentCode::kAnimationMalformed, "no \"clips\" list");
  auto controller = std::make_unique<AnimatorController>(name);
  for (const nlohmann::json& c : *clips) {
    // find is for objects, so any other element takes end() here. The tests below run in this
    // order so that n is not dereferenced unless it points at a member.
    auto n = c.is_object() ? c.find("name") : c.end();
    if (!c.is_object() || n == c.end() || !n->is_string() ||
        n->get_ref<const std::string&>().empty())
      return Failure(ContentCode::kAnimationMalformed, "a clip without a name");
    float length = 0;
    bool loop = false;
    if (Status s = ReadClip(c, &length, &loop); !s.ok()) return s;
    controller->AddClip(n->get<std::string>(), length, loop);
  }
  return std::unique_ptr<Object>(std::move(controller));
}

// A null `wanted` accepts any type but a scene. Otherwise a base type accepts the types derived
// from it.
bool Matches(package::ObjectType t, const AssetType* wanted) {
  if (t == package::ObjectType::Scene) return false;
  return !wanted || wanted->IsAssignableFrom(TypeOfRecord(t));
}

void Enqueue(std::shared_ptr<AsyncOperation> op, void (*run)(AsyncOperation*),
             std::int64_t (*cost)(AsyncOperation*));

}  // namespace

// --- The package's data ------------------------------------------------------------------------

namespace detail {

// The index and cache behind one AssetBundle. Objects are addressed by their record number in
// index.objects, and an entry covers the objectCount records from firstObject on. Once filled, the
// index must not change: byName keeps views of its names, and the cache keys are positions in it.
struct BundleData {
  std::shared_ptr<package::Source> source;
  package::Index index;
  std::string description;  // for error lines: the path or "memory"/"stream"

  // For a plain object both members are set and the package owns the memory. For a template
  // `owned` stays null, because the engine owns game objects; the handle tells whether it is still
  // alive.
  struct Loaded {
    std::unique_ptr<Object> owned;  // plain objects
    Handle<Object> object;          // what was handed out (also templates)
  };
  std::unordered_map<std::uint32_t, Loaded> loaded;            // by object record
  std::unordered_map<std::string_view, std::uint32_t> byName;  // unsorted tables only
  std::unordered_map<std::string, std::uint32_t> byShortName;
  bool shortBuilt = false;

  // Returns the entry's position, or -1. The full name is tried first, by binary search or by map,
  // then the short forms. The wanted name is lowered but the stored names are compared as they
  // are, so a package has to store them in lower case.
  int FindEntry(std::string_view name) {
    std::string key = Lower(name);
    const auto& entries = index.entries;
    if (index.sorted) {
      auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                 [](const package::Entry& e, const std::string& k) {
                                   return e.name < std::string_view(k);
                                 });
      // lower_bound stops at the first name not less than the key, which may be a different name,
      // so equality is checked as well.
      if (it != entries.end() && it->name == key) return static_cast<int>(it - entries.begin());
    } else {
      // The map is filled at the first lookup. emplace keeps an existing key, so the first of two
      // equal names wins.
      if (byName.empty())
        for (std::uint32_t i = 0; i < entries.size(); ++i) byName.emplace(entries[i].name, i);
      if (auto it = byName.find(key); it != byName.end()) return static_cast<int>(it->second);
    }
    if (!shortBuilt) {
      shortBuilt = true;
      // "ui/icons/coin.png" can be found as "coin.png", "coin" and "ui/icons/coin". When two
      // entries share a short form the earlier one keeps it, so the order of the table decides
      // which "coin" is meant.
      for (std::uint32_t i = 0; i < entries.size(); ++i) {
        std::string_view n = entries[i].name;
        byShortName.emplace(std::string(FileName(n)), i);
        byShortName.emplace(std::string(WithoutExtension(FileName(n))), i);
        byShortName.emplace(std::string(WithoutExtension(n)), i);
      }
    }
    if (auto it = byShortName.find(key); it != byShortName.end())
      return static_cast<int>(it->second);
    return -1;
  }

  // Object offsets count from the start of the data section: with dataOffset 4096 and offset 512
  // the read begins at 4608. Failure is logged here, so callers just return.
  bool ReadObject(std::uint32_t record, std::vector<std::uint8_t>* out) {
    const package::ObjectRecord& r = index.objects[record];
    out->resize(static_cast<std::size_t>(r.size));
    // An empty object is valid and needs no read, so it loads even where the source could not be
    // read.
    if (r.size == 0) return true;
    if (!source->ReadAt(index.dataOffset + r.offset, out->data(), out->size())) {
      Debug::LogError("Content package " + description + ": could not read the data of an object");
      return false;
    }
    return true;
  }

  // Returns the object of a record, building it at most once while it lives, so repeated loads
  // give the same pointer. `record` must belong to `entryIndex`, which supplies the name and, for
  // sprites, the texture. Failures are not cached: the next call reads again and logs again.
  Object* Load(std::uint32_t entryIndex, std::uint32_t record) {
    if (auto it = loaded.find(record); it != loaded.end()) {
      if (Object* o = it->second.object.get()) return o;
      loaded.erase(it);  // a template destroyed meanwhile (or a new engine): build it again
    }
    const package::Entry& entry = index.entries[entryIndex];
    const package::ObjectRecord& r = index.objects[record];
    std::string stem(WithoutExtension(FileName(entry.name)));
    std::vector<std::uint8_t> bytes;
    if (!ReadObject(record, &bytes)) return nullptr;
    // Logs the reason and returns null, so a case can leave with a single return. The converter
    // cases need the explicit null type, since the function returns Object*.
    auto broken = [&](const std::string& why) -> Object* {
      Debug::LogError("Content package " + description + ": " +
                      std::string(package::ObjectTypeName(r.type)) + " '" +
                      std::string(entry.name) + "' is broken: " + why);
      return nullptr;
    };
    // The object's bytes as a JSON object; none (after its error line) when they are not one.
    auto jsonObject = [&]() -> std::optional<nlohmann::json> {
      Result<nlohmann::json> parsed =
          ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                    kContentJsonDepth);
      if (!parsed || !parsed->is_object()) {
        broken("not a JSON object");
        return std::nullopt;
      }
      return std::move(*parsed);
    };
    Loaded l;
    switch (r.type) {
      case package::ObjectType::Texture2D: {
        auto t = std::make_unique<Texture2D>(0, 0, stem);
        // The texture starts at 0 by 0 and takes its size from the decoded image.
        if (!t->LoadImage(bytes)) return broken("not a decodable image");
        l.owned = std::move(t);
        break;
      }
      case package::ObjectType::Sprite: {
        // This goes back into Load for the texture's record, which puts the texture into the cache
        // as an object of its own. The recursion ends there, because a texture loads nothing
        // further.
        Texture2D* texture = EntryTexture(entryIndex);
        if (!texture) return broken("no texture in its entry");
        std::optional<nlohmann::json> parsed = jsonObject();
        if (!parsed) return nullptr;
        l.owned = SpriteFromJson(texture, *parsed, stem);
        break;
      }
      case package::ObjectType::SpriteAtlas: {
        Texture2D* texture = EntryTexture(entryIndex);
        if (!texture) return broken("no texture in its entry");
        std::optional<nlohmann::json> parsed = jsonObject();
        if (!parsed) return nullptr;
        const nlohmann::json& doc = *parsed;
        auto tag = doc.find("tag");
        auto sprites = doc.find("sprites");
        if (sprites == doc.end() || !sprites->is_array()) return broken("no \"sprites\" list");
        // The texture is the shared, cached one, so this renames it for everyone who already holds
        // it.
        texture->set_name(SpriteAtlas::TextureName(stem, texture->width(), texture->height()));
        auto atlas = std::make_unique<SpriteAtlas>(
            stem, tag != doc.end() && tag->is_string() ? tag->get<std::string>() : stem);
        for (const nlohmann::json& s : *sprites) {
          auto name = s.is_object() ? s.find("name") : s.end();
          // One unnamed sprite rejects the whole atlas. The texture stays loaded, since it is
          // cached under its own record.
          if (!s.is_object() || name == s.end() || !name->is_string())
            return broken("a sprite without a name");
          atlas->AddSprite(SpriteFromJson(texture, s, name->get<std::string>()));
        }
        l.owned = std::move(atlas);
        break;
      }
      case package::ObjectType::TextAsset:
        // The asset takes the bytes over, so nothing after this case may read them.
        l.owned = std::make_unique<TextAsset>(stem, std::move(bytes));
        break;
      case package::ObjectType::Shader:
        l.owned = std::make_unique<Shader>(stem, std::string(bytes.begin(), bytes.end()));
        break;
      case package::ObjectType::AudioClip:
        // The clip receives the byte count, not the data, which is dropped when Load returns.
        // Video clips work the same way.
        l.owned = std::make_unique<AudioClip>(stem, bytes.size());
        break;
      case package::ObjectType::VideoClip:
        l.owned = std::make_unique<VideoClip>(stem, bytes.size());
        break;
      case package::ObjectType::Material:
        l.owned = std::make_unique<Material>(stem);
        break;
      case package::ObjectType::Mesh:
        l.owned = std::make_unique<Mesh>(stem);
        break;
      case package::ObjectType::AnimatorController:
      case package::ObjectType::AnimationClip: {
        std::optional<nlohmann::json> parsed = jsonObject();
        if (!parsed) return nullptr;
        Result<std::unique_ptr<Object>> made = r.type == package::ObjectType::AnimationClip
                                                   ? ClipFromJson(*parsed, stem)
                                                   : ControllerFromJson(*parsed, stem);
        if (!made) return broken(made.message());
        l.owned = std::move(*made);
        break;
      }
      case package::ObjectType::Manifest: {
        auto m = AssetBundleManifest::Parse(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!m) return broken(m.message());
        l.owned = std::move(*m);
        break;
      }
      case package::ObjectType::GameObject: {
        GameObject* holder = TemplateHolder();
        if (!holder) return broken("object templates need a running engine");
        // Parsed here rather than through jsonObject so that a document nested too deeply gets the
        // parser's own message; other parse errors are reported as invalid JSON.
        Result<nlohmann::json> parsed =
            ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                      kContentJsonDepth);
        if (!parsed)
          return broken(CodeOf<JsonCode>(parsed.status()) == JsonCode::kTooDeep
                            ? "object template " + parsed.message()
                            : std::string("not valid JSON"));
        const nlohmann::json& doc = *parsed;
        Result<GameObject*> built = ObjectTemplate::Build(doc, holder->transform());
        if (!built) return broken(built.message());
        GameObject* go = *built;
        // A document without a name takes the entry's: "ui/shop.prefab" gives "shop".
        if (!doc.contains("name")) go->set_name(stem);
        l.object = Handle<Object>(go);
        break;
      }
      case package::ObjectType::Scene:
        return nullptr;
    }
    // Templates have set their handle already. For a plain object the handle is made from the
    // owner, which still holds it, before both move into the cache.
    if (l.owned) l.object = Handle<Object>(l.owned.get());
    Object* result = l.object.get();
    // Added after the switch, because the nested texture load inserts into the same map. A load
    // that failed has returned by now and leaves no entry.
    loaded.emplace(record, std::move(l));
    return result;
  }

  // The first texture of the entry (loaded), or null.
  Texture2D* EntryTexture(std::uint32_t entryIndex) {
    // A texture that fails to load is passed over and the next one tried, so a null result means
    // none was usable.
    const package::Entry& entry = index.entries[entryIndex];
    for (std::uint32_t k = 0; k < entry.objectCount; ++k)
      if (index.objects[entry.firstObject + k].type == package::ObjectType::Texture2D)
        if (auto* texture = dynamic_cast<Texture2D*>(Load(entryIndex, entry.firstObject + k)))
          return texture;
    return nullptr;
  }

  // The type chooses among the objects of one entry. In an entry with a texture followed by a
  // sprite, asking for Sprite gives the second and a null type gives the first. If the chosen
  // object fails to load the result is null; later matches are not tried.
  Object* LoadByName(std::string_view name, const AssetType* type) {
    int e = FindEntry(name);
    if (e < 0) return nullptr;
    const package::Entry& entry = index.entries[e];
    for (std::uint32_t k = 0; k < entry.objectCount; ++k)
      if (Matches(index.objects[entry.firstObject + k].type, type))
        return Load(static_cast<std::uint32_t>(e), entry.firstObject + k);
    return nullptr;
  }

  static std::unique_ptr<AssetBundle> MakeBundle(std::unique_ptr<BundleData> d) {
    return std::unique_ptr<AssetBundle>(new AssetBundle(std::move(d)));
  }

  // Estimates a request from the record sizes, without reading anything. Every matching object of
  // the entry is added up: for a texture of 3000000 bytes and a sprite of 200, a null type costs
  // 3000200. Objects already loaded count as well.
  std::int64_t CostOf(std::string_view name, const AssetType* type, bool all) {
    std::int64_t cost = 0;
    auto add = [&](const package::Entry& entry) {
      for (std::uint32_t k = 0; k < entry.objectCount; ++k) {
        const auto& r = index.objects[entry.firstObject + k];
        if (Matches(r.type, type)) cost += static_cast<std::int64_t>(r.size);
      }
    };
    if (all) {
      for (const auto& entry : index.entries) add(entry);
    } else if (int e = FindEntry(name); e >= 0) {
      add(index.entries[e]);
    }
    return cost;
  }
};

}  // namespace detail

namespace {

AssetBundle* Open(std::shared_ptr<package::Source> source, std::string description);

}  // namespace

// The name is read before the data is moved away: a base class is initialized ahead of the
// members, whatever the order in which they are written.
AssetBundle::AssetBundle(std::unique_ptr<detail::BundleData> data)
    : Object(Kind::Plain, data->index.name), m_data(std::move(data)) {}

// Defaulted here because BundleData is defined in this file, and a unique_ptr needs the complete
// type to delete it.
AssetBundle::~AssetBundle() = default;

namespace {

// Shared end of the three ways to open. A failure is logged and gives null. On success the state
// owns the bundle, and the returned pointer is good until Unload.
AssetBundle* Open(std::shared_ptr<package::Source> source, std::string description) {
  Reclaim();
  auto index = package::ReadIndex(*source);
  if (!index) {
    Debug::LogError("Failed to read content package " + description + ": " + index.message());
    return nullptr;
  }
  auto data = std::make_unique<detail::BundleData>();
  data->source = std::move(source);
  data->index = std::move(*index);
  data->description = std::move(description);
  // Noted now because `data` is moved away two statements below.
  bool scenes = !data->index.scenes.empty();
  State& s = S();
  s.open.push_back(detail::BundleData::MakeBundle(std::move(data)));
  // Registering the scene source needs a running engine, so a package with scenes that is opened
  // earlier does not register it.
  if (scenes && Engine::CurrentOrNull())
    SceneManager::AddSceneSource(&PackageSceneSource::Instance());
  return s.open.back().get();
}

std::shared_ptr<package::Source> FileSourceFor(const std::string& path) {
  auto f = std::make_shared<FileSource>();
  if (!f->Open(path)) {
    Debug::LogError("Unable to open content package file: " + path);
    return nullptr;
  }
  return f;
}

}  // namespace

AssetBundle* AssetBundle::LoadFromFile(const std::string& path) {
  auto source = FileSourceFor(path);
  return source ? Open(std::move(source), path) : nullptr;
}

AssetBundle* AssetBundle::LoadFromMemory(std::vector<std::uint8_t> bytes) {
  return Open(std::make_shared<MemorySource>(std::move(bytes)), "(memory)");
}

AssetBundle* AssetBundle::LoadFromStream(std::shared_ptr<Stream> stream) {
  if (!stream) {
    Debug::LogError("Failed to read content package: the stream is null");
    return nullptr;
  }
  return Open(std::make_shared<StreamSource>(std::move(stream)), "(stream)");
}

// --- Create requests ---------------------------------------------------------------------------

struct AssetBundleCreateRequest::Work {
  enum Kind { File, Memory, FromStream } kind;
  std::string path;
  std::vector<std::uint8_t> bytes;
  std::shared_ptr<Stream> stream;
};

AssetBundleCreateRequest::AssetBundleCreateRequest(std::unique_ptr<Work> work)
    : m_work(std::move(work)) {}
AssetBundleCreateRequest::~AssetBundleCreateRequest() = default;

// At 65536 bytes each, the default budget of 8388608 lets 128 opens through in one frame.
std::int64_t AssetBundleCreateRequest::cost() const {
  // An open reads the header and the entry table: count it as one small read.
  return 64 * 1024;
}

// Called by the queue or, sooner, by assetBundle(), whichever comes first; m_ran makes the second
// call do nothing. It is set before the work, so a call from within does not start over. A failed
// open also completes the request, with a null bundle.
void AssetBundleCreateRequest::Run() {
  if (m_ran) return;
  m_ran = true;
  AssetBundle* b = nullptr;
  switch (m_work->kind) {
    case Work::File:
      b = AssetBundle::LoadFromFile(m_work->path);
      break;
    case Work::Memory:
      b = AssetBundle::LoadFromMemory(std::move(m_work->bytes));
      break;
    case Work::FromStream:
      b = AssetBundle::LoadFromStream(std::move(m_work->stream));
      break;
  }
  m_work.reset();
  // Stored before Complete(), so that code reacting to the completion finds the bundle in place.
  m_bundle = b;
  Complete();
}

// Reading the result early forces the open to happen now, in the caller's frame. After the bundle
// has been destroyed the handle reads null.
AssetBundle* AssetBundleCreateRequest::assetBundle() {
  Run();
  return m_bundle.get();
}

namespace {
// The casts are sound because both functions are stored along with this very request. Without an
// engine the request has already run when this returns.
std::shared_ptr<AssetBundleCreateRequest> StartCreate(
    std::unique_ptr<AssetBundleCreateRequest::Work> work) {
  auto req = std::make_shared<AssetBundleCreateRequest>(std::move(work));
  Enqueue(
      req, [](AsyncOperation* op) { static_cast<AssetBundleCreateRequest*>(op)->Run(); },
      [](AsyncOperation* op) { return static_cast<AssetBundleCreateRequest*>(op)->cost(); });
  return req;
}
}  // namespace

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path) {
  auto w = std::make_unique<AssetBundleCreateRequest::Work>();
  w->kind = AssetBundleCreateRequest::Work::File;
  w->path = path;
  return StartCreate(std::move(w));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromMemoryAsync(
    std::vector<std::uint8_t> bytes) {
  auto w = std::make_unique<AssetBundleCreateRequest::Work>();
  w->kind = AssetBundleCreateRequest::Work::Memory;
  w->bytes = std::move(bytes);
  return StartCreate(std::move(w));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromStreamAsync(
    std::shared_ptr<Stream> stream) {
  auto w = std::make_unique<AssetBundleCreateRequest::Work>();
  w->kind = AssetBundleCreateRequest::Work::FromStream;
  w->stream = std::move(stream);
  return StartCreate(std::move(w));
}

// --- Asset requests ----------------------------------------------------------------------------

AssetBundleRequest::AssetBundleRequest(AssetBundle* bundle, std::string name, const AssetType* type,
                                       bool all)
    : m_bundle(bundle), m_name(std::move(name)), m_type(type), m_all(all) {}

// Asked when the request is about to run, not when it is queued. A bundle unloaded in between
// costs 0, and the request then completes with no assets.
std::int64_t AssetBundleRequest::cost() const {
  AssetBundle* b = m_bundle.get();
  return b ? b->m_data->CostOf(m_name, m_type, m_all) : 0;
}

// Runs once, like the create request. Results are kept as handles, so an asset destroyed later
// reads as null instead of dangling.
void AssetBundleRequest::Run() {
  if (m_ran) return;
  m_ran = true;
  if (AssetBundle* b = m_bundle.get()) {
    if (m_all) {
      for (Object* o : b->LoadAllAssets(m_type)) m_assets.emplace_back(o);
    } else if (Object* o = b->LoadAsset(m_name, m_type)) {
      m_assets.emplace_back(o);
    }
  }
  Complete();
}

// Loads on the spot if the queue has not reached the request yet. For a request over all assets
// this is the first one loaded.
Object* AssetBundleRequest::asset() {
  Run();
  return m_assets.empty() ? nullptr : m_assets.front().get();
}

std::vector<Object*> AssetBundleRequest::allAssets() {
  Run();
  std::vector<Object*> out;
  for (const auto& h : m_assets)
    if (Object* o = h.get()) out.push_back(o);
  return out;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name,
                                                                const AssetType* type) {
  // A destroyed bundle still gives a request, one that completes empty. The name is copied because
  // the caller's view may be gone by the time the request runs.
  auto req = std::make_shared<AssetBundleRequest>(IsAlive() ? this : nullptr, std::string(name),
                                                  type, false);
  Enqueue(
      req, [](AsyncOperation* op) { static_cast<AssetBundleRequest*>(op)->Run(); },
      [](AsyncOperation* op) { return static_cast<AssetBundleRequest*>(op)->cost(); });
  return req;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(const AssetType* type) {
  auto req =
      std::make_shared<AssetBundleRequest>(IsAlive() ? this : nullptr, std::string(), type, true);
  Enqueue(
      req, [](AsyncOperation* op) { static_cast<AssetBundleRequest*>(op)->Run(); },
      [](AsyncOperation* op) { return static_cast<AssetBundleRequest*>(op)->cost(); });
  return req;
}

// --- The per-frame pass ------------------------------------------------------------------------

namespace {

void DropQueue() { S().queue.clear(); }

// Runs queued operations, highest priority first and oldest first among equals, until the frame's
// budget is used up. What is left stays queued for later frames.
void Tick() {
  State& s = S();
  Reclaim();
  if (s.queue.empty()) return;
  const int frame = Time::frameCount();
  std::vector<State::Queued> due;
  // Works on a copy, because an operation may queue others while it runs and so move the vector's
  // elements. Those queued in this frame have q.frame == frame and wait for the next one, so a
  // request does not finish in the frame it was queued.
  for (const auto& q : s.queue)
    if (!q.op->isDone() && q.frame < frame) due.push_back(q);
  std::stable_sort(due.begin(), due.end(), [](const State::Queued& a, const State::Queued& b) {
    if (a.op->priority() != b.op->priority()) return a.op->priority() > b.op->priority();
    return a.seq < b.seq;
  });
  std::int64_t bytes = 0;
  int ran = 0;
  for (const auto& q : due) {
    if (q.op->isDone()) continue;  // finished early by a callback of an earlier one
    // The budget is tested before an operation, and the first is let through whatever it costs, so
    // an oversized one cannot block the queue. With 8 MiB and three requests of 5 MiB, two run (5,
    // then 10) and the third waits.
    if (ran > 0 && bytes >= s.bytesPerFrame) break;
    bytes += q.cost(q.op.get());
    q.run(q.op.get());
    ++ran;
  }
  // Also removes requests that finished outside the queue because their result was read early.
  std::erase_if(s.queue, [](const State::Queued& q) { return q.op->isDone(); });
}

class AssetBundleLoaderPass final : public MonoBehaviour {
 public:
  void Update() override { Tick(); }
  void OnDestroy() override {
    // Only the current pass may drop the queue; an older one that is destroyed late must leave the
    // work of its successor alone.
    if (S().pass.get() == this) DropQueue();
  }
};

// Without an engine no frame will come to drain the queue, so the operation runs at once and is
// complete on return.
void Enqueue(std::shared_ptr<AsyncOperation> op, void (*run)(AsyncOperation*),
             std::int64_t (*cost)(AsyncOperation*)) {
  State& s = S();
  if (!Engine::CurrentOrNull()) {
    run(op.get());
    return;
  }
  if (!s.pass) {
    // Queued work of an engine that went away is dropped with its pass.
    s.queue.clear();
    GameObject* go = GameObject::Create("AssetBundle.Loader");
    Object::DontDestroyOnLoad(go);
    s.pass = Handle<Component>(go->AddComponent<AssetBundleLoaderPass>());
  }
  s.queue.push_back({std::move(op), run, cost, Time::frameCount(), s.nextSeq++});
}

}  // namespace

// --- Queries and unloading ---------------------------------------------------------------------

std::vector<AssetBundle*> AssetBundle::GetAllLoadedAssetBundles() {
  std::vector<AssetBundle*> out;
  for (const auto& b : S().open) out.push_back(b.get());
  return out;
}

// GetAllLoadedAssetBundles returns a copy, which is what makes the loop possible: Unload erases
// from the list of open packages.
void AssetBundle::UnloadAllAssetBundles(bool unloadAllObjects) {
  for (AssetBundle* b : GetAllLoadedAssetBundles()) b->Unload(unloadAllObjects);
}

std::int64_t AssetBundle::asyncReadBytesPerFrame() { return S().bytesPerFrame; }
void AssetBundle::set_asyncReadBytesPerFrame(std::int64_t bytes) {
  // Negative values become 0, and with 0 Tick still runs one operation per frame.
  S().bytesPerFrame = std::max<std::int64_t>(0, bytes);
}

const std::string& AssetBundle::packageName() const { return m_data->index.name; }

bool AssetBundle::isStreamedSceneAssetBundle() const { return !m_data->index.scenes.empty(); }

// Matches the same full and short names as loading does, and is true for scene entries too.
bool AssetBundle::Contains(std::string_view name) const {
  return IsAlive() && m_data->FindEntry(name) >= 0;
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> out;
  if (!IsAlive()) return out;
  const auto& idx = m_data->index;
  for (const auto& e : idx.entries)
    for (std::uint32_t k = 0; k < e.objectCount; ++k)
      if (idx.objects[e.firstObject + k].type != package::ObjectType::Scene) {
        // The break lists an entry once, however many objects it holds. Entries made up of scenes
        // alone are left out.
        out.emplace_back(e.name);
        break;
      }
  return out;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  return IsAlive() ? m_data->index.scenes : std::vector<std::string>{};
}

Object* AssetBundle::LoadAsset(std::string_view name, const AssetType* type) {
  if (!IsAlive()) return nullptr;
  Reclaim();
  return m_data->LoadByName(name, type);
}

// Goes through the entries in table order. Objects that fail to load are logged and left out, so
// the result can be shorter than the number of matches.
std::vector<Object*> AssetBundle::LoadAllAssets(const AssetType* type) {
  std::vector<Object*> out;
  if (!IsAlive()) return out;
  Reclaim();
  auto& d = *m_data;
  for (std::uint32_t e = 0; e < d.index.entries.size(); ++e) {
    const auto& entry = d.index.entries[e];
    for (std::uint32_t k = 0; k < entry.objectCount; ++k)
      if (Matches(d.index.objects[entry.firstObject + k].type, type))
        if (Object* o = d.Load(e, entry.firstObject + k)) out.push_back(o);
  }
  return out;
}

// Hands out the raw bytes of the entry's first scene object; nothing is cached. False means a
// destroyed bundle, an unknown path, an entry without a scene or a failed read.
bool AssetBundle::ReadSceneData(std::string_view scenePath, std::vector<std::uint8_t>* out) {
  if (!IsAlive()) return false;
  auto& d = *m_data;
  int e = d.FindEntry(scenePath);
  if (e < 0) return false;
  const auto& entry = d.index.entries[e];
  for (std::uint32_t k = 0; k < entry.objectCount; ++k)
    if (d.index.objects[entry.firstObject + k].type == package::ObjectType::Scene)
      return d.ReadObject(entry.firstObject + k, out);
  return false;
}

// Closes the package. With true, its loaded objects and templates are destroyed; with false they
// stay usable, plain objects as orphans and templates under their holder. A second call in the
// same frame finds the bundle dead and returns.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (!IsAlive()) return;
  // Has to come before anything is buried. If the graveyard was last emptied in frame 7 and this
  // is frame 10, objects added first would be freed by the next Reclaim, still within frame 10.
  Reclaim();
  State& s = S();
  auto it = std::find_if(s.open.begin(), s.open.end(),
                         [this](const std::unique_ptr<AssetBundle>& b) { return b.get() == this; });
  if (it == s.open.end()) return;
  // Takes ownership out of the list before erasing; otherwise the erase would delete this object
  // in the middle of its own method.
  std::unique_ptr<AssetBundle> self = std::move(*it);
  s.open.erase(it);
  for (auto& [record, l] : m_data->loaded) {
    if (unloadAllLoadedObjects) {
      if (!Engine::CurrentOrNull()) {
        l.owned.reset();  // no frame in progress: free at once (handles read null)
        continue;
      }
      if (Object* o = l.object.get()) Object::DestroyImmediate(o);
      // The object is destroyed but its memory stays until a later frame, for code that still
      // holds a pointer in this one.
      if (l.owned) s.graveyard.push_back(std::move(l.owned));
    } else if (l.owned) {
      s.orphans.push_back(std::move(l.owned));
      // The new orphan has not been looked at yet, so the next Reclaim must walk the list even if
      // the count of destroyed objects has not moved.
      s.orphansWalked = false;
    }
  }
  m_data->loaded.clear();
  // Lets go of the file, bytes or stream now, although the bundle object itself may stay in memory
  // until a later frame.
  m_data->source.reset();
  MarkDestroyed();
  if (!Engine::CurrentOrNull()) return;  // `self` frees the bundle now
  s.graveyard.push_back(std::move(self));
}

// Frees nothing itself: it counts the call and returns an operation that completes when the engine
// runs the posted function, or at once if there is no engine or it does not accept the post.
AsyncOperation* Resources::UnloadUnusedAssets() {
  State& s = S();
  ++s.unloadUnusedCalls;
  auto op = std::make_shared<AsyncOperation>();
  s.unloadUnused = op;
  Engine* engine = Engine::CurrentOrNull();
  // Captured weakly, so the posted function does nothing if a later call has already replaced the
  // operation.
  if (!engine || !engine->Post([weak = std::weak_ptr<AsyncOperation>(op)] {
        if (auto o = weak.lock()) o->Complete();
      }))
    op->Complete();
  return op.get();
}

int Resources::unloadUnusedAssetsCalls() { return S().unloadUnusedCalls; }

// Destroys one plain asset, whether its package is open or it was orphaned. The cache record goes
// with it, so the next load from an open package builds a new object. An asset found in neither
// place is left alone without a message.
void Resources::UnloadAsset(Object* asset) {
  if (!asset || !asset->IsAlive()) return;
  if (dynamic_cast<GameObject*>(asset) || dynamic_cast<Component*>(asset)) {
    Debug::LogError(
        "UnloadAsset may only be used on individual assets, not on game objects or "
        "components");
    return;
  }
  State& s = S();
  // Reclaim runs between destroying and burying, so that the graveyard is stamped with the current
  // frame before the object enters it.
  auto bury = [&](std::unique_ptr<Object> owned) {
    if (!Engine::CurrentOrNull()) return;  // `owned` is freed at once
    Object::DestroyImmediate(owned.get());
    Reclaim();
    s.graveyard.push_back(std::move(owned));
  };
  for (auto& b : s.open) {
    auto& loaded = b->m_data->loaded;
    for (auto it = loaded.begin(); it != loaded.end(); ++it) {
      // Entries without `owned` are templates, which the engine owns.
      if (it->second.object.get() != asset || !it->second.owned) continue;
      // Moved out first, since erasing the record would otherwise free the object before it is
      // destroyed properly.
      std::unique_ptr<Object> owned = std::move(it->second.owned);
      loaded.erase(it);
      bury(std::move(owned));
      return;
    }
  }
  for (auto& o : s.orphans) {
    if (o.get() != asset) continue;
    std::unique_ptr<Object> owned = std::move(o);
    // The null left by the move has to go before bury calls Reclaim, which dereferences every
    // orphan. The erase also ends the validity of `o` and of the loop, hence the return.
    std::erase(s.orphans, nullptr);
    bury(std::move(owned));
    return;
  }
}

}  // namespace engine
