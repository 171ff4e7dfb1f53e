#include "engine/component.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "testing/engine_fixture.h"

namespace engine {
namespace {

using testing_support::EngineTest;

std::vector<std::string> g_events;

// Records every callback as "<object name>:<callback>"; `hook` runs after each record, so a test
// can act from inside a callback.
class Recorder : public MonoBehaviour {
 public:
  std::function<void(Recorder*, const std::string&)> hook;

  void Awake() override { Record("Awake"); }
  void OnEnable() override { Record("OnEnable"); }
  void Start() override { Record("Start"); }
  void FixedUpdate() override { Record("FixedUpdate"); }
  void Update() override { Record("Update"); }
  void LateUpdate() override { Record("LateUpdate"); }
  void OnApplicationPause(bool paused) override { Record(paused ? "Pause" : "Resume"); }
  void OnApplicationFocus(bool focused) override { Record(focused ? "Focus" : "Blur"); }
  void OnApplicationQuit() override { Record("Quit"); }
  void OnDisable() override { Record("OnDisable"); }
  void OnDestroy() override { Record("OnDestroy"); }

 private:
  void Record(const std::string& what) {
    g_events.push_back(name() + ":" + what);
    if (hook) hook(this, what);
  }
};

// Overrides nothing per frame: never enters the per-frame lists.
class Quiet : public MonoBehaviour {};

class LifecycleTest : public EngineTest {
 protected:
  LifecycleTest() { g_events.clear(); }
  std::vector<std::string> Take() { return std::exchange(g_events, {}); }
};

struct LifecycleCase {
  const char* name;
  std::function<void(Engine&)> act;
  std::vector<std::string> expected;
};

Recorder* AddRecorder(const char* objectName, Transform* parent = nullptr) {
  return GameObject::Create(objectName, parent)->AddComponent<Recorder>();
}

// Frames of 0.02 s, the fixed step: one FixedUpdate per frame.
constexpr double kDt = 0.02;

TEST_F(LifecycleTest, CallbacksComeInTheEnginesOrder) {
  const std::vector<LifecycleCase> cases = {
      {"added to an active object, two frames",
       [](Engine& e) {
         AddRecorder("A");
         e.StepFrames(2, kDt);
       },
       {"A:Awake", "A:OnEnable", "A:Start", "A:FixedUpdate", "A:Update", "A:LateUpdate",
        "A:FixedUpdate", "A:Update", "A:LateUpdate"}},
      {"added to an inactive object: nothing until it is activated",
       [](Engine& e) {
         GameObject* go = GameObject::Create("A");
         go->SetActive(false);
         go->AddComponent<Recorder>();
         e.Step(kDt);
         g_events.push_back("-- activate");
         go->SetActive(true);
         e.Step(kDt);
       },
       {"-- activate", "A:Awake", "A:OnEnable", "A:Start", "A:FixedUpdate", "A:Update",
        "A:LateUpdate"}},
      {"disabled before its first frame: Start waits for the enable",
       [](Engine& e) {
         Recorder* r = AddRecorder("A");
         r->set_enabled(false);
         e.Step(kDt);
         g_events.push_back("-- enable");
         r->set_enabled(true);
         e.Step(kDt);
       },
       {"A:Awake", "A:OnEnable", "A:OnDisable", "-- enable", "A:OnEnable", "A:Start",
        "A:FixedUpdate", "A:Update", "A:LateUpdate"}},
      {"deactivated and activated again: no second Awake or Start",
       [](Engine& e) {
         Recorder* r = AddRecorder("A");
         e.Step(kDt);
         r->gameObject()->SetActive(false);
         e.Step(kDt);
         r->gameObject()->SetActive(true);
         e.Step(kDt);
       },
       {"A:Awake", "A:OnEnable", "A:Start", "A:FixedUpdate", "A:Update", "A:LateUpdate",
        "A:OnDisable", "A:OnEnable", "A:FixedUpdate", "A:Update", "A:LateUpdate"}},
      {"Destroy: the frame finishes, then OnDisable and OnDestroy",
       [](Engine& e) {
         Recorder* r = AddRecorder("A");
         Object::Destroy(r->gameObject());
         e.StepFrames(2, kDt);
       },
       {"A:Awake", "A:OnEnable", "A:Start", "A:FixedUpdate", "A:Update", "A:LateUpdate",
        "A:OnDisable", "A:OnDestroy"}},
      {"DestroyImmediate: OnDisable and OnDestroy at once, no Start",
       [](Engine& e) {
         Recorder* r = AddRecorder("A");
         Object::DestroyImmediate(r);
         e.Step(kDt);
       },
       {"A:Awake", "A:OnEnable", "A:OnDisable", "A:OnDestroy"}},
      {"never active: destroyed without any callback",
       [](Engine& e) {
         GameObject* go = GameObject::Create("A");
         go->SetActive(false);
         go->AddComponent<Recorder>();
         Object::DestroyImmediate(go);
         e.Step(kDt);
       },
       {}},
      {"children are destroyed before their parents",
       [](Engine& e) {
         Recorder* p = AddRecorder("P");
         AddRecorder("C1", p->transform());
         AddRecorder("C2", p->transform());
         Object::DestroyImmediate(p->gameObject());
       },
       {"P:Awake", "P:OnEnable", "C1:Awake", "C1:OnEnable", "C2:Awake", "C2:OnEnable",
        "C1:OnDisable", "C1:OnDestroy", "C2:OnDisable", "C2:OnDestroy", "P:OnDisable",
        "P:OnDestroy"}},
      {"pause, resume, focus, then quit at the end of the frame",
       [](Engine& e) {
         AddRecorder("A");
         e.Step(kDt);
         e.Pause(true);
         e.Focus(false);
         e.Pause(false);
         e.RequestQuit();
         e.Step(kDt);
         e.Step(kDt);  // no frames after the quit
       },
       {"A:Awake", "A:OnEnable", "A:Start", "A:FixedUpdate", "A:Update", "A:LateUpdate", "A:Pause",
        "A:Blur", "A:Resume", "A:FixedUpdate", "A:Update", "A:LateUpdate", "A:Quit", "A:OnDisable",
        "A:OnDestroy"}},
      {"added during Update: starts and is first updated in the next frame",
       [](Engine& e) {
         Recorder* a = AddRecorder("A");
         a->hook = [](Recorder* self, const std::string& what) {
           if (what == "Update" && !self->GetComponent<Quiet>()) {
             self->gameObject()->AddComponent<Quiet>();
             AddRecorder("B");
           }
         };
         e.StepFrames(2, kDt);
       },
       {"A:Awake", "A:OnEnable", "A:Start", "A:FixedUpdate", "A:Update", "B:Awake", "B:OnEnable",
        "A:LateUpdate", "B:Start", "A:FixedUpdate", "B:FixedUpdate", "A:Update", "B:Update",
        "A:LateUpdate", "B:LateUpdate"}},
      {"added in Start of another: starts in the same frame",
       [](Engine& e) {
         Recorder* a = AddRecorder("A");
         a->hook = [](Recorder*, const std::string& what) {
           if (what == "Start") AddRecorder("B");
         };
         e.Step(kDt);
       },
       {"A:Awake", "A:OnEnable", "A:Start", "B:Awake", "B:OnEnable", "B:Start", "A:FixedUpdate",
        "B:FixedUpdate", "A:Update", "B:Update", "A:LateUpdate", "B:LateUpdate"}},
  };
  for (const LifecycleCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_events.clear();
    {
      Engine e;  // a fresh engine per case
      c.act(e);
      EXPECT_EQ(g_events, c.expected);
    }
  }
}

TEST_F(LifecycleTest, ActivationAndEnableInterplay) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C", parent->transform());
  parent->SetActive(false);
  Recorder* r = child->AddComponent<Recorder>();
  EXPECT_TRUE(child->activeSelf());
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_FALSE(r->isActiveAndEnabled());
  r->set_enabled(false);
  EXPECT_TRUE(Take().empty());

