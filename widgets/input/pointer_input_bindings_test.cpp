// The drag forwarders and animation-event bridges from Lua: setting their actions and handlers,
// and the delegate types scripts make them with.
#include "widgets/input/pointer_input_bindings.h"

#include <gtest/gtest.h>

#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "widgets/input/ani_finish_call_back.h"
#include "widgets/input/input_lua_fixture_test.h"
#include "widgets/input/press_and_drag.h"
#include "widgets/input/ui_drag.h"

namespace widgets {
namespace {

using testing_input::InputLuaTest;

TEST_F(InputLuaTest, ScriptsSetDragActionsAndPressHandlersAndHearThem) {
  auto* drag = engine::GameObject::Create("strip")->AddComponent<UIDrag>();
  auto* press = engine::GameObject::Create("pad")->AddComponent<PressAndDrag>();
  auto* slider = engine::GameObject::Create("slider")->AddComponent<engine::Slider>();
  Global("drag", drag);
  Global("press", press);
  Global("slider", slider);
  Run(R"(
    seen = ''
    drag:SetBeginDragEvent(function(x, y) seen = seen .. 'b' .. x .. ',' .. y .. ';' end)
    drag:SetEndDragEvent(function(x, y) seen = seen .. 'e' .. x .. ';' end)
    press.mOnBeginDragHandler = PressAndDrag.OnDragEventHandler(function(d)
      seen = seen .. 'down' .. d.position.x .. ';'
    end)
    press.mOnEndDragHandler = function(d) seen = seen .. 'up;' end
    press.slider = slider
    hadDrag = press.mOnDragHandler ~= nil
  )");
  EXPECT_EQ(Eval("hadDrag"), "false");
  EXPECT_EQ(press->slider.get(), slider);
  engine::UIInput::Pointer(drag->gameObject(), engine::PointerEvent::BeginDrag,
                           {nullptr, {3, 4}, {}});
  engine::UIInput::Pointer(drag->gameObject(), engine::PointerEvent::EndDrag,
                           {nullptr, {5, 6}, {}});
  engine::UIInput::Pointer(press->gameObject(), engine::PointerEvent::Down, {nullptr, {7, 8}, {}});
  engine::UIInput::Pointer(press->gameObject(), engine::PointerEvent::Up, {nullptr, {7, 8}, {}});
  EXPECT_EQ(Eval("seen"), "b3,4;e5;down7;up;");
  Run("press.mOnBeginDragHandler = nil; press.mOnEndDragHandler = nil");
  EXPECT_FALSE(press->mOnBeginDragHandler);
  EXPECT_FALSE(press->mOnEndDragHandler);
}

TEST_F(InputLuaTest, ScriptsSubscribeToAnAnimationsFinishAndRaiseIt) {
  auto* finish = engine::GameObject::Create("clip")->AddComponent<AniFinishCallBack>();
  Global("finish", finish);
  Run(R"(
    n = 0
    local h = AniFinishCallBack.OnFinishCallback(function() n = n + 1 end)
    finish:SetOnFinishCallback(h)
    finish:SetOnFinishCallback(h)
    finish:AniFinish()
  )");
  EXPECT_EQ(Eval("n"), "2");
  EXPECT_EQ(finish->OnFinish.size(), 2u);
}

}  // namespace
}  // namespace widgets
