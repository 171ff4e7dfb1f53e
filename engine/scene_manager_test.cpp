/*
 * Checks scene loading through the public SceneManager calls by stepping the engine frame by
 * frame. Components, scene builders and load callbacks all append to one global list of strings,
 * so a test can compare the order of events across them. The fixture registers two small scenes,
 * Menu and Game, and the tests then ask for loads, step, and look at the events, the scene list
 * and the surviving objects.
 */
#include "engine/scene_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/routine.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

std::vector<std::string> g_events;

// Writes its object's name with each lifecycle call, which shows both what ran and for which
// object.
class Noted : public MonoBehaviour {
 public:
  void Awake() override { g_events.push_back(name() + ":Awake"); }
  void Start() override { g_events.push_back(name() + ":Start"); }
  void OnDestroy() override { g_events.push_back(name() + ":OnDestroy"); }
};

class SceneTest : public EngineTest {
 protected:
  SceneTest() {
    // The list is global and outlives each fixture, so entries left by an earlier test must go
    // first.
    g_events.clear();
    // Registration order matters: Menu gets build index 0 and Game gets 1, and several tests rely
    // on these numbers.
    SceneManager::RegisterScene("Menu", [] {
      GameObject* root = GameObject::Create("MenuRoot");
      root->AddComponent<Noted>();
      GameObject::Create("MenuChild", root->transform())->AddComponent<Noted>();
      // Logged as the builder's last step, so an Awake that appears after this entry ran once the
      // build was over.
      g_events.push_back("Menu built");
    });
    SceneManager::RegisterScene("Game", [] {
      GameObject::Create("GameRoot")->AddComponent<Noted>();
      g_events.push_back("Game built");
    });
    // The id is kept so that a test can remove this callback again.
    loadedId = SceneManager::sceneLoaded().Add([](Scene* s, LoadSceneMode mode) {
      g_events.push_back("loaded " + s->name() +
                         (mode == LoadSceneMode::Single ? " single" : " additive"));
    });
    SceneManager::sceneUnloaded().Add(
        [](Scene* s) { g_events.push_back("unloaded " + s->name()); });
  }
  // Returns the events so far and leaves the list empty, so the next call sees only what happened
  // in between.
  std::vector<std::string> Take() { return std::exchange(g_events, {}); }
  int loadedId = 0;
};

TEST_F(SceneTest, SingleLoadBuildsTheSceneNextFrameAndDestroysWhatIsNotKept) {
  GameObject* keep = GameObject::Create("Keep");
  keep->AddComponent<Noted>();
  Object::DontDestroyOnLoad(keep);
  // Only the parent is marked as kept; the child has to survive through the hierarchy.
  GameObject* child = GameObject::Create("KeepChild", keep->transform());
  GameObject* lose = GameObject::Create("Lose");
  lose->AddComponent<Noted>();
  // Handles test false once their object is destroyed, so they can be checked after the load, when
  // the raw pointer to Lose must no longer be used.
  Handle<GameObject> hLose(lose), hKeep(keep), hChild(child);
  // Drops the events of the setup, leaving only those of the load to compare.
  Take();

  ASSERT_TRUE(SceneManager::LoadScene("Menu"));
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Untitled");  // nothing happens at once
  // The load was asked for between frames, so one step covers the unloading, the build and the
  // first Start calls.
  Step();
  // Objects made while the scene was built get their Awake after the build, then Start in the
  // same frame.
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"Lose:OnDestroy", "unloaded Untitled", "Menu built",
                                      "MenuRoot:Awake", "MenuChild:Awake", "loaded Menu single",
                                      "Keep:Start", "MenuRoot:Start", "MenuChild:Start"}));
  EXPECT_FALSE(hLose);
  EXPECT_TRUE(hKeep);
  EXPECT_TRUE(hChild);
  Scene* menu = SceneManager::GetActiveScene();
  EXPECT_EQ(menu->name(), "Menu");
  EXPECT_TRUE(menu->isLoaded());
  EXPECT_EQ(menu->buildIndex(), 0);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(SceneManager::GetSceneAt(0), menu);
  ASSERT_NE(GameObject::Find("MenuRoot/MenuChild"), nullptr);
  EXPECT_EQ(GameObject::Find("MenuRoot/MenuChild")->scene(), menu);
  EXPECT_EQ(keep->scene()->name(), "DontDestroyOnLoad");
}

