#include "app/client_event_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/game_event_id.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "foundation/log_manager.h"
#include "testing/engine_fixture.h"

namespace app {
namespace {

std::vector<std::string> g_calls;

void FreeHandler(ClientEvent& e) { g_calls.push_back("free:" + std::to_string(e.eventId())); }
void ThrowingFree(ClientEvent&) { throw std::runtime_error("free failed"); }

struct Listener {
  std::string name;
  void OnEvent(ClientEvent& e) { g_calls.push_back(name + ":" + std::to_string(e.eventId())); }
  void Fail(ClientEvent&) { throw std::runtime_error("listener " + name + " failed"); }
};

class ClientEventManagerTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    foundation::LogManager::ResetForTesting();
    ClientEventManager::ResetForTesting();
    ClientEventManager::OutLog = true;
    g_calls.clear();
  }
  ClientEventManager& Bus() { return *ClientEventManager::instance(); }
};

TEST_F(ClientEventManagerTest, ImmediatePushRunsHandlersInRegistrationOrder) {
  Listener a{"a"}, b{"b"};
  Bus().RegisterEvent(LoginEvent, EventDelegate::Bind<&Listener::OnEvent>(&b));
  Bus().RegisterEvent(LoginEvent, EventDelegate(&FreeHandler));
  Bus().RegisterEvent(LoginEvent, EventDelegate::Bind<&Listener::OnEvent>(&a));
  Bus().RegisterEvent(LogoutEvent, EventDelegate::Bind<&Listener::OnEvent>(&a));
  Bus().PushImmediateEvent(LoginEvent, {true});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"b:100001", "free:100001", "a:100001"}));
}

TEST_F(ClientEventManagerTest, EqualHandlersAreKeptOnceAndRemovedByAFreshValue) {
  Listener a{"a"}, b{"b"};
  Bus().RegisterEvent(3000, EventDelegate::Bind<&Listener::OnEvent>(&a));
  Bus().RegisterEvent(3000, EventDelegate::Bind<&Listener::OnEvent>(&a));
  Bus().RegisterEvent(3000, EventDelegate::Bind<&Listener::OnEvent>(&b));  // another owner
  Bus().RegisterEvent(3000, EventDelegate::Bind<&Listener::Fail>(&a));     // another function
  Bus().RegisterEvent(3000, EventDelegate(&FreeHandler));
  Bus().RegisterEvent(3000, EventDelegate(&FreeHandler));
  Bus().RegisterEvent(3000, EventDelegate());  // empty: ignored
  EXPECT_EQ(Bus().HandlerCount(3000), 4);
  Bus().UnRegisterEvent(3000, EventDelegate::Bind<&Listener::Fail>(&a), true);
  Bus().UnRegisterEvent(3000, EventDelegate(&FreeHandler));
  Bus().UnRegisterEvent(3000, EventDelegate(&ThrowingFree));  // not registered: nothing
  Bus().PushImmediateEvent(3000);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a:3000", "b:3000"}));
}

