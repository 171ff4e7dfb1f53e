/*
 * Exercises content packages end to end against a running test engine: small packages are built in
 * memory, opened from a file, bytes or a stream, and their objects loaded, copied and unloaded.
 * UiPackage supplies the standard content, and AssetBundleTest resets the shared state (the Awake
 * counter, the async read budget, the open packages) around a test. Asynchronous requests advance
 * when a test steps frames, or finish at once when their result is read early. Failures are
 * checked in two places, the null result and the error line in the captured log. PackageSceneTest
 * adds a package whose content is a scene.
 */
#include "engine/asset_bundle.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animator.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/material.h"
#include "engine/object_template.h"
#include "engine/package_format.h"
#include "engine/routine.h"
#include "engine/scene_manager.h"
#include "engine/stream.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace engine {
namespace {

using package::ObjectType;
using testing_support::EngineTest;

// Leaves out a terminating zero, so the object size equals the text length: Bytes("AAAA") gives 4
// bytes, which the overlap cases below rely on.
std::vector<std::uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

// A global because the engine creates the probes itself. It outlives a test, so the fixture
// constructor sets it back to zero.
int g_awakes = 0;

// A component that package JSON can name. It makes three things visible: whether Awake ran,
// whether template data was read, and whether a copy received that data.
class TemplateProbe : public MonoBehaviour, public ITemplateData {
 public:
  void Awake() override { ++g_awakes; }
  // A missing "title" becomes an empty string instead of a JSON exception.
  void ReadTemplateData(const nlohmann::json& data) override { title = data.value("title", ""); }
  // The cast is unchecked, so the source must be a TemplateProbe. The map goes unused because a
  // string refers to no other object that would need remapping.
  void CopyFrom(const Component& source, CloneMap& map) override {
    title = static_cast<const TemplateProbe&>(source).title;
  }
  std::string title;
};

// A stream that restores the first byte of a scrambled package on its first read.
class ScrambledStream : public MemoryStream {
 public:
  ScrambledStream(std::vector<std::uint8_t> bytes, std::uint8_t key)
      : MemoryStream(std::move(bytes)), m_key(key) {}
  int Read(std::uint8_t* array, int offset, int count) override {
    int n = MemoryStream::Read(array, offset, count);
    if (m_first && n > 0) array[0] ^= m_key;
    m_first = false;
    return n;
  }

 private:
  // Must be the key that package::Scramble was given; the test passes kDefaultKey to both.
  std::uint8_t m_key;
  // Cleared by the first Read whatever it returned, so the later reads that fetch asset data pass
  // through unaltered.
  bool m_first = true;
};

// Four different colours let a test notice swapped pixels, and the alpha of 40 at (1, 1) shows
// that transparency survives encoding and decoding.
std::vector<std::uint8_t> TinyPng() {
  Texture2D t(2, 2);
  t.SetPixel(0, 0, {255, 0, 0, 255});
  t.SetPixel(1, 0, {0, 255, 0, 255});
  t.SetPixel(0, 1, {0, 0, 255, 255});
  t.SetPixel(1, 1, {10, 20, 30, 40});
  return t.EncodeToPNG();
}

// A package like the packer writes: an image (texture and sprite), a text, a template.
std::vector<std::uint8_t> UiPackage() {
  package::PackageWriter w("ui/login.bundle");
  // The texture goes in before the sprite of the same name, because a load without a type returns
  // the entry's first object and a test expects the texture there.
  w.AddObject("assets/ui/login.png", ObjectType::Texture2D, TinyPng());
  // The sprite holds no pixels, just a rectangle and a pivot; its image is the texture stored
  // under the same name.
  w.AddObject("assets/ui/login.png", ObjectType::Sprite,
              Bytes(R"({"x":0,"y":0,"width":2,"height":1,"pivotX":0,"pivotY":1})"));
  w.AddObject("assets/lua/logic/game.lua", ObjectType::TextAsset, Bytes("return 42"));
  // The entry name is lower case while the JSON name has a capital L. Tests can therefore tell the
  // object's own name from the path it was found by.
  w.AddObject("assets/ui/p_loginpanel.prefab", ObjectType::GameObject,
              Bytes(R"({"name":"p_loginPanel","components":[{"type":"TemplateProbe",
                 "data":{"title":"Login"}}],"children":[{"name":"bg"}]})"));
  return w.Build();
}