// Asks for a load from inside a frame. Clearing the name makes it ask once; otherwise a loader
// that survives the load would ask again in every Update.
class LoadsFromUpdate : public MonoBehaviour {
 public:
  std::string scene;
  LoadSceneMode mode = LoadSceneMode::Single;
  void Update() override {
    if (scene.empty()) return;
    SceneManager::LoadScene(scene, mode);
    scene.clear();
  }
};

TEST_F(SceneTest, ALoadAskedDuringAFrameDestroysAtItsEndAndBuildsInTheNext) {
  GameObject* loader = GameObject::Create("loader");
  // The loader must outlive the Single load it asks for.
  Object::DontDestroyOnLoad(loader);
  auto* l = loader->AddComponent<LoadsFromUpdate>();
  Handle<GameObject> doomed(GameObject::Create("doomed"));
  Step();
  l->scene = "Game";
  Step();
  EXPECT_FALSE(doomed);  // gone at the end of the frame that asked
  EXPECT_EQ(GameObject::Find("GameRoot"), nullptr);
  // Untitled is already unloaded and Game not yet built, so no scene counts as loaded in this gap.
  EXPECT_EQ(SceneManager::sceneCount(), 0);
  Step();
  EXPECT_NE(GameObject::Find("GameRoot"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game");
}

TEST_F(SceneTest, AdditiveLoadsKeepTheOtherScenesUntilASingleLoad) {
  GameObject* kept = GameObject::Create("kept");
  Object::DontDestroyOnLoad(kept);
  SceneManager::LoadScene("Menu");
  Step();
  SceneManager::LoadScene("Game", LoadSceneMode::Additive);
  Step();
  // Menu and Game; the Single load of Menu has already removed Untitled.
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Menu");  // additive does not activate
  EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
  EXPECT_NE(GameObject::Find("GameRoot"), nullptr);
  Scene* game = SceneManager::GetSceneByName("Game");
  ASSERT_NE(game, nullptr);
  EXPECT_TRUE(SceneManager::SetActiveScene(game));
  // New root objects go to the active scene, so this one belongs to Game and must vanish with it
  // below.
  EXPECT_EQ(GameObject::Create("new")->scene(), game);
  Take();

  SceneManager::LoadScene(0);  // Menu by build index, single: both go, the kept object stays
  Step();
  std::vector<std::string> events = Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "unloaded Menu"), events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), "unloaded Game"), events.end());
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(GameObject::Find("GameRoot"), nullptr);
  EXPECT_EQ(GameObject::Find("new"), nullptr);
  EXPECT_EQ(GameObject::Find("kept"), kept);
  // The record can still be read after unloading because the engine keeps it; its cleared loaded
  // flag is what makes SetActiveScene refuse it.
  EXPECT_FALSE(game->isLoaded());
  EXPECT_FALSE(SceneManager::SetActiveScene(game));
  EXPECT_EQ(SceneManager::GetSceneByName("Game"), nullptr);
}