TEST_F(ClientEventManagerTest, ThrowingHandlerIsLoggedAndTheOthersStillRun) {
  engine::GameObject* go = engine::GameObject::Create("Lobby");
  struct Panel : engine::MonoBehaviour {
    void Crash(ClientEvent&) { throw std::runtime_error("panel broke"); }
  };
  Panel* panel = go->AddComponent<Panel>();
  Listener a{"a"};
  Bus().RegisterEvent(5001, EventDelegate::Bind<&Panel::Crash>(panel));
  Bus().RegisterEvent(5001, EventDelegate(&ThrowingFree, "ThrowingFree"));
  Bus().RegisterEvent(5001, EventDelegate::Bind<&Listener::OnEvent>(&a));
  const int pooled = Bus().CacheCount();
  Bus().PushImmediateEvent(5001);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a:5001"}));
  EXPECT_EQ(Bus().CacheCount(), pooled + 1);  // the record came back
  // With no output set up the exception lines are filtered but reach nothing; switch the
  // manager off to see them in the engine log instead.
  foundation::LogManager::ReleaseSingle();
  log().Clear();
  Bus().PushImmediateEvent(5001);
  const auto errors = log().Messages(engine::LogType::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "[Type-1] 5001 --- Lobby (Panel) --- Crash --- panel broke");
  EXPECT_EQ(errors[1], "[Type-1] 5001 ---  --- ThrowingFree --- free failed");
  EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(ClientEventManagerTest, CallableHandlersUseTheirGivenIdentityAndNames) {
  int owner = 0, fn = 0, calls = 0;
  auto make = [&] {
    return EventDelegate::FromCallable(
        &owner, &fn, [&](ClientEvent&) { ++calls; }, "table: 1", "OnLogin");
  };
  Bus().RegisterEvent(7, make());
  Bus().RegisterEvent(7, make());
  Bus().PushImmediateEvent(7);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(make().OwnerText(), "table: 1");
  EXPECT_EQ(make().FunctionName(), "OnLogin");
  EXPECT_EQ(EventDelegate::FromCallable(&owner, &fn, nullptr, "", "").FunctionName(), "NULL");
  Bus().UnRegisterEvent(7, make());
  Bus().PushImmediateEvent(7);
  EXPECT_EQ(calls, 1);
}

// Changes of the handler list made while the id is being delivered.
struct Reentry {
  ClientEventManager* bus;
  std::vector<std::string>* calls;
  EventDelegate self;
  EventDelegate other;
};
Reentry* g_re = nullptr;

void RemovesOther(ClientEvent&) {
  g_re->calls->push_back("removesOther");
  g_re->bus->UnRegisterEvent(1, g_re->other);
}
void AddsOther(ClientEvent&) {
  g_re->calls->push_back("addsOther");
  g_re->bus->RegisterEvent(1, g_re->other);
  g_re->bus->RegisterEvent(1, g_re->other);  // twice: still one
}
void ReRegistersSelf(ClientEvent&) {
  g_re->calls->push_back("reRegisters");
  g_re->bus->UnRegisterEvent(1, g_re->self);
  g_re->bus->RegisterEvent(1, g_re->self);
}
void AddsThenRemovesOther(ClientEvent&) {
  g_re->calls->push_back("addsThenRemoves");
  g_re->bus->RegisterEvent(1, g_re->other);
  g_re->bus->UnRegisterEvent(1, g_re->other);
}
void Other(ClientEvent&) { g_re->calls->push_back("other"); }
void Tail(ClientEvent&) { g_re->calls->push_back("tail"); }

struct ReentryCase {
  const char* name;
  EventDelegate::FreeFunction first;
  bool otherRegistered;
  std::vector<std::string> firstRun;
  std::vector<std::string> secondRun;
};

class ClientEventReentryTest : public ClientEventManagerTest,
                               public ::testing::WithParamInterface<ReentryCase> {};

TEST_P(ClientEventReentryTest, ChangesDuringDeliveryApplyAfterIt) {
  const ReentryCase& c = GetParam();
  std::vector<std::string> calls;
  Reentry re{&Bus(), &calls, EventDelegate(c.first), EventDelegate(&Other)};
  g_re = &re;
  Bus().RegisterEvent(1, re.self);
  if (c.otherRegistered) Bus().RegisterEvent(1, re.other);
  Bus().RegisterEvent(1, EventDelegate(&Tail));
  Bus().PushImmediateEvent(1);
  EXPECT_EQ(calls, c.firstRun);
  calls.clear();
  // The second run shows what the list holds now; the changing handlers repeat their change.
  Bus().PushImmediateEvent(1);
  EXPECT_EQ(calls, c.secondRun);
  g_re = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Cases, ClientEventReentryTest,
                         ::testing::Values(ReentryCase{"RemovedLaterHandlerIsNotCalled",
                                                       &RemovesOther,
                                                       true,
                                                       {"removesOther", "tail"},
                                                       {"removesOther", "tail"}},
                                           ReentryCase{"AddedHandlerRunsFromTheNextPushOnce",
                                                       &AddsOther,
                                                       false,
                                                       {"addsOther", "tail"},
                                                       {"addsOther", "tail", "other"}},
                                           ReentryCase{"ReRegisteringSelfKeepsItOnceAtTheEnd",
                                                       &ReRegistersSelf,
                                                       false,
                                                       {"reRegisters", "tail"},
                                                       {"tail", "reRegisters"}},
                                           ReentryCase{"AddedThenRemovedInOneDeliveryIsGone",
                                                       &AddsThenRemovesOther,
                                                       false,
                                                       {"addsThenRemoves", "tail"},
                                                       {"addsThenRemoves", "tail"}}),
                         [](const auto& info) { return std::string(info.param.name); });

void PushesNested(ClientEvent& e) {
  g_calls.push_back("outer:" + std::to_string(e.GetParameter<int>(0)));
  ClientEventManager::instance()->PushImmediateEvent(2, {std::string("inner")});
  // The outer record is still ours while the nested delivery ran.
  g_calls.push_back("outer again:" + std::to_string(e.GetParameter<int>(0)));
}
void Inner(ClientEvent& e) { g_calls.push_back(e.GetParameter<std::string>(0)); }

TEST_F(ClientEventManagerTest, NestedImmediatePushUsesItsOwnRecord) {
  Bus().RegisterEvent(1, EventDelegate(&PushesNested));
  Bus().RegisterEvent(2, EventDelegate(&Inner));
  Bus().PushImmediateEvent(1, {41});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"outer:41", "inner", "outer again:41"}));
  EXPECT_EQ(Bus().CacheCount(), 2);
}