  parent->SetActive(true);  // awakes the child, but it stays disabled
  EXPECT_EQ(Take(), (std::vector<std::string>{"C:Awake"}));
  EXPECT_FALSE(r->isActiveAndEnabled());
  r->set_enabled(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"C:OnEnable"}));
  EXPECT_TRUE(r->isActiveAndEnabled());

  parent->SetActive(false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"C:OnDisable"}));
  child->SetActive(false);
  parent->SetActive(true);  // the child stays inactive by itself
  EXPECT_TRUE(Take().empty());
  EXPECT_FALSE(child->activeInHierarchy());
  child->SetActive(true);
  EXPECT_EQ(Take(), (std::vector<std::string>{"C:OnEnable"}));
}

TEST_F(LifecycleTest, CallbacksThatChangeStateOnTheWay) {
  // Awake disables the component: no OnEnable, no Start.
  GameObject* a = GameObject::Create("A");
  a->SetActive(false);
  Recorder* ra = a->AddComponent<Recorder>();
  ra->hook = [](Recorder* self, const std::string& what) {
    if (what == "Awake") self->set_enabled(false);
  };
  a->SetActive(true);
  // OnEnable deactivates its own object: OnDisable follows at once.
  GameObject* b = GameObject::Create("B");
  b->SetActive(false);
  Recorder* rb = b->AddComponent<Recorder>();
  rb->hook = [](Recorder* self, const std::string& what) {
    if (what == "OnEnable") self->gameObject()->SetActive(false);
  };
  b->SetActive(true);
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:Awake", "B:Awake", "B:OnEnable", "B:OnDisable"}));
  EXPECT_FALSE(b->activeSelf());
}

