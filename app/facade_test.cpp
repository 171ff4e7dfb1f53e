#include "app/facade.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene_manager.h"
#include "testing/engine_fixture.h"

namespace app {
namespace {

std::vector<std::string> g_events;

class Runner : public engine::MonoBehaviour {};

// A component manager whose start-up takes a given number of frames.
class SlowManager : public engine::MonoBehaviour, public IManager {
 public:
  int frames = 2;
  engine::Routine StartUp() override {
    g_events.push_back(name() + ".start");
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
    g_events.push_back(name() + ".ready");
  }
  void OnRelease() override { g_events.push_back("release.SlowManager"); }
};

class OtherManager : public SlowManager {
  void OnRelease() override { g_events.push_back("release.OtherManager"); }
};

class Plain : public engine::MonoBehaviour {
  void Awake() override { g_events.push_back("Plain.created"); }
};

// Not an engine object.
class PlainManager : public IManager {
 public:
  engine::Routine StartUp() override {
    g_events.push_back("PlainManager.start");
    co_return;
  }
  void OnRelease() override { g_events.push_back("release.PlainManager"); }
};

class FacadeTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_events.clear();
    runner = engine::GameObject::Create("runner")->AddComponent<Runner>();
  }
  // Runs a routine on a component and steps frames until it ends (at most 20).
  void Run(engine::Routine routine) {
    engine::Coroutine* co = runner->StartCoroutine(std::move(routine));
    StepFramesUntil([&] { return co == nullptr || co->isDone(); }, 20);
    ASSERT_TRUE(co == nullptr || co->isDone());
  }
  Runner* runner = nullptr;
};

TEST_F(FacadeTest, RootObjectIsCreatedOnceKeptAndFoundAgain) {
  Facade a;
  engine::GameObject* root = engine::GameObject::Find("GameManager");
  ASSERT_NE(root, nullptr);
  Facade b;
  EXPECT_EQ(engine::GameObject::Find("GameManager"), root);
  engine::SceneManager::RegisterScene("Next", [] {});
  engine::SceneManager::LoadScene("Next", engine::LoadSceneMode::Single);
  StepFrames(2);
  EXPECT_EQ(engine::GameObject::Find("GameManager"), root);
}

TEST_F(FacadeTest, EachStartUpRunsToItsEndBeforeTheNextManagerIsAdded) {
  Facade facade;
  Run([](Facade& f) -> engine::Routine {
    co_await f.AddManager<SlowManager>("SlowManager");
    g_events.push_back("between");
    co_await f.AddManager<OtherManager>("OtherManager");
  }(facade));
  // The component's name is its object's name; both sit on the root object.
  EXPECT_EQ(g_events, (std::vector<std::string>{"GameManager.start", "GameManager.ready", "between",
                                                "GameManager.start", "GameManager.ready"}));
  EXPECT_NE(facade.GetManager("SlowManager"), nullptr);
  ASSERT_NE(facade.GetManager<SlowManager>("SlowManager"), nullptr);
  EXPECT_EQ(facade.GetManager<SlowManager>("SlowManager")->gameObject()->name(), "GameManager");
}

TEST_F(FacadeTest, ManagerIsFoundWhileItIsStillStarting) {
  Facade facade;
  runner->StartCoroutine(facade.AddManager<SlowManager>("SlowManager"));
  EXPECT_NE(facade.GetManager("SlowManager"), nullptr);
  EXPECT_EQ(log().Count("GetManager Failed"), 0);
}

TEST_F(FacadeTest, DuplicateNamesLeaveTheFirstInPlaceAndLogOnce) {
  Facade facade;
  auto plain = std::make_shared<PlainManager>();
  Run(facade.AddManager("M", plain));
  Run(facade.AddManager("M", std::make_shared<PlainManager>()));
  EXPECT_EQ(log().Count(engine::LogType::Error, "Already has manager named:M"), 1);
  EXPECT_EQ(facade.GetManager("M"), plain.get());
  EXPECT_EQ(g_events, std::vector<std::string>{"PlainManager.start"});

  g_events.clear();
  Run(facade.AddManager<Plain>("M", std::make_shared<ManagerWrapper>()));
  EXPECT_EQ(log().Count(engine::LogType::Error, "Aready has manager:M"), 1);
  EXPECT_TRUE(g_events.empty()) << "the second component is never created";
  facade.AddManagerSync<Plain>("M", std::make_shared<SyncManagerWrapper>());
  EXPECT_EQ(log().Count(engine::LogType::Error, "Aready has manager:M"), 2);
  EXPECT_TRUE(g_events.empty());
}