TEST_F(ClientEventManagerTest, RecordsArePooledAndReset) {
  std::shared_ptr<ClientEvent> seen;
  Bus().RegisterEvent(
      9, EventDelegate::FromCallable(
             nullptr, &seen, [&](ClientEvent& e) { seen = e.shared_from_this(); }, "", "keep"));
  EXPECT_EQ(Bus().CacheCount(), 0);
  Bus().PushImmediateEvent(404);  // no handlers: the pool grows by one at most
  EXPECT_EQ(Bus().CacheCount(), 1);
  Bus().PushImmediateEvent(9, {1, 2u});
  EXPECT_EQ(Bus().CacheCount(), 1);  // the same record again
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->eventId(), -1);  // reset after the delivery
  EXPECT_EQ(seen->GetLength(), 0);
  for (int i = 0; i < 100; ++i) Bus().PushImmediateEvent(9);
  EXPECT_EQ(Bus().CacheCount(), 1);
  ClientEvent* first = seen.get();
  Bus().AddEvent2Cache(seen);  // already pooled: not added twice
  EXPECT_EQ(Bus().CacheCount(), 1);
  EXPECT_EQ(Bus().GetEventFromCache().get(), first);
}

TEST_F(ClientEventManagerTest, QueuedEventsRunWhenTheirDelayHasPassed) {
  std::vector<int> runs;
  int frame = 0;
  Bus().RegisterEvent(5,
                      EventDelegate::FromCallable(
                          nullptr, &runs, [&](ClientEvent&) { runs.push_back(frame); }, "", "r"));
  Bus().PushEvent(5, false, 0.25f);
  Bus().PushEvent(5, false, 0.0f);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(Bus().ProcessCount(), 2);
  for (frame = 1; frame <= 4; ++frame) Bus().UpdateManager(0.1f);
  EXPECT_EQ(runs, (std::vector<int>{1, 3}));  // lock 0: next run; lock 0.25 at 0.1 steps: third
  EXPECT_EQ(Bus().ProcessCount(), 0);
}

TEST_F(ClientEventManagerTest, EventQueuedByAHandlerDuringTheRunRunsInTheSameRun) {
  std::vector<std::string> calls;
  Bus().RegisterEvent(1, EventDelegate::FromCallable(
                             nullptr, &calls,
                             [&](ClientEvent&) {
                               calls.push_back("first");
                               ClientEventManager::instance()->PushEvent(2, false, 0, {});
                               ClientEventManager::instance()->PushEvent(3, false, 0.5f, {});
                             },
                             "", "a"));
  Bus().RegisterEvent(
      2, EventDelegate::FromCallable(
             nullptr, &calls, [&](ClientEvent&) { calls.push_back("second"); }, "", "b"));
  Bus().PushEvent(1, false, 0, {});
  Bus().UpdateManager(0.016f);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(Bus().ProcessCount(), 1);  // the delayed one waits
}

TEST_F(ClientEventManagerTest, TimedEventsOnSteppedEngineFrames) {
  struct Pump : engine::MonoBehaviour {
    void Update() override {
      ClientEventManager::instance()->UpdateManager(static_cast<float>(engine::Time::deltaTime()));
    }
  };
  engine::GameObject::Create("pump")->AddComponent<Pump>();
  std::vector<int> frames;
  Bus().RegisterEvent(
      E_Game_Destroy_Updata,
      EventDelegate::FromCallable(
          nullptr, &frames, [&](ClientEvent&) { frames.push_back(engine::Time::frameCount()); }, "",
          "f"));
  Step(0.125);
  Bus().PushEvent(E_Game_Destroy_Updata, false, 0.5f);
  StepFrames(3, 0.125);
  EXPECT_TRUE(frames.empty());
  StepFrames(3, 0.125);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], 5);  // queued after frame 1; frames 2..5 add up to 0.5
}

TEST_F(ClientEventManagerTest, OptionalIdWithoutValueWarnsOnlyWhileOutLogIsSet) {
  Bus().RegisterEvent(3017, EventDelegate(&FreeHandler));
  Bus().PushImmediateEvent(std::optional<int>{}, {});
  EXPECT_EQ(log().Count(engine::LogType::Warning,
                        "ClientEventManager.PushImmediateEvent eventId has no value "),
            1);
  ClientEventManager::OutLog = false;
  Bus().PushImmediateEvent(std::optional<int>{});
  EXPECT_EQ(log().Count("eventId has no value"), 1);
  EXPECT_TRUE(g_calls.empty());
  Bus().PushImmediateEvent(std::optional<int>{3017});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"free:3017"}));
}

