#include "foundation/component_singleton.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/main_thread.h"
#include "engine/scene_manager.h"
#include "testing/engine_fixture.h"

namespace foundation {
namespace {

std::vector<std::string> g_calls;

class Svc : public ComponentSingleton<Svc> {
 protected:
  void OnInit() override { g_calls.push_back("init"); }
  void OnRelease() override { g_calls.push_back("release"); }
};

class ComponentSingletonTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Svc::ResetForTesting();
    g_calls.clear();
  }
  void TearDown() override {
    Svc::ResetForTesting();
    EngineTest::TearDown();
  }
};

using ComponentSingletonDeathTest = ComponentSingletonTest;

TEST_F(ComponentSingletonDeathTest, InstanceAbortsOffTheMainThread) {
#if HOST_THREAD_CHECKS
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(std::thread([] { Svc::Instance(); }).join(),
               "ComponentSingleton::Instance called off the main thread");
  EXPECT_FALSE(Svc::HasInstance());
#else
  GTEST_SKIP() << "main-thread checks are compiled out of this build";
#endif
}

TEST_F(ComponentSingletonTest, UntouchedClassHasNoInstanceAndIsAlive) {
  EXPECT_FALSE(Svc::HasInstance());
  EXPECT_TRUE(Svc::IsAlive());
  EXPECT_FALSE(Svc::IsReleased());
}

TEST_F(ComponentSingletonTest, FirstUseCreatesKeptObjectNamedAfterClassAndRunsInit) {
  Svc* svc = Svc::Instance();
  ASSERT_NE(svc, nullptr);
  EXPECT_EQ(g_calls, std::vector<std::string>{"init"});  // OnInit ran before Instance returned
  EXPECT_EQ(svc->gameObject()->name(), "!_Svc");
  EXPECT_TRUE(svc->gameObject()->activeSelf());
  EXPECT_EQ(Svc::GetInstance(), svc);
  EXPECT_TRUE(Svc::HasInstance());

  engine::SceneManager::RegisterScene("Next", [] {});
  engine::SceneManager::LoadScene("Next", engine::LoadSceneMode::Single);
  StepFrames(2);
  EXPECT_EQ(Svc::Instance(), svc) << "the singleton's object survives a single scene load";
  EXPECT_EQ(g_calls, std::vector<std::string>{"init"});
}

TEST_F(ComponentSingletonTest, ComponentPlacedInSceneIsFoundAndNothingIsCreated) {
  engine::GameObject* placed = engine::GameObject::Create("Placed");
  Svc* svc = placed->AddComponent<Svc>();
  EXPECT_EQ(Svc::Instance(), svc);
  EXPECT_EQ(engine::GameObject::Find("!_Svc"), nullptr);
}

TEST_F(ComponentSingletonTest, SecondComponentGetsInitAndItsDestructionEndsTheSingleton) {
  Svc* first = Svc::Instance();
  engine::GameObject* other = engine::GameObject::Create("Other");
  Svc* second = other->AddComponent<Svc>();
  EXPECT_EQ(Svc::Instance(), first);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "init"}));

  engine::Object::DestroyImmediate(second);
  EXPECT_EQ(log().Count(engine::LogType::Error, "::Svc is Destory but not call Release()"), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "init", "release"}));
  EXPECT_TRUE(Svc::IsReleased());
  EXPECT_EQ(Svc::Instance(), nullptr);
}

TEST_F(ComponentSingletonTest, ReleaseDestroysComponentAtOnceKeepsObjectAndIsFinal) {
  Svc* svc = Svc::Instance();
  engine::Handle<Svc> handle(svc);
  engine::GameObject* go = svc->gameObject();
  svc->Release();
  EXPECT_FALSE(handle) << "destroyed immediately, not at the end of the frame";
  EXPECT_TRUE(go->IsAlive()) << "the scene object that carried it stays";
  EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "release"}));
  EXPECT_EQ(log().Count("Destory but not call Release()"), 0);

  log().Clear();
  EXPECT_EQ(Svc::Instance(), nullptr);
  EXPECT_EQ(Svc::Instance(), nullptr);
  EXPECT_EQ(log().Count(engine::LogType::Error, "Svc singleton is released"), 2);
  EXPECT_FALSE(Svc::HasInstance());
  EXPECT_FALSE(Svc::IsAlive());
  EXPECT_EQ(engine::GameObject::Find("!_Svc"), go) << "no new object after release";
}

TEST_F(ComponentSingletonTest, ReleasingTwiceRunsOnReleaseAgainWithNothingToDestroy) {
  Svc* svc = Svc::Instance();
  svc->Release();
  // The released component is still in memory until the frame ends; a second Release on it finds
  // no stored instance.
  svc->Release();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "release", "release"}));
  Svc::ReleaseSingle();  // nothing stored: no effect
  EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(ComponentSingletonTest, CreateOnExistingInstanceLogsAndUsesIt) {
  Svc* existing = Svc::Instance();
  Svc* seen = nullptr;
  EXPECT_EQ(Svc::Create([&](Svc* s) { seen = s; }), existing);
  EXPECT_EQ(seen, existing);
  EXPECT_EQ(log().Count(engine::LogType::Error, "::Svc is Init before Create"), 1);

  engine::Object::DestroyImmediate(existing->gameObject());
  Svc::ResetForTesting();
  log().Clear();
  Svc* created = Svc::Create([&](Svc* s) { seen = s; });
  EXPECT_NE(created, existing);
  EXPECT_EQ(seen, created);
  EXPECT_EQ(log().Count("Init before Create"), 0);
}

TEST_F(ComponentSingletonTest, DestroyingTheObjectWithoutReleaseReportsOnce) {
  Svc* svc = Svc::Instance();
  engine::Object::Destroy(svc->gameObject());
  Step();
  EXPECT_EQ(log().Count("is Destory but not call Release()"), 1);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"init", "release"}));
  EXPECT_EQ(Svc::Instance(), nullptr);
}

}  // namespace
}  // namespace foundation