TEST_F(FacadeTest, WrapperAttachesItsComponentOnceAndLooksUpAsTheComponent) {
  Facade facade;
  bool started = false;
  auto wrapper = std::make_shared<ManagerWrapper>(
      [&]() -> engine::Routine {
        started = true;
        co_return;
      },
      nullptr);
  Run(facade.AddManager<Plain>("Plain", wrapper));
  EXPECT_TRUE(started);
  Plain* plain = facade.GetManager<Plain>("Plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(wrapper->AttachedComponent(), plain);
  EXPECT_EQ(facade.GetManager("Plain"), wrapper.get());
  EXPECT_EQ(facade.GetManager<SlowManager>("Plain"), nullptr) << "not a SlowManager: empty";
  EXPECT_EQ(log().Count(engine::LogType::Error, ""), 0);

  Run(facade.AddManager<Plain>("Again", wrapper));
  EXPECT_EQ(log().Count(engine::LogType::Error, "wrapper already attach component"), 1);
  EXPECT_EQ(facade.GetManager("Again"), nullptr);
}

TEST_F(FacadeTest, WrapperWithoutStartUpFinishesInItsFirstStep) {
  Facade facade;
  engine::Coroutine* co =
      runner->StartCoroutine(facade.AddManager<Plain>("Plain", std::make_shared<ManagerWrapper>()));
  EXPECT_TRUE(co == nullptr || co->isDone());
}

TEST_F(FacadeTest, SyncWrapperStartsWithinTheCallAndRefusesAsyncStartUp) {
  Facade facade;
  auto wrapper = std::make_shared<SyncManagerWrapper>([] { g_events.push_back("sync"); }, nullptr);
  facade.AddManagerSync<Plain>("Plain", wrapper);
  EXPECT_EQ(g_events, (std::vector<std::string>{"Plain.created", "sync"}));
  EXPECT_NE(facade.GetManager<Plain>("Plain"), nullptr);

  std::string error;
  Run([](SyncManagerWrapper& w, std::string& out) -> engine::Routine {
    try {
      co_await w.StartUp();
    } catch (const std::logic_error& e) {
      out = e.what();
    }
  }(*wrapper, error));
  EXPECT_EQ(error, "Can not aysnc startup a SyncManagerWrapper");
}

TEST_F(FacadeTest, LookUpMissesAndInvalidEntries) {
  Facade facade;
  EXPECT_EQ(facade.GetManager("Nope"), nullptr);
  EXPECT_EQ(facade.GetManager<Plain>("Nope"), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "GetManager Failed,Manager not Add or StartUp yet : Nope"),
            2);
  PlainManager plain;
  Run(facade.AddManager("Plain", &plain));
  EXPECT_EQ(facade.GetManager("Plain"), &plain);
  try {
    facade.GetManager<Plain>("Plain");
    ADD_FAILURE() << "expected an error";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Not valid manager found.Plain");
  }
}

TEST_F(FacadeTest, ReleaseCallsEveryOnReleaseInOrderAndDestroysComponentsAtFrameEnd) {
  Facade facade;
  facade.Release();  // empty: nothing happens
  EXPECT_TRUE(g_events.empty());

  Run(facade.AddManager<OtherManager>("Other"));
  Run(facade.AddManager("Plain", std::make_shared<PlainManager>()));
  Run(facade.AddManager<Plain>("Wrapped", std::make_shared<ManagerWrapper>(
                                              nullptr, [] { g_events.push_back("release.W"); })));
  Run(facade.AddManager<SlowManager>("Slow"));
  engine::Handle<engine::Component> other(facade.GetManager<OtherManager>("Other"));
  engine::Handle<engine::Component> wrapped(facade.GetManager<Plain>("Wrapped"));
  g_events.clear();

  facade.Release();
  EXPECT_EQ(g_events, (std::vector<std::string>{"release.OtherManager", "release.PlainManager",
                                                "release.W", "release.SlowManager"}));
  EXPECT_EQ(facade.ManagerCount(), 0u);
  EXPECT_TRUE(other && wrapped) << "destruction is scheduled for the end of the frame";
  Step();
  EXPECT_FALSE(other);
  EXPECT_FALSE(wrapped);
  EXPECT_TRUE(engine::GameObject::Find("GameManager") != nullptr);
}

TEST_F(FacadeTest, RemoveManangerForgetsOrReleases) {
  Facade facade;
  Run(facade.AddManager<OtherManager>("Kept"));
  Run(facade.AddManager<SlowManager>("Gone"));
  engine::Handle<engine::Component> kept(facade.GetManager<OtherManager>("Kept"));
  engine::Handle<engine::Component> gone(facade.GetManager<SlowManager>("Gone"));
  g_events.clear();

  EXPECT_TRUE(facade.RemoveMananger("Kept", false));
  EXPECT_TRUE(facade.RemoveMananger("Gone", true));
  EXPECT_FALSE(facade.RemoveMananger("Gone", true));
  Step();
  EXPECT_EQ(g_events, std::vector<std::string>{"release.SlowManager"});
  EXPECT_TRUE(kept) << "forgotten, neither released nor destroyed";
  EXPECT_FALSE(gone);
  EXPECT_EQ(facade.ManagerCount(), 0u);
}

class OrderedFacade : public Facade {
 protected:
  engine::Routine SetUpManager() override {
    g_events.push_back("SetUpManager");
    co_await AddManager("Plain", std::make_shared<PlainManager>());
  }
};

TEST_F(FacadeTest, StartUpReleasesWhatIsRegisteredThenRunsTheSetUp) {
  OrderedFacade facade;
  Run(facade.StartUp());
  EXPECT_EQ(g_events, (std::vector<std::string>{"SetUpManager", "PlainManager.start"}));
  g_events.clear();
  Run(facade.StartUp());
  EXPECT_EQ(g_events, (std::vector<std::string>{"release.PlainManager", "SetUpManager",
                                                "PlainManager.start"}));
  EXPECT_EQ(facade.ManagerCount(), 1u);
}

}  // namespace
}  // namespace app