TEST_F(SceneTest, AsyncLoadWaitsForActivationAndCompletesOnce) {
  AsyncOperation* op = SceneManager::LoadSceneAsync("Game");
  ASSERT_NE(op, nullptr);
  op->set_allowSceneActivation(false);
  int completed = 0;
  op->completed += [&](AsyncOperation*) { ++completed; };
  EXPECT_EQ(op->progress(), 0.0f);
  // More frames than the default load needs, showing that progress holds at 0.9 while activation
  // is not allowed.
  StepFrames(3);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(GameObject::Find("GameRoot"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Untitled");

  struct Waiter : MonoBehaviour {};
  auto* w = GameObject::Create("w")->AddComponent<Waiter>();
  // Activation is a Single load and would otherwise destroy the waiting object together with its
  // coroutine.
  Object::DontDestroyOnLoad(w);
  bool resumed = false;
  // The pointers are passed as parameters, not captured: a coroutine copies its parameters into
  // its frame, whereas captures would live in the temporary lambda, which is gone when this
  // statement ends.
  w->StartCoroutine([](AsyncOperation* o, bool* out) -> Routine {
    co_await *o;
    *out = true;
  }(op, &resumed));

  op->set_allowSceneActivation(true);
  Step();
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(op->progress(), 1.0f);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(resumed);
  EXPECT_NE(GameObject::Find("GameRoot"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game");
}

TEST_F(SceneTest, SlowAsyncLoadClimbsEvenlyToNineTenths) {
  // Four frames to reach 0.9 means 0.9 / 4 = 0.225 a frame: 0.225, 0.45, 0.675. The fourth step
  // reaches 0.9 and activates at once, so 1.0 is what can be seen after it.
  SceneManager::SetAsyncLoadFrames(4);
  AsyncOperation* op = SceneManager::LoadSceneAsync("Game");
  ASSERT_NE(op, nullptr);
  std::vector<float> seen;
  // The fifth step goes one past completion; the operation is still read afterwards and must stay
  // done.
  for (int i = 0; i < 5; ++i) {
    Step();
    seen.push_back(op->progress());
  }
  EXPECT_FLOAT_EQ(seen[0], 0.225f);
  EXPECT_FLOAT_EQ(seen[1], 0.45f);
  EXPECT_FLOAT_EQ(seen[2], 0.675f);
  EXPECT_FALSE(seen[2] >= 0.9f);
  // Activation allowed: the scene is built in the frame the load reaches 0.9.
  EXPECT_EQ(seen[3], 1.0f);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Game");
}

TEST_F(SceneTest, BuildListPathsNameTheRegisteredScenes) {
  ASSERT_EQ(SceneManager::sceneCountInBuildSettings(), 2);
  EXPECT_EQ(SceneManager::GetScenePathByBuildIndex(0), "Assets/Scenes/Menu.scene");
  EXPECT_EQ(SceneManager::GetScenePathByBuildIndex(1), "Assets/Scenes/Game.scene");
  // Two scenes are registered, so 2 is the first index past the end.
  EXPECT_EQ(SceneManager::GetScenePathByBuildIndex(2), "");
  EXPECT_EQ(SceneManager::GetScenePathByBuildIndex(-1), "");
}

TEST_F(SceneTest, UnknownScenesAreRefused) {
  EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
  EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
  EXPECT_FALSE(SceneManager::LoadScene(7));
  EXPECT_FALSE(SceneManager::LoadScene(-1));
  // Three, not four: the two Nowhere requests and index 7 give this message, while -1 is turned
  // down earlier with an "invalid build index" line.
  EXPECT_EQ(log().Count(LogType::Error, "couldn't be loaded"), 3);
  Step();
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Untitled");
}

// A source that knows one scene, Pkg, and builds a single root named PkgRoot.
class PackageScenes : public ISceneSource {
 public:
  bool HasScene(std::string_view name) const override { return name == "Pkg"; }
  void BuildScene(std::string_view name) override {
    GameObject::Create(std::string(name) + "Root");
  }
};

TEST_F(SceneTest, OtherSourcesAreAskedAfterTheRegisteredScenes) {
  PackageScenes pkg;
  SceneManager::AddSceneSource(&pkg);
  ASSERT_TRUE(SceneManager::LoadScene("Pkg", LoadSceneMode::Additive));
  Step();
  Scene* s = SceneManager::GetSceneByName("Pkg");
  ASSERT_NE(s, nullptr);
  // Only registered scenes have a build index.
  EXPECT_EQ(s->buildIndex(), -1);
  EXPECT_EQ(s->rootCount(), 1);
  EXPECT_NE(GameObject::Find("PkgRoot"), nullptr);
  // The engine only borrows the source, and pkg is a local, so it has to be removed before the
  // test returns. The name is then unknown again, even though the scene built from it is still
  // loaded.
  SceneManager::RemoveSceneSource(&pkg);
  EXPECT_FALSE(SceneManager::LoadScene("Pkg"));
}

TEST_F(SceneTest, EventCallbacksCanBeRemoved) {
  SceneManager::sceneLoaded().Remove(loadedId);
  SceneManager::LoadScene("Game");
  Step();
  std::vector<std::string> events = Take();
  // The load itself still runs; only the entry written by the removed callback must be absent.
  EXPECT_EQ(std::find(events.begin(), events.end(), "loaded Game single"), events.end());
}

}  // namespace
}  // namespace engine