// Fixture for the package tests. Packages opened by a test need no explicit unload, since the
// destructor closes whatever is still open.
class AssetBundleTest : public EngineTest {
 protected:
  AssetBundleTest() {
    // Needed before a template is loaded: a component type that is not registered makes the whole
    // object fail to load, as the "Nope" case below shows.
    ComponentRegistry::Register<TemplateProbe>("TemplateProbe");
    g_awakes = 0;
    // The budget is static and one test lowers it to 1 byte, so it is put back to 8 MiB (8 << 20 =
    // 8388608) before each test.
    AssetBundle::set_asyncReadBytesPerFrame(8 << 20);
  }
  // Passing true destroys the loaded objects too. This body runs before m_temp is destroyed, so
  // packages opened from files are closed while their directory still exists.
  ~AssetBundleTest() override { AssetBundle::UnloadAllAssetBundles(true); }

  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path& dir = m_temp.path();
    std::string path = (dir / name).string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
  }

  // Holds the files of one test; WriteFile puts them here.
  testing_support::TempDir m_temp{"asset_bundle_test"};
};

TEST_F(AssetBundleTest, OpensFromFileMemoryAndStreamWithTheSameContent) {
  std::string path = WriteFile("login.bundle", UiPackage());
  // Three separate packages with the same name are open together; one does not replace or block
  // another, which the count of 3 at the end confirms.
  std::vector<AssetBundle*> bundles = {
      AssetBundle::LoadFromFile(path), AssetBundle::LoadFromMemory(UiPackage()),
      AssetBundle::LoadFromStream(std::make_shared<MemoryStream>(UiPackage()))};
  for (AssetBundle* b : bundles) {
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name(), "ui/login.bundle");
    EXPECT_EQ(b->packageName(), "ui/login.bundle");
    EXPECT_FALSE(b->isStreamedSceneAssetBundle());
    // The list is sorted, not in the order of adding, and login.png appears once although it holds
    // both a texture and a sprite.
    EXPECT_EQ(b->GetAllAssetNames(),
              (std::vector<std::string>{"assets/lua/logic/game.lua", "assets/ui/login.png",
                                        "assets/ui/p_loginpanel.prefab"}));
    auto* text = b->LoadAsset<TextAsset>("assets/lua/logic/game.lua");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "return 42");
    // The object is named after the file's stem, without directory or extension.
    EXPECT_EQ(text->name(), "game");
  }
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 3u);
}

// Lookup ignores case and accepts the full path, the file name, or either of them without its
// extension. All spellings must lead to one object, so the test compares pointers and not just
// contents.
TEST_F(AssetBundleTest, FindsAnEntryByPathFileNameOrStemInAnyCase) {
  AssetBundle* b = AssetBundle::LoadFromMemory(UiPackage());
  ASSERT_NE(b, nullptr);
  Object* first = b->LoadAsset("assets/lua/logic/game.lua");
  ASSERT_NE(first, nullptr);
  for (const char* name :
       {"Assets/Lua/Logic/Game.lua", "Game.lua", "game", "assets/lua/logic/game"})
    EXPECT_EQ(b->LoadAsset(name), first) << name;  // the same object while the package is open
  EXPECT_TRUE(b->Contains("GAME.LUA"));
  EXPECT_FALSE(b->Contains("missing.lua"));
  EXPECT_EQ(b->LoadAsset("missing.lua"), nullptr);
}

TEST_F(AssetBundleTest, OneEntryLoadsAsTextureOrSpriteWithRealPixels) {
  AssetBundle* b = AssetBundle::LoadFromMemory(UiPackage());
  auto* texture = b->LoadAsset<Texture2D>("login.png");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 2);
  // The decoded pixels are compared, so a texture with merely the right size would not pass.
  EXPECT_EQ(texture->GetPixel(1, 0), (Color32{0, 255, 0, 255}));
  EXPECT_EQ(texture->GetPixel(1, 1), (Color32{10, 20, 30, 40}));
  // A base type finds the subclass; no type gives the entry's first object.
  EXPECT_EQ(b->LoadAsset("login.png", &AssetTypeOf<Texture>()), texture);
  EXPECT_EQ(b->LoadAsset("login.png"), texture);
  auto* sprite = b->LoadAsset<Sprite>("login.png");
  ASSERT_NE(sprite, nullptr);
  // Loading the sprite reuses the texture already loaded from the entry instead of decoding a
  // second one.
  EXPECT_EQ(sprite->texture(), texture);
  EXPECT_EQ(sprite->rect(), (Rect{0, 0, 2, 1}));
  // The entry exists but holds no text, so a type that does not match gives null and not the first
  // object.
  EXPECT_EQ(b->LoadAsset<TextAsset>("login.png"), nullptr);
  // The sprite is left out because its type derives from Object, not from Texture; that leaves the
  // one Texture2D.
  EXPECT_EQ(b->LoadAllAssets(&AssetTypeOf<Texture>()).size(), 1u);
}

