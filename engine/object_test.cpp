#include "engine/object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/asset_bundle_manifest.h"
#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

class Counter : public MonoBehaviour {
 public:
  int updates = 0;
  int destroys = 0;
  void Update() override { ++updates; }
  void OnDestroy() override { ++destroys; }
};

TEST_F(EngineTest, InstanceIdsAreUniqueAndNamesFollowTheGameObject) {
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create();
  Counter* c = a->AddComponent<Counter>();
  EXPECT_EQ(b->name(), "GameObject");
  EXPECT_NE(a->GetInstanceID(), b->GetInstanceID());
  EXPECT_NE(a->GetInstanceID(), c->GetInstanceID());
  EXPECT_NE(a->GetInstanceID(), a->transform()->GetInstanceID());
  EXPECT_EQ(c->name(), "a");
  c->set_name("renamed");
  EXPECT_EQ(a->name(), "renamed");
  const int lastId = c->GetInstanceID();
  Object::DestroyImmediate(a);
  Step();
  EXPECT_GT(GameObject::Create("later")->GetInstanceID(), lastId);  // ids are never reused
}

TEST_F(EngineTest, DestroyWaitsForTheEndOfTheFrameDestroyImmediateDoesNot) {
  GameObject* later = GameObject::Create("later");
  Counter* laterCounter = later->AddComponent<Counter>();
  GameObject* now = GameObject::Create("now");
  Handle<GameObject> laterHandle(later);
  Handle<Counter> laterCounterHandle(laterCounter);
  Handle<GameObject> nowHandle(now);
  Handle<Transform> nowTransform(now->transform());

  Object::Destroy(later);
  Object::Destroy(later);  // once is enough
  EXPECT_TRUE(later->IsAlive());
  EXPECT_TRUE(laterHandle);
  Object::DestroyImmediate(now);
  EXPECT_FALSE(now->IsAlive());  // the memory is still valid within the frame
  EXPECT_FALSE(nowHandle);
  EXPECT_EQ(nowTransform.get(), nullptr);
  EXPECT_EQ(nowHandle, nullptr);

  Step();
  EXPECT_FALSE(laterHandle);
  EXPECT_FALSE(laterCounterHandle);
  EXPECT_EQ(engine().gameObjectCount(), 0);
}

int g_lateUpdates = 0;
class CountsLateUpdates : public MonoBehaviour {
 public:
  void LateUpdate() override { ++g_lateUpdates; }
};

TEST_F(EngineTest, DestroyedDuringTheFrameStillFinishesIt) {
  g_lateUpdates = 0;
  Counter* killer = GameObject::Create("killer")->AddComponent<Counter>();
  auto* victim = GameObject::Create("victim")->AddComponent<CountsLateUpdates>();
  Handle<CountsLateUpdates> handle(victim);
  Step();
  EXPECT_EQ(g_lateUpdates, 1);
  Object::Destroy(victim->gameObject());
  EXPECT_EQ(killer->updates, 1);
  Step();  // LateUpdate once more, destroyed at the end
  EXPECT_EQ(g_lateUpdates, 2);
  EXPECT_FALSE(handle);
  Step();
  EXPECT_EQ(g_lateUpdates, 2);
  EXPECT_EQ(log().Lines().size(), 0u);
}

TEST_F(EngineTest, DelayedDestroyUsesScaledTime) {
  GameObject* go = GameObject::Create("timed");
  Counter* c = go->AddComponent<Counter>();
  Handle<GameObject> h(go);
  Time::set_timeScale(0.5);
  Object::Destroy(go, 1.0f);  // one second of scaled time: two real seconds
  StepFrames(7, 0.25);
  EXPECT_TRUE(h);
  EXPECT_EQ(c->destroys, 0);
  Step(0.25);
  EXPECT_FALSE(h);
}

TEST_F(EngineTest, DestroyingAComponentKeepsItsGameObject) {
  GameObject* go = GameObject::Create("keep");
  Counter* c = go->AddComponent<Counter>();
  Object::Destroy(c);
  EXPECT_EQ(go->GetComponent<Counter>(), c);
  Step();
  EXPECT_EQ(go->GetComponent<Counter>(), nullptr);
  EXPECT_TRUE(go->IsAlive());
  // A transform goes only with its game object.
  Object::Destroy(go->transform());
  Object::DestroyImmediate(go->transform());
  Step();
  EXPECT_TRUE(go->IsAlive());
  EXPECT_EQ(log().Count(LogType::Error, "Destroying a transform is not permitted"), 2);
}

TEST_F(EngineTest, HandlesCompareAndConvert) {
  GameObject* go = GameObject::Create("h");
  Counter* c = go->AddComponent<Counter>();
  Handle<Counter> a(c);
  // The copy is what the test checks.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  Handle<Counter> b = a;
  Handle<MonoBehaviour> base = a;
  Handle<Counter> empty;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  EXPECT_EQ(base.get(), c);
  EXPECT_EQ(empty, nullptr);
  EXPECT_NE(a, empty);
  EXPECT_EQ(a->updates, 0);
  Object::DestroyImmediate(go);
  EXPECT_EQ(a, empty);  // a destroyed object reads as null
  EXPECT_EQ(base, nullptr);
  Step();
  EXPECT_FALSE(b);  // still safe after the memory is gone
}

