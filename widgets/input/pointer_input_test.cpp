// The pointer-event listener, the drag forwarders and the animation-event bridges, driven by
// injected pointer events and animation events.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/app_const.h"
#include "app/cs_to_lua_helper.h"
#include "app/lua_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "widgets/input/ani_finish_call_back.h"
#include "widgets/input/event_trigger_listener.h"
#include "widgets/input/press_and_drag.h"
#include "widgets/input/ui_anim_event.h"
#include "widgets/input/ui_drag.h"

namespace widgets {
namespace {

using engine::PointerEvent;
using engine::PointerEventData;

class PointerInputTest : public testing_support::EngineTest {};

TEST_F(PointerInputTest, ListenerCallsTheFieldOfEachEventWithItsObjectAndNothingElse) {
  engine::GameObject* go = engine::GameObject::Create("btn");
  EventTriggerListener* listener = EventTriggerListener::Get(go);
  ASSERT_NE(listener, nullptr);
  EXPECT_EQ(EventTriggerListener::Get(go), listener);
  EXPECT_EQ(EventTriggerListener::Get(go->transform()), listener);
  EXPECT_EQ(go->GetComponents<EventTriggerListener>().size(), 1u);
  EXPECT_EQ(EventTriggerListener::Get(static_cast<engine::GameObject*>(nullptr)), nullptr);

  // An entry authored on the event trigger itself is not run by the listener.
  int authored = 0;
  listener->On(PointerEvent::Click).AddListener([&](const PointerEventData&) { ++authored; });

  const std::vector<std::pair<PointerEvent, EventTriggerListener::VoidDelegate*>> fields = {
      {PointerEvent::Click, &listener->onClick},
      {PointerEvent::Down, &listener->onDown},
      {PointerEvent::Enter, &listener->onEnter},
      {PointerEvent::Exit, &listener->onExit},
      {PointerEvent::Up, &listener->onUp},
      {PointerEvent::Select, &listener->onSelect},
      {PointerEvent::UpdateSelected, &listener->onUpdateSelect},
      {PointerEvent::BeginDrag, &listener->onBeginDrag},
      {PointerEvent::Drag, &listener->onDrag},
      {PointerEvent::EndDrag, &listener->onEndDrag},
  };
  std::vector<std::string> heard;
  for (size_t i = 0; i < fields.size(); ++i)
    fields[i].second->AddListener([&heard, i](engine::GameObject* g) {
      heard.push_back(std::to_string(i) + ":" + g->name());
    });
  for (size_t i = 0; i < fields.size(); ++i) {
    heard.clear();
    engine::UIInput::Pointer(go, fields[i].first);
    EXPECT_EQ(heard, std::vector<std::string>{std::to_string(i) + ":btn"}) << i;
  }
  EXPECT_EQ(authored, 0);

  // A cleared field stops its event; a disabled listener hears nothing.
  listener->onDown.RemoveAllListeners();
  heard.clear();
  engine::UIInput::Pointer(go, PointerEvent::Down);
  EXPECT_TRUE(heard.empty());
  listener->set_enabled(false);
  engine::UIInput::Pointer(go, PointerEvent::Click);
  EXPECT_TRUE(heard.empty());
}

TEST_F(PointerInputTest, DragForwarderHandsTheScreenPositionOfEachDragPhase) {
  auto* drag = engine::GameObject::Create("strip")->AddComponent<UIDrag>();
  std::vector<std::string> heard;
  auto note = [&](const char* what) {
    return [&heard, what](float x, float y) {
      heard.push_back(std::string(what) + " " + std::to_string(int(x)) + "," +
                      std::to_string(int(y)));
    };
  };
  drag->SetBeginDragEvent(note("begin"));
  drag->SetDragEvent(note("old"));
  drag->SetDragEvent(note("drag"));  // replaces
  drag->SetEndDragEvent(note("end"));
  struct Case {
    PointerEvent kind;
    engine::Vector2 at;
  };
  for (const Case& c : {Case{PointerEvent::BeginDrag, {10, 20}}, Case{PointerEvent::Drag, {15, 22}},
                        Case{PointerEvent::Down, {1, 1}}, Case{PointerEvent::EndDrag, {30, 40}}})
    engine::UIInput::Pointer(drag->gameObject(), c.kind, {nullptr, c.at, {}});
  EXPECT_EQ(heard, (std::vector<std::string>{"begin 10,20", "drag 15,22", "end 30,40"}));
  drag->SetDragEvent(nullptr);
  engine::UIInput::Pointer(drag->gameObject(), PointerEvent::Drag, {nullptr, {1, 1}, {}});
  EXPECT_EQ(heard.size(), 3u);
}

// A slider 200 wide centred at x 100 on an overlay canvas: a press at x maps to (x - 0) / 200.
TEST_F(PointerInputTest, PressAnywhereMovesTheSliderThenReportsTheRawEvent) {
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* sliderGo = engine::GameObject::Create("slider");
  sliderGo->transform()->SetParent(canvas->transform(), false);
  auto* rect = sliderGo->AddComponent<engine::RectTransform>();
  rect->sizeDelta = {200, 20};
  rect->set_position({100, 50, 0});
  auto* slider = sliderGo->AddComponent<engine::Slider>();
  slider->minValue = 10;
  slider->maxValue = 20;
  auto* press = engine::GameObject::Create("pad")->AddComponent<PressAndDrag>();
  press->slider = slider;
  std::vector<std::string> heard;
  press->mOnBeginDragHandler = [&](const PointerEventData& d) {
    heard.push_back("begin " + std::to_string(int(d.position.x)) + " " +
                    std::to_string(slider->value()));
  };
  press->mOnEndDragHandler = [&](const PointerEventData& d) {
    heard.push_back("end " + std::to_string(int(d.position.x)) + " " +
                    std::to_string(slider->value()));
  };
  struct Case {
    PointerEvent kind;
    float x;
    float value;  // the slider's value afterwards
  };
  const Case cases[] = {
      {PointerEvent::Down, 150, 17.5f},  // three quarters along
      {PointerEvent::Drag, 50, 12.5f},   // no drag handler: skipped, the slider still moves
      {PointerEvent::Drag, -80, 10},     // clamped at the left end
      {PointerEvent::Drag, 260, 20},     // and at the right end
      {PointerEvent::Up, 100, 20},       // a release does not move it
  };
  for (const Case& c : cases) {
    engine::UIInput::Pointer(press->gameObject(), c.kind, {nullptr, {c.x, 50}, {}});
    EXPECT_FLOAT_EQ(slider->value(), c.value) << c.x;
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"begin 150 17.500000", "end 100 20.000000"}));