// A loaded template must stay inert: no Awake, and invisible to GameObject::Find. Instantiate
// turns it into an ordinary live object with its own components and children.
TEST_F(AssetBundleTest, TemplatesGetNoCallbacksAndCopiesStartLikeSceneObjects) {
  AssetBundle* b = AssetBundle::LoadFromMemory(UiPackage());
  auto* tmpl = b->LoadAsset<GameObject>("p_loginPanel.prefab");
  ASSERT_NE(tmpl, nullptr);
  EXPECT_EQ(tmpl->name(), "p_loginPanel");
  // The template's own flag stays on while it counts as inactive in the hierarchy. That is why
  // Awake is held back, yet a copy becomes active without being switched on.
  EXPECT_TRUE(tmpl->activeSelf());
  EXPECT_FALSE(tmpl->activeInHierarchy());
  EXPECT_EQ(g_awakes, 0);
  EXPECT_EQ(tmpl->GetComponent<TemplateProbe>()->title, "Login");
  EXPECT_EQ(GameObject::Find("p_loginPanel"), nullptr);

  GameObject* copy = Object::Instantiate(tmpl);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->activeInHierarchy());
  // Exactly one Awake: the copy's. The template still has had none.
  EXPECT_EQ(g_awakes, 1);
  // The title reaches the copy through TemplateProbe::CopyFrom.
  EXPECT_EQ(copy->GetComponent<TemplateProbe>()->title, "Login");
  EXPECT_NE(copy->transform()->Find("bg"), nullptr);
  // The template survives a single scene load.
  SceneManager::RegisterScene("Next", [] {});
  SceneManager::LoadScene("Next");
  // Gives the requested scene load time to take effect before the template is checked.
  StepFrames(2);
  EXPECT_TRUE(tmpl->IsAlive());
  EXPECT_EQ(b->LoadAsset<GameObject>("p_loginPanel.prefab"), tmpl);
}

// Unload(true) takes the loaded objects along, Unload(false) leaves them usable. Handles are used
// because they turn false when their object is destroyed, where a raw pointer would dangle.
TEST_F(AssetBundleTest, UnloadWithOrWithoutTheLoadedObjects) {
  AssetBundle* a = AssetBundle::LoadFromMemory(UiPackage());
  Handle<Object> text = a->LoadAsset("game.lua");
  Handle<Object> tmpl = a->LoadAsset("p_loginpanel.prefab");
  Handle<AssetBundle> bundle = a;
  a->Unload(true);
  EXPECT_FALSE(bundle);
  EXPECT_FALSE(text);
  EXPECT_FALSE(tmpl);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());

  AssetBundle* b = AssetBundle::LoadFromMemory(UiPackage());
  Handle<TextAsset> kept = b->LoadAsset<TextAsset>("game.lua");
  b->Unload(false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text(), "return 42");
  // Two frames pass so that a destruction merely postponed to a later frame would also be noticed.
  StepFrames(2);
  EXPECT_TRUE(kept);
}

// Destroying a single asset must also make the package forget it, or the next load would hand out
// the dead object.
TEST_F(AssetBundleTest, UnloadAssetDestroysOneObjectAndALaterLoadMakesANewOne) {
  AssetBundle* b = AssetBundle::LoadFromMemory(UiPackage());
  Handle<Object> text = b->LoadAsset("game.lua");
  Resources::UnloadAsset(text.get());
  EXPECT_FALSE(text);
  // Checked for null rather than compared with the old pointer, since a new object may land at the
  // same address.
  Object* fresh = b->LoadAsset("game.lua");
  ASSERT_NE(fresh, nullptr);
  Handle<Object> kept = fresh;
  b->Unload(false);
  ASSERT_TRUE(kept);
  // The object's package is already gone here; an asset left behind by Unload(false) can still be
  // destroyed on its own.
  Resources::UnloadAsset(kept.get());
  EXPECT_FALSE(kept);
  AssetBundle* c = AssetBundle::LoadFromMemory(UiPackage());
  GameObject* tmpl = c->LoadAsset<GameObject>("p_loginpanel.prefab");
  // A GameObject template is refused: it stays alive and an error is logged instead.
  Resources::UnloadAsset(tmpl);
  EXPECT_TRUE(tmpl->IsAlive());
  EXPECT_EQ(log().Count(LogType::Error, "UnloadAsset may only be used on individual assets"), 1);
}