TEST_F(EngineTest, HandleReadsAndCopiesFromOtherThreads) {
  GameObject* go = GameObject::Create("shared");
  Handle<GameObject> h(go);
  std::atomic<bool> sawNull{false};
  std::atomic<bool> go_on{true};
  std::thread reader([&] {
    while (go_on) {
      // The copy is what the test checks.
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
      Handle<GameObject> copy = h;
      if (!copy) sawNull = true;
    }
  });
  Object::DestroyImmediate(go);
  while (!sawNull) std::this_thread::yield();
  go_on = false;
  reader.join();
  EXPECT_FALSE(h);
}

// A component holding references inside and outside its tree.
class Linker : public MonoBehaviour {
 public:
  Transform* child = nullptr;
  Handle<GameObject> outside;
  int value = 0;
  bool childWasCopyInAwake = false;

  void Awake() override {
    childWasCopyInAwake =
        child && child->gameObject()->name() == "child" && child->root() == transform()->root();
  }
  void CopyFrom(const Component& source, CloneMap& map) override {
    MonoBehaviour::CopyFrom(source, map);
    const auto& s = static_cast<const Linker&>(source);
    child = map.Map(s.child);
    outside = map.Map(s.outside);
    value = s.value;
  }
};

TEST_F(EngineTest, InstantiateCopiesTheTreeAndRemapsReferencesInsideIt) {
  GameObject* outside = GameObject::Create("outside");
  GameObject* tmpl = GameObject::Create("tmpl");
  tmpl->set_layer(5);
  tmpl->transform()->set_localPosition({1, 2, 3});
  GameObject* child = GameObject::Create("child", tmpl->transform());
  child->AddComponent<Counter>()->set_enabled(false);
  GameObject* grandchild = GameObject::Create("grandchild", child->transform());
  grandchild->SetActive(false);
  auto* link = tmpl->AddComponent<Linker>();
  link->child = child->transform();
  link->outside = outside;
  link->value = 42;

  auto* copy = Object::Instantiate(tmpl);
  ASSERT_NE(copy, tmpl);
  EXPECT_EQ(copy->name(), "tmpl(Clone)");
  EXPECT_EQ(copy->layer(), 5);
  EXPECT_EQ(copy->transform()->localPosition(), (Vector3{1, 2, 3}));
  EXPECT_EQ(copy->scene(), SceneManager::GetActiveScene());
  EXPECT_EQ(copy->transform()->parent(), nullptr);
  ASSERT_EQ(copy->transform()->childCount(), 1);
  Transform* copyChild = copy->transform()->GetChild(0);
  EXPECT_EQ(copyChild->name(), "child");
  EXPECT_NE(copyChild, child->transform());
  ASSERT_EQ(copyChild->childCount(), 1);
  EXPECT_FALSE(copyChild->GetChild(0)->gameObject()->activeSelf());
  EXPECT_FALSE(copyChild->GetComponent<Counter>()->enabled());

  auto* copyLink = copy->GetComponent<Linker>();
  EXPECT_EQ(copyLink->child, copyChild);        // inside the tree: the copy's
  EXPECT_EQ(copyLink->outside.get(), outside);  // outside: unchanged
  EXPECT_EQ(copyLink->value, 42);
  EXPECT_TRUE(copyLink->childWasCopyInAwake);  // Awake ran after the whole copy existed

  // Given a component: the whole object is copied, the matching component comes back.
  auto* linkCopy = Object::Instantiate(link, outside->transform());
  EXPECT_EQ(linkCopy->transform()->parent(), outside->transform());
  EXPECT_EQ(linkCopy->gameObject()->name(), "tmpl(Clone)");
  EXPECT_EQ(linkCopy->child->root(), outside->transform());
  EXPECT_EQ(Object::Instantiate<GameObject>(nullptr), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "Instantiate"), 1);
}

TEST_F(EngineTest, InstantiateCopiesPlainAssetsIndependently) {
  Texture2D tex(2, 1, "tex");
  tex.SetPixel(1, 0, {9, 8, 7, 6});
  auto* texCopy = Object::Instantiate(&tex);
  ASSERT_NE(texCopy, nullptr);
  EXPECT_NE(texCopy, &tex);
  EXPECT_NE(texCopy->GetInstanceID(), tex.GetInstanceID());
  EXPECT_EQ(texCopy->name(), "tex(Clone)");
  EXPECT_EQ(texCopy->width(), 2);
  EXPECT_EQ(texCopy->GetRawTextureData(), tex.GetRawTextureData());
  texCopy->SetPixel(1, 0, {1, 1, 1, 1});  // the copy has its own pixels
  EXPECT_EQ(tex.GetPixel(1, 0), (Color32{9, 8, 7, 6}));

  auto sprite = Sprite::Create(&tex, {0, 0, 1, 1}, 0.25f, 0.75f, "spr");
  auto* spriteCopy = Object::Instantiate(sprite.get());
  ASSERT_NE(spriteCopy, nullptr);
  EXPECT_EQ(spriteCopy->name(), "spr(Clone)");
  EXPECT_EQ(spriteCopy->texture(), &tex);  // a sprite copy borrows the same texture
  EXPECT_EQ(spriteCopy->rect(), sprite->rect());
  EXPECT_EQ(spriteCopy->pivotY(), 0.75f);

  TextAsset text("cfg", {'a', 'b'});
  auto* textCopy = Object::Instantiate(&text);
  ASSERT_NE(textCopy, nullptr);
  EXPECT_EQ(textCopy->text(), "ab");
  Shader shader("sh", "src");
  EXPECT_EQ(Object::Instantiate(&shader)->source(), "src");
  EXPECT_EQ(log().Count(LogType::Error, ""), 0);
}