  // Without a slider the handlers still hear the events.
  press->slider = nullptr;
  engine::UIInput::Pointer(press->gameObject(), PointerEvent::Down, {nullptr, {5, 5}, {}});
  EXPECT_EQ(heard.back(), "begin 5 20.000000");
}

TEST_F(PointerInputTest, FinishRaisesEverySubscriptionAndStopsWhenAHandlerDestroysTheObject) {
  auto* finish = engine::GameObject::Create("clip")->AddComponent<AniFinishCallBack>();
  finish->AniFinish();  // no handler: nothing
  int calls = 0;
  auto handler = [&] { ++calls; };
  finish->SetOnFinishCallback(handler);
  finish->SetOnFinishCallback(handler);
  finish->SetOnFinishCallback(nullptr);
  finish->AniFinish();
  EXPECT_EQ(calls, 2);

  // The first handler destroys the clip's object: the second belongs to a dead object.
  calls = 0;
  finish->OnFinish.insert(finish->OnFinish.begin(),
                          [finish] { engine::Object::DestroyImmediate(finish->gameObject()); });
  finish->AniFinish();
  EXPECT_EQ(calls, 0);
}

TEST_F(PointerInputTest, AnimationEventCallsTheNamedLuaFunctionWhenThereIsOne) {
  engine::ApplicationFacts facts;
  facts.settings = {{"AppConst", {{"LuaBundleMode", false}}}};
  engine::Application::Configure(facts);
  app::AppConst::ApplyProfile();
  app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
  app::ResourcesPath::Reset();
  auto* event = engine::GameObject::Create("anim")->AddComponent<UIAnimEvent>();
  event->CallAnimEvent("Nothing.Here");  // no Lua manager: nothing

  app::LuaManager* lua = engine::GameObject::Create("GameManager")->AddComponent<app::LuaManager>();
  RunRoutine(lua->InitStart(true));
  lua->lua()->DoString(
      "calls = '' Fx = {} function Fx.Boom(...) calls = calls .. 'boom' .. "
      "select('#', ...) end function Shake() calls = calls .. ',shake' end");
  app::CsToLuaHelper::host.Fill({[lua] { return lua; }, [] { return true; }, nullptr});
  for (const char* name : {"Fx.Boom", "Shake", "Fx.Missing", "Missing"}) event->CallAnimEvent(name);
  EXPECT_EQ(testing_support::LuaEval(lua->lua()->L(), "calls"), "boom0,shake");
}

}  // namespace
}  // namespace widgets