// Damages a good package in one way at a time and expects null plus a single error line. A second
// part moves one object's byte range to check the rule against shared bytes.
TEST_F(AssetBundleTest, BrokenPackagesAreRefusedWithAnErrorLine) {
  std::vector<std::uint8_t> good = UiPackage();
  auto truncated = good;
  truncated.resize(good.size() / 2);
  auto scrambled = good;
  package::Scramble(scrambled, package::kDefaultKey);
  auto hugeTable = good;
  // Bytes 8 to 11 hold the table size; setting them all to 0xFF gives 4294967295, far more than
  // the file has.
  hugeTable[8] = hugeTable[9] = hugeTable[10] = hugeTable[11] = 0xFF;
  auto hugeCount = good;
  // Bytes 12 to 15 hold the entry count, which must fit into the table.
  hugeCount[12] = hugeCount[13] = hugeCount[14] = hugeCount[15] = 0xFF;
  auto badVersion = good;
  // Byte 4 belongs to the format version.
  badVersion[4] = 9;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{"empty", {}},
               {"header only", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)},
               {"truncated", truncated},
               {"wrong first byte", scrambled},
               {"table size beyond the file", hugeTable},
               {"entry count beyond the table", hugeCount},
               {"unknown version", badVersion}};
  for (auto& c : cases) {
    // Clearing first makes the expected count of 1 apply to this case alone.
    log().Clear();
    EXPECT_EQ(AssetBundle::LoadFromMemory(c.bytes), nullptr) << c.what;
    EXPECT_EQ(log().Count(LogType::Error, "Failed to read content package"), 1) << c.what;
  }
  // Object ranges that repeat or overlap are refused, so no package makes the reader load
  // more bytes than it holds; empty objects may share an offset.
  package::PackageWriter two("two.bundle");
  // The data is laid out in the order of adding: a.txt takes bytes 0 to 3, the two empty objects
  // sit at offset 4 with size 0, and d.txt takes bytes 4 to 7.
  two.AddObject("a.txt", ObjectType::TextAsset, Bytes("AAAA"));
  two.AddObject("b.txt", ObjectType::TextAsset, Bytes(""));
  two.AddObject("c.txt", ObjectType::TextAsset, Bytes(""));
  two.AddObject("d.txt", ObjectType::TextAsset, Bytes("DDDD"));
  const std::vector<std::uint8_t> twoGood = two.Build();
  // The last object's record: offset 4, size 4 (little-endian 64-bit each).
  std::vector<std::uint8_t> record(16, 0);
  // Sets the low bytes of the two fields. Among the four objects only d.txt has offset 4 with size
  // 4: a.txt has 0 and 4, the empty ones 4 and 0.
  record[0] = 4;
  record[8] = 4;
  auto at = std::search(twoGood.begin(), twoGood.end(), record.begin(), record.end());
  ASSERT_NE(at, twoGood.end());
  const std::size_t offsetAt = static_cast<std::size_t>(at - twoGood.begin());
  struct Overlap {
    const char* what;
    std::uint8_t offset;
    bool refused;
  } overlaps[] = {
      {"as written", 4, false}, {"repeated range", 0, true}, {"overlapping range", 2, true}};
  for (const Overlap& c : overlaps) {
    log().Clear();
    std::vector<std::uint8_t> bytes = twoGood;
    // Changes the low byte of d.txt's offset. 4 leaves the package as built, 0 gives the same
    // range as a.txt, and 2 gives bytes 2 to 5, which share 2 and 3 with a.txt.
    bytes[offsetAt] = c.offset;
    AssetBundle* b = AssetBundle::LoadFromMemory(bytes);
    EXPECT_EQ(b == nullptr, c.refused) << c.what;
    // Checks the reason as well as the refusal, so a package rejected on other grounds would fail
    // here.
    EXPECT_EQ(log().Count(LogType::Error, "share bytes"), c.refused ? 1 : 0) << c.what;
    if (b) b->Unload(true);
  }
  EXPECT_EQ(AssetBundle::LoadFromFile("/nonexistent/x.bundle"), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "Unable to open content package file"), 1);
}

// Damage inside an object does not stop the package from opening; it shows when that object is
// loaded, and affects that object alone.
TEST_F(AssetBundleTest, BrokenObjectsLoadAsNullWithAnErrorLine) {
  package::PackageWriter w("bad.bundle");
  w.AddObject("bad.png", ObjectType::Texture2D, Bytes("not an image"));
  w.AddObject("bad.prefab", ObjectType::GameObject, Bytes(R"({"components":[{"type":"Nope"}]})"));
  w.AddObject("bad.json", ObjectType::Manifest, Bytes("[1,2"));
  AssetBundle* b = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(b, nullptr);
  // Taken before the loads, so that a half-built prefab left behind would show up as extra
  // objects.
  int objects = engine().gameObjectCount();
  EXPECT_EQ(b->LoadAsset("bad.png"), nullptr);
  EXPECT_EQ(b->LoadAsset("bad.prefab"), nullptr);
  EXPECT_EQ(b->LoadAsset("bad.json"), nullptr);
  // One line for each of the three objects; the prefab's failure also names the unknown component
  // type.
  EXPECT_EQ(log().Count(LogType::Error, "is broken"), 3);
  EXPECT_EQ(log().Count(LogType::Error, "unknown component type \"Nope\""), 1);
  EXPECT_LE(engine().gameObjectCount(), objects + 1);  // at most the template holder
}