TEST_F(EngineTest, PlainCopiesAreOwnedByTheEngineAndEndWhenDestroyed) {
  TextAsset text("t", {'x'});
  auto* first = Object::Instantiate(&text);
  Handle<TextAsset> firstHandle(first);
  Object::DestroyImmediate(first);
  EXPECT_FALSE(first->IsAlive());  // memory still valid within the frame
  EXPECT_EQ(firstHandle.get(), nullptr);
  auto* second = Object::Instantiate(&text);  // same frame: the first is not freed yet
  EXPECT_FALSE(first->IsAlive());
  Object::Destroy(second);
  EXPECT_TRUE(second->IsAlive());
  Step();
  EXPECT_FALSE(second->IsAlive());
  // A destroyed plain object, and one of a type that has no copy, give null with an error.
  EXPECT_EQ(Object::Instantiate(second), nullptr);
  AssetBundleManifest manifest;
  EXPECT_EQ(Object::Instantiate(&manifest), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "Instantiate"), 2);
}

TEST_F(EngineTest, InstantiatingAnInactiveTemplateRunsNoCallbacks) {
  GameObject* tmpl = GameObject::Create("tmpl");
  tmpl->SetActive(false);
  tmpl->AddComponent<Linker>();
  auto* copy = Object::Instantiate(tmpl);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_FALSE(copy->GetComponent<Linker>()->childWasCopyInAwake);
  copy->SetActive(true);  // first activation: Awake now, with the (empty) reference
  Step();
  EXPECT_EQ(copy->GetComponent<Linker>()->child, nullptr);
}

class Registered : public MonoBehaviour {
 public:
  int awakes = 0;
  void Awake() override { ++awakes; }
};
ENGINE_REGISTER_COMPONENT(Registered);

TEST_F(EngineTest, ComponentsCanBeAddedByRegisteredName) {
  GameObject* go = GameObject::Create("named");
  Component* c = go->AddComponent("Registered");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(dynamic_cast<Registered*>(c)->awakes, 1);
  EXPECT_EQ(c->componentType().name, "Registered");
  EXPECT_EQ(go->AddComponent("Missing"), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "Missing"), 1);
  EXPECT_FALSE(ComponentRegistry::Register<Counter>("Registered"));  // taken by another class
  EXPECT_TRUE(ComponentRegistry::Register<Registered>("Registered"));
  EXPECT_EQ(go->AddComponent<Transform>(), nullptr);  // exactly one transform
}

TEST_F(EngineTest, NothingCanBeAddedToADestroyedObject) {
  GameObject* go = GameObject::Create("gone");
  Object::DestroyImmediate(go);
  EXPECT_EQ(go->AddComponent<Counter>(), nullptr);
  EXPECT_EQ(log().Count(LogType::Error, "is destroyed"), 1);
}

// A service reached through a static accessor: the instance already in the scene, or one made
// on a new object kept across scene loads; its creation hook runs inside AddComponent.
class Service : public MonoBehaviour {
 public:
  static Service* Get() {
    if (Service* s = Object::FindObjectOfType<Service>()) return s;
    GameObject* go = GameObject::Create("!_Service");
    Service* s = go->AddComponent<Service>();
    Object::DontDestroyOnLoad(go);
    return s;
  }
  bool initialised = false;
  int* releases = nullptr;
  void Awake() override { initialised = true; }
  void OnDestroy() override {
    if (releases) ++*releases;
  }
};

TEST_F(EngineTest, ServiceObjectsAreFoundOrCreatedAndKept) {
  Service* s = Service::Get();
  EXPECT_TRUE(s->initialised);  // synchronously, inside AddComponent
  EXPECT_EQ(Service::Get(), s);
  EXPECT_EQ(s->gameObject()->name(), "!_Service");
  EXPECT_EQ(s->gameObject()->scene()->name(), "DontDestroyOnLoad");
  int releases = 0;
  s->releases = &releases;
  GameObject* carrier = s->gameObject();
  Object::DestroyImmediate(s);  // the component goes, its object stays
  EXPECT_EQ(releases, 1);
  EXPECT_TRUE(carrier->IsAlive());
  EXPECT_EQ(Object::FindObjectOfType<Service>(), nullptr);
  Service* again = Service::Get();
  EXPECT_NE(again, nullptr);
  EXPECT_NE(again->gameObject(), carrier);
}

}  // namespace
}  // namespace engine