class Base : public MonoBehaviour {};
class Derived : public Base {};
class Other : public MonoBehaviour {};

TEST_F(EngineTest, LookupsByTypeCountSubclasses) {
  GameObject* root = GameObject::Create("root");
  Base* base = root->AddComponent<Base>();
  Derived* derived = root->AddComponent<Derived>();
  GameObject* child = GameObject::Create("child", root->transform());
  Derived* inChild = child->AddComponent<Derived>();
  GameObject* hidden = GameObject::Create("hidden", child->transform());
  hidden->SetActive(false);
  Other* inHidden = hidden->AddComponent<Other>();

  EXPECT_EQ(root->GetComponent<Base>(), base);
  EXPECT_EQ(root->GetComponent<Derived>(), derived);
  EXPECT_EQ(root->GetComponents<Base>(), (std::vector<Base*>{base, derived}));
  EXPECT_EQ(root->GetComponent<Other>(), nullptr);
  EXPECT_EQ(root->GetComponent<Transform>(), root->transform());
  EXPECT_EQ(root->GetComponent<Component>(), root->transform());
  EXPECT_EQ(root->GetComponentsInChildren<Derived>(), (std::vector<Derived*>{derived, inChild}));
  EXPECT_EQ(root->GetComponentInChildren<Other>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Other>(true), inHidden);
  EXPECT_EQ(inChild->GetComponentInParent<Base>(), inChild);
  EXPECT_EQ(child->GetComponentInParent<Other>(), nullptr);
  // Inactive objects are passed over on the way up unless asked for.
  EXPECT_EQ(inHidden->GetComponentInParent<Base>(), inChild);
  EXPECT_EQ(inHidden->GetComponentInParent<Other>(), nullptr);
  EXPECT_EQ(inHidden->GetComponentInParent<Other>(true), inHidden);
  EXPECT_EQ(Object::FindObjectOfType<Derived>(), derived);
  EXPECT_EQ(Object::FindObjectsOfType<Base>().size(), 3u);
  EXPECT_EQ(Object::FindObjectOfType<Other>(), nullptr);
  EXPECT_EQ(Object::FindObjectOfType<Other>(true), inHidden);

  Object::DestroyImmediate(derived);
  EXPECT_EQ(root->GetComponents<Base>(), (std::vector<Base*>{base}));
  EXPECT_EQ(root->components().size(), 2u);  // transform and base
}

class ChangesDuringUpdate : public LifecycleTest {
 protected:
  ChangesDuringUpdate() { Time::set_fixedDeltaTime(1000); }  // no fixed steps in these tests
};

TEST_F(ChangesDuringUpdate, DestroyedAreSkippedAddedWaitForTheNextFrame) {
  Recorder* a = AddRecorder("A");
  Recorder* b = AddRecorder("B");
  Recorder* c = AddRecorder("C");
  Recorder* d = AddRecorder("D");
  Step();
  Take();
  a->hook = [&](Recorder* self, const std::string& what) {
    if (what != "Update") return;
    Object::DestroyImmediate(b->gameObject());  // later in the list: skipped at once
    Object::Destroy(c->gameObject());           // still updated this frame
    Object::DestroyImmediate(self);             // itself, in the middle of its call
    AddRecorder("E");
  };
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:Update", "B:OnDisable", "B:OnDestroy",
                                              "A:OnDisable", "A:OnDestroy", "E:Awake", "E:OnEnable",
                                              "C:Update", "D:Update", "C:LateUpdate",
                                              "D:LateUpdate", "C:OnDisable", "C:OnDestroy"}));
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"E:Start", "D:Update", "E:Update", "D:LateUpdate",
                                              "E:LateUpdate"}));
  (void)d;
}

TEST_F(ChangesDuringUpdate, DestroyCallbacksThatDestroyMoreRunOnceEach) {
  // The child's OnDestroy destroys its parent; a component's OnDestroy destroys its own object.
  Recorder* parent = AddRecorder("P");
  Recorder* child = AddRecorder("C", parent->transform());
  child->hook = [parent](Recorder*, const std::string& what) {
    if (what == "OnDestroy") Object::DestroyImmediate(parent->gameObject());
  };
  Recorder* self = AddRecorder("S");
  self->gameObject()->AddComponent<Recorder>();  // a second one on the same object
  self->hook = [](Recorder* r, const std::string& what) {
    if (what == "OnDestroy") Object::DestroyImmediate(r->gameObject());
  };
  Take();
  Object::DestroyImmediate(child->gameObject());
  Object::DestroyImmediate(self);
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"C:OnDisable", "C:OnDestroy", "P:OnDisable", "P:OnDestroy",
                                      "S:OnDisable", "S:OnDestroy", "S:OnDisable", "S:OnDestroy"}));
  EXPECT_EQ(engine().gameObjectCount(), 0);
  Step();  // reclaims each object once
  EXPECT_TRUE(Take().empty());
}