// AddFileObjects picks the object kind from the extension. The material and the mesh load whatever
// their bytes are, even none, while controllers and clips take their data from JSON.
TEST_F(AssetBundleTest, RenderAndAnimationFilesLoadAsTheirKinds) {
  package::PackageWriter w("actor.bundle");
  package::AddFileObjects(w, "a/skin.mat", "a/skin.mat", ".mat", Bytes("anything"));
  package::AddFileObjects(w, "a/body.mesh", "a/body.mesh", ".mesh", Bytes(""));
  package::AddFileObjects(w, "a/hero.overridecontroller", "a/hero.overrideController",
                          ".overridecontroller",
                          Bytes(R"({"clips": [{"name": "idle", "length": 1.5, "loop": true},
                                              {"name": "hit"}]})"));
  package::AddFileObjects(w, "a/run.anim", "a/run.anim", ".anim",
                          Bytes(R"({"length": 0.75, "loop": true})"));
  AssetBundle* b = AssetBundle::LoadFromMemory(w.Build());
  ASSERT_NE(b, nullptr);
  auto* mat = dynamic_cast<Material*>(b->LoadAsset("a/skin.mat", &AssetTypeOf<Material>()));
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->name(), "skin");
  EXPECT_NE(dynamic_cast<Mesh*>(b->LoadAsset("a/body.mesh", &AssetTypeOf<Mesh>())), nullptr);
  auto* controller = dynamic_cast<AnimatorController*>(
      b->LoadAsset("a/hero.overridecontroller", &AssetTypeOf<AnimatorController>()));
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->animationClips().size(), 2u);
  EXPECT_EQ(controller->animationClips()[0]->name(), "idle");
  EXPECT_FLOAT_EQ(controller->animationClips()[0]->length(), 1.5f);
  EXPECT_TRUE(controller->animationClips()[0]->isLooping());
  // The "hit" clip gives no "loop" value, and the default is not looping.
  EXPECT_FALSE(controller->animationClips()[1]->isLooping());
  auto* clip = dynamic_cast<AnimationClip*>(b->LoadAsset("a/run.anim"));
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "run");
  EXPECT_FLOAT_EQ(clip->length(), 0.75f);
  EXPECT_TRUE(clip->isLooping());
  // The entry holds a clip, so asking for a controller gives null.
  EXPECT_EQ(b->LoadAsset("a/run.anim", &AssetTypeOf<AnimatorController>()), nullptr);
  // Copies are independent and keep the kind's data.
  auto* copy = Object::Instantiate(controller);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "hero(Clone)");
  ASSERT_EQ(copy->animationClips().size(), 2u);
  // The copy has its own clips; sharing them would tie it to the original's.
  EXPECT_NE(copy->animationClips()[0], controller->animationClips()[0]);
  EXPECT_FLOAT_EQ(Object::Instantiate(clip)->length(), 0.75f);
  EXPECT_NE(Object::Instantiate(mat), nullptr);
  // A copy keeps its concrete class, so its descriptor is still the controller's and not the
  // general Object.
  EXPECT_EQ(AssetTypeOfObject(copy)->name, "AnimatorController");
}

// Wrong JSON shapes and value types, negative lengths and an empty clip name are all refused when
// the object is loaded.
TEST_F(AssetBundleTest, BrokenAnimationFilesLoadAsNullWithAnErrorLine) {
  const char* broken[] = {
      "not json",
      "[1]",
      R"({"length": "long"})",
      R"({"length": -1})",
      R"({"loop": 1})",
      R"({"clips": 3})",
      R"({"clips": [{"name": ""}]})",
      R"({"clips": [{"name": "a", "length": -2}]})",
      R"({"clips": ["a"]})",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    // Selects the file kind for the text. Anything mentioning "clips", and the bare list "[1]", is
    // tried as a controller, the rest as a single clip: {"length": -1} becomes x.anim, {"clips":
    // 3} becomes x.controller.
    const bool controller = std::string_view(text).find("clips") != std::string_view::npos ||
                            std::string_view(text) == "[1]";
    package::PackageWriter w("bad.bundle");
    package::AddFileObjects(w, controller ? "x.controller" : "x.anim", "x",
                            controller ? ".controller" : ".anim", Bytes(text));
    AssetBundle* b = AssetBundle::LoadFromMemory(w.Build());
    ASSERT_NE(b, nullptr);
    // The log is not cleared between rounds, so the check is for one line more than before.
    const int before = log().Count(LogType::Error, "is broken");
    EXPECT_EQ(b->LoadAsset(controller ? "x.controller" : "x.anim"), nullptr);
    EXPECT_EQ(log().Count(LogType::Error, "is broken"), before + 1);
    b->Unload(true);
  }
}

TEST_F(AssetBundleTest, ScrambledPackageOpensThroughARestoringStream) {
  auto bytes = UiPackage();
  package::Scramble(bytes, package::kDefaultKey);
  // Without the restoring stream the same bytes are refused, which shows that the success below
  // comes from the stream.
  EXPECT_EQ(AssetBundle::LoadFromMemory(bytes), nullptr);
  AssetBundle* b =
      AssetBundle::LoadFromStream(std::make_shared<ScrambledStream>(bytes, package::kDefaultKey));
  ASSERT_NE(b, nullptr);
  // Later reads (the assets) go through the same stream unchanged.
  EXPECT_EQ(b->LoadAsset<TextAsset>("game.lua")->text(), "return 42");
  EXPECT_NE(b->LoadAsset<Texture2D>("login.png"), nullptr);
}

