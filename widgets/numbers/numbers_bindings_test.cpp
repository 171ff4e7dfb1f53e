// The number texts from Lua: the overload choice of the converter with its error texts, the
// units variable, and rolls and counts driven by scripts with their callbacks.
#include "widgets/numbers/numbers_bindings.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <string>

#include "app/engine_bindings.h"
#include "app/engine_component_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "widgets/numbers/chip_converter.h"
#include "widgets/numbers/number_scroll_tx.h"
#include "widgets/numbers/text_sp.h"

namespace widgets {
namespace {

class NumbersBindingsTest : public testing_support::EngineTest {
 protected:
  NumbersBindingsTest() {
    bridge::Binder b(m_state);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    b.BeginModule("UI");
    app::RegisterEngineUIGraphic(b);
    app::RegisterEngineUIText(b);
    b.EndModule();
    RegisterChipConverter(b);
    RegisterNumberScrollTx(b);
    RegisterTextSP(b);
    b.EndModule();
    m_state.Start();
  }
  ~NumbersBindingsTest() override { ChipConverter::ResetUnits(); }

  template <class T>
  void Global(const char* name, T* object) {
    bridge::Push(m_state.L(), object);
    lua_setglobal(m_state.L(), name);
  }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  std::string Error(const std::string& code) { return testing_support::LuaError(m_state, code); }
  bool Run(const std::string& code) { return testing_support::LuaRun(m_state.L(), code); }

  bridge::LuaState m_state;
};

TEST_F(NumbersBindingsTest, ConverterOverloadsAndTheirErrors) {
  struct Case {
    const char* expr;
    const char* result;
  };
  const Case cases[] = {
      {"ChipConverter.ConvertTo(1234567)", "1.23M"},
      {"ChipConverter.ConvertTo(12345, 6)", "12,345"},
      {"ChipConverter.ConvertTo(12345, 6.9)", "12,345"},
      {"ChipConverter.ConvertTo(12345, 0/0)", "12.34K"},
      {"ChipConverter.ConvertTo(12345, 1e300)", "12.34K"},
      {"ChipConverter.ConvertTo(999, false)", "0.99K"},
      {"ChipConverter.ConvertTo(999998, true)", "999,998"},
      {"ChipConverter.ConvertTo('1000')", "1K"},
      {"ChipConverter.ConvertToWithComma(-12345)", "-12,345"},
      {"ChipConverter.ConvertToWithComma('1234567')", "1,234,567"},
      {"ChipConverter.ConvertToWithFirstTwo(98765)", "98K"},
      {"ChipConverter.ConvertFrom('1.5T')", "1500000000000"},
      {"ChipConverter.ConvertFrom('12X')", "-1"},
      {"ChipConverter.units[2]", "M"},
      {"#ChipConverter.units", "5"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.expr), c.result) << c.expr;
  EXPECT_NE(Eval("ChipConverter.New()").find("ChipConverter"), std::string::npos);

  for (const char* bad : {"ChipConverter.ConvertTo()", "ChipConverter.ConvertTo(1, 2, 3)",
                          "ChipConverter.ConvertTo('x')", "ChipConverter.ConvertTo(5, 'x')",
                          "ChipConverter.ConvertTo(-5, true)"})
    EXPECT_EQ(Error(bad), "invalid arguments to method: ChipConverter.ConvertTo") << bad;
  for (const char* bad :
       {"ChipConverter.ConvertToWithComma()", "ChipConverter.ConvertToWithComma({})",
        "ChipConverter.ConvertToWithComma(1, 2)"})
    EXPECT_EQ(Error(bad), "invalid arguments to method: ChipConverter.ConvertToWithComma") << bad;
  EXPECT_NE(Error("ChipConverter.ConvertFrom('K')").find("not in a correct format"),
            std::string::npos);
  EXPECT_NE(Error("ChipConverter.ConvertFrom('10000Q')").find("too large"), std::string::npos);
  EXPECT_NE(Error("ChipConverter.ConvertToWithFirstTwo({})").find("ConvertToWithFirstTwo"),
            std::string::npos);

  ASSERT_TRUE(Run("ChipConverter.units = {'k', 'm'}"));
  EXPECT_EQ(Eval("ChipConverter.ConvertTo(1234567890)"), "1234.56m");
  EXPECT_NE(Error("ChipConverter.units = {}").find("at least one letter"), std::string::npos);
  EXPECT_EQ(Eval("ChipConverter.ConvertTo(1500)"), "1.50k");
}

TEST_F(NumbersBindingsTest, ScriptsRollTextsAndCountToGoals) {
  auto* host = engine::GameObject::Create("numbers")->AddComponent<NumberScrollTx>();
  auto* text = engine::GameObject::Create("chips")->AddComponent<engine::Text>();
  auto* sp = engine::GameObject::Create("count")->AddComponent<TextSP>();
  Global("host", host);
  Global("text", text);
  Global("sp", sp);
  text->text = "$1,000";
  ASSERT_TRUE(Run(R"(
    steps, done = {}, 0
    host:NumberScrollChange(text, 1500, true, "$", function() done = done + 1 end, 5,
                            function(s) steps[#steps + 1] = s end)
  )"));
  StepFrames(30, 0.02);
  EXPECT_EQ(text->text, "$1,500");
  EXPECT_EQ(Eval("done"), "1");
  EXPECT_EQ(Eval("table.concat(steps, ' ')"), "$1,100 $1,200 $1,300 $1,400 $1,500 $1,500");

  // Defaults past the amount; nil in the middle of the optional list.
  ASSERT_TRUE(Run("host:NumberScrollChange2(text, 0, 7, nil, nil, nil, 50)"));
  StepFrames(30, 0.02);
  EXPECT_EQ(text->text, "7");
  ASSERT_TRUE(
      Run("host:NumberScrollChange2(text, 0, 70000); host:StopTargetTextScroll(text, 5, "
          "function(s) stopped = s end)"));
  EXPECT_EQ(Eval("stopped"), "5");
  ASSERT_TRUE(
      Run("host:NumberScrollChange2(text, 0, 70000); host:ClearScrollMap(text); "
          "host:ClearScrollMap()"));
  EXPECT_FALSE(host->IsRolling(text));

  text->text = "K";
  EXPECT_NE(Error("host:NumberScrollChange(text, 10)").find("not in a correct format"),
            std::string::npos);
  EXPECT_NE(Error("host:NumberScrollChange2(text, 0, 10, false, '', nil, 0)").find("deltaCount"),
            std::string::npos);

  ASSERT_TRUE(
      Run("t = {9}; NumberScrollTx.SpliteNumber(1020, t); "
          "NumberScrollTx.SpliteNumber(int64.new('1200'), t)"));
  EXPECT_EQ(Eval("table.concat(t, ',')"), "9,1,0,2,1,2,0,0");
  EXPECT_EQ(Eval("NumberScrollTx.GetFigure(10)"), "2");
  EXPECT_EQ(Eval("NumberScrollTx.HelpGetMilliseconds('621355968000000000')"), "0");

  sp->text = "x1,234";
  ASSERT_TRUE(Run("sp:ToGoalValue(2234, 0.5)"));
  EXPECT_EQ(Eval("sp.isRunning"), "true");
  StepFrames(40, 0.02);
  EXPECT_EQ(sp->text, "<color=#ffffffff>2,234</color>");
  EXPECT_EQ(Eval("sp.isRunning"), "false");
  sp->text = "xabc";
  EXPECT_NE(Error("sp:ToGoalValue(10)").find("not in a correct format"), std::string::npos);
}

}  // namespace
}  // namespace widgets