TEST_F(ClientEventManagerTest, HelperPushesImmediatelyAndDoesNothingAfterRelease) {
  ClientEventHelper::RegisterEvent(100010, EventDelegate(&FreeHandler));
  ClientEventHelper::PushEvent(100010);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"free:100010"}));
  ClientEventHelper::UnRegisterEvent(100010, EventDelegate(&FreeHandler));
  ClientEventHelper::PushEvent(100010);
  EXPECT_EQ(g_calls.size(), 1u);
  ClientEventManager::ReleaseSingle();
  EXPECT_TRUE(ClientEventManager::IsReleased());
  log().Clear();
  ClientEventHelper::RegisterEvent(100010, EventDelegate(&FreeHandler));
  ClientEventHelper::PushEvent(100010);
  EXPECT_FALSE(ClientEventManager::HasInstance());
  EXPECT_EQ(log().Count("singleton is released"), 0);
}

// ---- records ----

struct Message {
  int code = 0;
};

TEST(ClientEventTest, GetParameterGivesTheValueOnlyForItsExactType) {
  ClientEventManager::ResetForTesting();
  auto msg = std::make_shared<Message>(Message{7});
  ClientEvent e;  // a fresh record: free, without arguments
  std::vector<std::any> args{true, 5, 6u, 1.5f, std::string("txt"), msg, std::any()};
  struct Probe {
    static void Check(const ClientEvent& r, const std::shared_ptr<Message>& m) {
      EXPECT_EQ(r.GetLength(), 7);
      EXPECT_TRUE(r.GetParameter<bool>(0));
      EXPECT_EQ(r.GetParameter<int>(1), 5);
      EXPECT_EQ(r.GetParameter<unsigned int>(2), 6u);
      EXPECT_EQ(r.GetParameter<float>(3), 1.5f);
      EXPECT_EQ(r.GetParameter<std::string>(4), "txt");
      EXPECT_EQ(r.GetParameter<std::shared_ptr<Message>>(5), m);
      EXPECT_FALSE(r.GetParameter<bool>(1));  // an int is not a bool
      EXPECT_EQ(r.GetParameter<int>(2), 0);   // nor is an unsigned int an int
      EXPECT_EQ(r.GetParameter<int>(5), 0);   // out of type
      EXPECT_EQ(r.GetParameter<int>(6), 0);   // absent argument
      EXPECT_EQ(r.GetParameter<int>(7), 0);   // past the end
      EXPECT_EQ(r.GetParameter<int>(-1), 0);  // before the start
      int v = 99;
      EXPECT_TRUE(r.GetParameter<int>(1, v));
      EXPECT_EQ(v, 5);
      EXPECT_FALSE(r.GetParameter<int>(4, v));
      EXPECT_EQ(v, 0);
    }
  };
  testing_support::LogCapture capture;
  engine::Engine engine;
  bool checked = false;
  ClientEventManager::instance()->RegisterEvent(1, EventDelegate::FromCallable(
                                                       nullptr, &checked,
                                                       [&](ClientEvent& r) {
                                                         Probe::Check(r, msg);
                                                         checked = true;
                                                       },
                                                       "", "probe"));
  ClientEventManager::instance()->PushImmediateEvent(1, std::move(args));
  EXPECT_TRUE(checked);
  EXPECT_EQ(e.eventId(), -1);
  EXPECT_EQ(e.GetLength(), 0);
  EXPECT_EQ(e.GetParameter<int>(5), 0);  // no arguments at all
  EXPECT_EQ(e.timeLock(), 0.0f);
}

TEST(GameEventIdTest, CatalogueHoldsEveryIdOnceInOrder) {
  const auto ids = GameEventIDNames();
  ASSERT_EQ(ids.size(), 79u);
  EXPECT_EQ(ids.front().name, "InitEvent");
  EXPECT_EQ(ids.front().value, 100000);
  EXPECT_EQ(ids[6].name, "E_Editor_LoadEnd");
  EXPECT_EQ(ids[6].value, 1000);
  EXPECT_EQ(ids[33].name, "E_Editor_LevelDataChange");
  EXPECT_EQ(ids[33].value, 1027);
  EXPECT_EQ(ids.back().name, "E_Purchase_End");
  EXPECT_EQ(ids.back().value, 100022);
  EXPECT_EQ(E_Game_ShowProcess, 3015);
  EXPECT_EQ(E_Game_UIShowClose, 3017);
  EXPECT_EQ(E_Game_LuaShowPanelChange, 3021);
  EXPECT_EQ(Event_SetUICamera, 6012);
  EXPECT_EQ(E_Enable_Permissons, 100021);
  for (std::size_t i = 0; i < ids.size(); ++i)
    for (std::size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i].value, ids[j].value);
}

}  // namespace
}  // namespace app