// Even with the bytes already in memory, an asynchronous open is not done in the frame that
// requested it.
TEST_F(AssetBundleTest, AsyncOpenCompletesInALaterFrameAndCallsBackOnce) {
  auto req = AssetBundle::LoadFromMemoryAsync(UiPackage());
  int calls = 0;
  req->completed += [&](AsyncOperation*) { ++calls; };
  EXPECT_FALSE(req->isDone());
  Step();
  ASSERT_TRUE(req->isDone());
  EXPECT_EQ(calls, 1);
  ASSERT_NE(req->assetBundle(), nullptr);
  EXPECT_EQ(req->assetBundle()->name(), "ui/login.bundle");
  // Further frames must not fire the callback again.
  StepFrames(2);
  EXPECT_EQ(calls, 1);
}

// Reading assetBundle() on a pending request does the open on the spot and fires the callback
// before returning. The request must then count as handled, or the queue would open the package a
// second time.
TEST_F(AssetBundleTest, ReadingAnUnfinishedOpenFinishesItAtOnceAndCallsBackOnce) {
  Step();
  auto req = AssetBundle::LoadFromMemoryAsync(UiPackage());
  int calls = 0;
  req->completed += [&](AsyncOperation* op) {
    ++calls;
    // The result is already in place when the callback runs, so reading it here must neither start
    // another open nor call back again.
    EXPECT_NE(static_cast<AssetBundleCreateRequest*>(op)->assetBundle(), nullptr);
  };
  AssetBundle* b = req->assetBundle();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(req->isDone());
  EXPECT_EQ(calls, 1);
  StepFrames(3);
  EXPECT_EQ(calls, 1);
  // A count of 1 proves that the queued request did not open the package again in the frames that
  // followed.
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
}

// Failed opens complete like successful ones: the callback fires and the result is null, so code
// waiting on them is not left hanging.
TEST_F(AssetBundleTest, AsyncOpensOfFilesAndStreamsAndFailedOpens) {
  std::string path = WriteFile("async.bundle", UiPackage());
  auto file = AssetBundle::LoadFromFileAsync(path);
  auto stream = AssetBundle::LoadFromStreamAsync(std::make_shared<MemoryStream>(UiPackage()));
  auto missing = AssetBundle::LoadFromFileAsync("/nonexistent/async.bundle");
  auto broken = AssetBundle::LoadFromMemoryAsync(Bytes("VPKG but not a package"));
  int calls = 0;
  for (auto* r : {file.get(), stream.get(), missing.get(), broken.get()})
    r->completed += [&](AsyncOperation*) { ++calls; };
  // One frame is enough for all four, as the fixture's budget is far larger than these packages.
  Step();
  EXPECT_EQ(calls, 4);
  ASSERT_NE(file->assetBundle(), nullptr);
  ASSERT_NE(stream->assetBundle(), nullptr);
  EXPECT_EQ(stream->assetBundle()->LoadAsset<TextAsset>("game.lua")->text(), "return 42");
  EXPECT_EQ(missing->assetBundle(), nullptr);
  EXPECT_EQ(broken->assetBundle(), nullptr);
  // A failed open leaves nothing behind that blocks a later open of the same path.
  auto again = AssetBundle::LoadFromFileAsync(path);
  // The package opened from this path earlier is still loaded, and that does not stop a second
  // open either.
  EXPECT_NE(again->assetBundle(), nullptr);
}

TEST_F(AssetBundleTest, ARoutineWaitsForAnOpenAndItsAsset) {
  std::string seen;
  // The output pointer is a parameter and not a capture. Parameters are copied into the
  // coroutine's frame, whereas captures live in the lambda object, which may be gone when the
  // coroutine resumes.
  ASSERT_TRUE(RunRoutine([](std::string* out) -> Routine {
    auto open = AssetBundle::LoadFromMemoryAsync(UiPackage());
    co_await *open;
    AssetBundle* b = open->assetBundle();
    auto load = b->LoadAssetAsync<TextAsset>("game.lua");
    co_await *load;
    *out = std::string(static_cast<TextAsset*>(load->asset())->text());
  }(&seen)));
  EXPECT_EQ(seen, "return 42");
}

