#include "widgets/lists/warp_list_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/engine_bindings.h"
#include "bridge/delegate.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/game_object.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace widgets {
namespace {

using ItemDelegate = bridge::Delegate<void(engine::GameObject*, int, int)>;

// The three delegate types under their modules, and "Take" that stores what a script hands over.
class WarpListBindingsTest : public testing_support::EngineTest {
 protected:
  WarpListBindingsTest() {
    bridge::Binder b(m_state);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    b.Function("Take", [this](ItemDelegate d) { m_taken = std::move(d); });
    b.BeginModule("UIWarpLoopContent");
    RegisterUIWarpLoopContentOnInitializeItem(b);
    RegisterUIWarpLoopContentOnSelectIndex(b);
    b.EndModule();
    b.BeginModule("UIWarpMultiContent");
    RegisterUIWarpMultiContentOnInitializeItem(b);
    b.EndModule();
    b.EndModule();
  }
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
  ItemDelegate m_taken;
};

TEST_F(WarpListBindingsTest, ScriptsMakeItemCallbacksThatTheListsCallWithObjectAndIndices) {
  engine::GameObject* item = engine::GameObject::Create("07");
  for (const char* type : {"UIWarpLoopContent.OnInitializeItem", "UIWarpLoopContent.OnSelectIndex",
                           "UIWarpMultiContent.OnInitializeItem"}) {
    SCOPED_TRACE(type);
    ASSERT_TRUE(testing_support::LuaRun(
        m_state.L(), std::string("got = nil; owner = {tag = 'o'}\n"
                                 "Take(") +
                         type +
                         "(function(self, go, a, b) got = self.tag .. ':' .. go.name .. ':' .. a "
                         ".. ':' .. b end, owner))"));
    ASSERT_TRUE(m_taken);
    m_taken(item, -1, 4);
    EXPECT_EQ(testing_support::LuaEval(m_state.L(), "got"), "o:07:-1:4");
  }
  EXPECT_NE(testing_support::LuaError(m_state, "UIWarpLoopContent.OnSelectIndex(5)"), "<no error>");
}

}  // namespace
}  // namespace widgets