class ThrowsInAwake : public MonoBehaviour {
 public:
  void Awake() override { throw std::runtime_error("boom in Awake"); }
  void OnEnable() override { g_events.push_back("T:OnEnable"); }
};

TEST_F(ChangesDuringUpdate, AnExceptionIsLoggedAndTheOthersStillRun) {
  GameObject::Create("T")->AddComponent<ThrowsInAwake>();  // the rest of its lifecycle goes on
  Recorder* a = AddRecorder("A");
  AddRecorder("B");
  a->hook = [](Recorder*, const std::string& what) {
    if (what == "Update") throw std::runtime_error("boom in " + what);
  };
  Step();
  EXPECT_EQ(log().Count(LogType::Exception, "boom in Awake"), 1);
  EXPECT_EQ(log().Count(LogType::Exception, "boom in Update"), 1);
  EXPECT_EQ(Take(), (std::vector<std::string>{"T:OnEnable", "A:Awake", "A:OnEnable", "B:Awake",
                                              "B:OnEnable", "A:Start", "B:Start", "A:Update",
                                              "B:Update", "A:LateUpdate", "B:LateUpdate"}));
  Step();
  EXPECT_EQ(log().Count(LogType::Exception, "boom in Update"), 2);
}

// A recorder that says when its Update has nothing to do.
class Sleeper : public Recorder {
 public:
  using Component::SetUpdateIdle;
};

Sleeper* AddSleeper(const char* objectName) {
  return GameObject::Create(objectName)->AddComponent<Sleeper>();
}

// An idle Update is passed over (its LateUpdate is not); woken again, the component is updated in
// its old place, also when an earlier one wakes it in the same pass; idle before its Start or
// while it is disabled, it stays so.
TEST_F(ChangesDuringUpdate, AnIdleUpdateIsSkippedAndKeepsItsPlace) {
  Sleeper* a = AddSleeper("A");
  Sleeper* b = AddSleeper("B");
  Sleeper* c = AddSleeper("C");
  c->SetUpdateIdle(true);  // before its Start
  Step();
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"A:Awake", "A:OnEnable", "B:Awake", "B:OnEnable", "C:Awake",
                                      "C:OnEnable", "A:Start", "B:Start", "C:Start", "A:Update",
                                      "B:Update", "A:LateUpdate", "B:LateUpdate", "C:LateUpdate"}));
  b->SetUpdateIdle(true);
  Step();
  EXPECT_EQ(Take(),
            (std::vector<std::string>{"A:Update", "A:LateUpdate", "B:LateUpdate", "C:LateUpdate"}));
  a->hook = [&](Recorder* self, const std::string& what) {
    if (what != "Update") return;
    c->SetUpdateIdle(false);                           // later in this pass: updated now
    static_cast<Sleeper*>(self)->SetUpdateIdle(true);  // itself, during its own call
  };
  b->SetUpdateIdle(false);
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"A:Update", "B:Update", "C:Update", "A:LateUpdate",
                                              "B:LateUpdate", "C:LateUpdate"}));
  a->hook = nullptr;
  b->set_enabled(false);
  b->SetUpdateIdle(true);
  b->set_enabled(true);
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"B:OnDisable", "B:OnEnable", "C:Update",
                                              "A:LateUpdate", "B:LateUpdate", "C:LateUpdate"}));
  a->SetUpdateIdle(false);
  b->SetUpdateIdle(false);
  Object::DestroyImmediate(c->gameObject());
  Step();
  EXPECT_EQ(Take(), (std::vector<std::string>{"C:OnDisable", "C:OnDestroy", "A:Update", "B:Update",
                                              "A:LateUpdate", "B:LateUpdate"}));
}

TEST_F(EngineTest, ComponentsWithoutPerFrameCallbacksCostNothingPerFrame) {
  for (int i = 0; i < 100; ++i) GameObject::Create("q")->AddComponent<Quiet>();
  GameObject::Create("r")->AddComponent<Recorder>();
  EXPECT_EQ(engine().gameObjectCount(), 101);
  EXPECT_EQ(ComponentType::Of<Quiet>().callbacks, 0);
  EXPECT_EQ(ComponentType::Of<Recorder>().callbacks,
            ComponentType::kStart | ComponentType::kFixedUpdate | ComponentType::kUpdate |
                ComponentType::kLateUpdate);
}

}  // namespace
}  // namespace engine