// Requests finish by descending priority, and equal priorities keep the order in which they were
// queued.
TEST_F(AssetBundleTest, HigherEnginePriorityFinishesFirst) {
  AssetBundle::set_asyncReadBytesPerFrame(1);  // one request a frame
  std::vector<int> order;
  std::vector<std::shared_ptr<AssetBundleCreateRequest>> reqs;
  for (int priority : {9000, 8000, 9900, 8000}) {
    auto r = AssetBundle::LoadFromMemoryAsync(UiPackage());
    r->set_priority(priority);
    // Taken before push_back, so it equals the request's index in reqs. It is captured by value
    // because it changes from round to round.
    int id = static_cast<int>(reqs.size());
    r->completed += [&order, id](AsyncOperation*) { order.push_back(id); };
    reqs.push_back(r);
  }
  Step();
  EXPECT_EQ(order, (std::vector<int>{2}));
  StepFrames(3);
  // The ids carry priorities 9000, 8000, 9900 and 8000. So 2 comes first, then 0, and the tie at
  // 8000 is settled by queue order: 1 before 3.
  EXPECT_EQ(order, (std::vector<int>{2, 0, 1, 3}));
}

// Queued asset loads share their results with direct loads, and a load whose package is unloaded
// first still completes, with a null asset.
TEST_F(AssetBundleTest, AsyncAssetLoadsAndUnloadWhileQueued) {
  AssetBundle* b = AssetBundle::LoadFromMemory(UiPackage());
  auto tex = b->LoadAssetAsync<Texture2D>("login.png");
  auto all = b->LoadAllAssetsAsync(&AssetTypeOf<TextAsset>());
  Step();
  ASSERT_TRUE(tex->isDone());
  // The direct load returns the very object that the request produced.
  EXPECT_EQ(tex->asset(), b->LoadAsset<Texture2D>("login.png"));
  ASSERT_EQ(all->allAssets().size(), 1u);

  auto late = b->LoadAssetAsync("game.lua");
  bool called = false;
  late->completed += [&](AsyncOperation*) { called = true; };
  // Unloaded while the request is still waiting. It has to complete anyway, since a routine may be
  // suspended on it.
  b->Unload(true);
  Step();
  EXPECT_TRUE(called);
  EXPECT_EQ(late->asset(), nullptr);
}

// Resetting the engine drops its queue: the callback does not fire in the new engine and no
// package appears there, although the test still holds the request.
TEST_F(AssetBundleTest, QueuedWorkOfAGoneEngineIsDropped) {
  auto req = AssetBundle::LoadFromMemoryAsync(UiPackage());
  bool called = false;
  req->completed += [&](AsyncOperation*) { called = true; };
  ResetEngine();
  StepFrames(2);
  EXPECT_FALSE(called);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

// The three packages depend on one another in circles (a and b, b and c), so collecting all
// dependencies has to stop at packages already visited.
TEST_F(AssetBundleTest, ManifestAnswersPackagesDependenciesAndHashes) {
  auto parsed = AssetBundleManifest::Parse(R"({"bundles":[
      {"name":"a.bundle","hash":"000102030405060708090a0b0c0d0e0f","dependencies":["b.bundle"]},
      {"name":"b.bundle","dependencies":["c.bundle","a.bundle"]},
      {"name":"c.bundle","dependencies":["b.bundle","gone.bundle"]}]})");
  ASSERT_TRUE(parsed.ok()) << parsed.message();
  ASSERT_NE(*parsed, nullptr);
  const std::unique_ptr<AssetBundleManifest>& m = *parsed;
  EXPECT_EQ(m->GetAllAssetBundles(),
            (std::vector<std::string>{"a.bundle", "b.bundle", "c.bundle"}));
  // Direct dependencies keep the manifest's order; they are not sorted.
  EXPECT_EQ(m->GetDirectDependencies("b.bundle"),
            (std::vector<std::string>{"c.bundle", "a.bundle"}));
  // From a the walk reaches b, then c and a again. The package asked about is left out of its own
  // result, which leaves b and c.
  EXPECT_EQ(m->GetAllDependencies("a.bundle"), (std::vector<std::string>{"b.bundle", "c.bundle"}));
  // The missing package is reported and left out.
  EXPECT_EQ(m->GetDirectDependencies("c.bundle"), (std::vector<std::string>{"b.bundle"}));
  EXPECT_EQ(log().Count(LogType::Error, "gone.bundle"), 1);
  EXPECT_EQ(m->GetAssetBundleHash("a.bundle").ToString(), "000102030405060708090a0b0c0d0e0f");
  // No hash was given for b, which yields an invalid hash rather than an error.
  EXPECT_FALSE(m->GetAssetBundleHash("b.bundle").isValid());
  EXPECT_TRUE(m->GetDirectDependencies("nope").empty());

  auto again = AssetBundleManifest::Parse(m->ToJson());
  ASSERT_TRUE(again.ok()) << again.message();
  ASSERT_NE(*again, nullptr);
  // Writing the manifest out and reading it back keeps the dependency graph.
  EXPECT_EQ((*again)->GetAllDependencies("c.bundle"), m->GetAllDependencies("c.bundle"));

  // Pairs a text with the exact message expected. The deeply nested one is well-formed JSON with a
  // valid "bundles" list, so its depth is the sole reason to refuse it.
  const std::pair<std::string, std::string> bad_cases[] = {
      {"", "manifest is not a JSON object"},
      {R"({"bundles":[],"extra":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       "manifest nests deeper than 256 levels"},
      {"[]", "manifest is not a JSON object"},
      {"{\"bundles\":3}", "manifest has no \"bundles\" list"},
      {"{\"bundles\":[3]}", "manifest bundle is not an object"},
      {"{\"bundles\":[{\"hash\":\"x\"}]}", "manifest bundle has no name"},
  };
  for (const auto& [bad, message] : bad_cases) {
    auto refused = AssetBundleManifest::Parse(bad);
    // Shows just the first 40 characters on failure, as one of the texts is over 200000 long.
    EXPECT_FALSE(refused.ok()) << bad.substr(0, 40);
    EXPECT_EQ(CodeOf<ContentCode>(refused.status()), ContentCode::kManifestMalformed)
        << bad.substr(0, 40);
    EXPECT_EQ(refused.message(), message) << bad.substr(0, 40);
  }
}

// A manifest can travel as an object inside a package and be loaded by type, found here under its
// class name whatever the case.
TEST_F(AssetBundleTest, ManifestPackageHoldsTheManifestObject) {
  AssetBundleManifest m;
  m.AddBundle({"ui/login.bundle", Hash128::Compute(UiPackage()), {}});
  package::PackageWriter w("AssetBundle");
  w.AddObject("assetbundlemanifest", ObjectType::Manifest, Bytes(m.ToJson()));
  AssetBundle* b = AssetBundle::LoadFromMemory(w.Build());
  auto* loaded = b->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetAllAssetBundles(), (std::vector<std::string>{"ui/login.bundle"}));
  // UiPackage is built afresh for this comparison, so building the same content twice must give
  // identical bytes.
  EXPECT_EQ(loaded->GetAssetBundleHash("ui/login.bundle"), Hash128::Compute(UiPackage()));
}

// Fixture for packages that hold scenes, with the probe component on a root object to count scene
// loads.
class PackageSceneTest : public AssetBundleTest {
 protected:
  AssetBundle* OpenScenes() {
    package::PackageWriter w("scene/login.bundle");
    // The scene is listed under its original spelling, while its content is stored under the
    // lower-case form of the same path. The two must match apart from case.
    w.AddScene("Assets/Scenes/level_process/Login.scene");
    w.AddObject("assets/scenes/level_process/login.scene", ObjectType::Scene,
                Bytes(R"({"roots":[{"name":"LoginRoot","components":[{"type":"TemplateProbe"}],
                   "children":[{"name":"Camera"}]},{"name":"Light"}]})"));
    return AssetBundle::LoadFromMemory(w.Build());
  }
};

TEST_F(PackageSceneTest, ScenesLoadByPathOrNameInSingleAndAdditiveMode) {
  AssetBundle* b = OpenScenes();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->isStreamedSceneAssetBundle());
  EXPECT_EQ(b->GetAllScenePaths(),
            (std::vector<std::string>{"Assets/Scenes/level_process/Login.scene"}));
  // The stored scene content does not count as an asset, so it appears among the scene paths
  // alone.
  EXPECT_TRUE(b->GetAllAssetNames().empty());
  ASSERT_TRUE(SceneManager::LoadScene("Assets/Scenes/level_process/Login.scene"));
  StepFrames(2);
  EXPECT_NE(GameObject::Find("LoginRoot/Camera"), nullptr);
  EXPECT_NE(GameObject::Find("Light"), nullptr);
  // The scene holds one probe. Unlike a template's, its Awake runs as part of the load.
  EXPECT_EQ(g_awakes, 1);

  // Now found by bare name in lower case. Additive mode keeps the first scene, hence the count of
  // 2 below.
  AsyncOperation* op = SceneManager::LoadSceneAsync("login", LoadSceneMode::Additive);
  ASSERT_NE(op, nullptr);
  // Starts outside the valid range, so the final check fails if the loop never runs.
  float progress = -1;
  // Bounded to five frames, so a load that does not finish fails the test instead of hanging it.
  for (int i = 0; i < 5 && !op->isDone(); ++i) {
    Step();
    progress = op->progress();
  }
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(progress, 1.0f);
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  // One more than before: the new scene's probe woke and the first scene's did not wake again.
  EXPECT_EQ(g_awakes, 2);
}

// Scene names resolve through the open packages, so after the unload the load request itself is
// refused.
TEST_F(PackageSceneTest, AnUnloadedPackageNoLongerHasItsScenes) {
  AssetBundle* b = OpenScenes();
  b->Unload(true);
  EXPECT_FALSE(SceneManager::LoadScene("Login"));
}

}  // namespace
}  // namespace engine
