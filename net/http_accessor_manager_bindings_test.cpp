#include "net/http_accessor_manager_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "net/http_accessor_manager.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/lua_fixture.h"

namespace net {
namespace {

// Scripts reach the accessor manager through its singleton and hand it plain functions or
// ResponseDelegate values; the answers come back to them on a later frame.
class HttpAccessorManagerBindingsTest : public testing_support::EngineTest {
 protected:
  HttpAccessorManagerBindingsTest() {
    m_server.routes().Get("/v", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("get:" + req.get_param_value("k"), "text/plain");
    });
    m_server.routes().Post("/v", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Content-Type") + ":" + req.body, "text/plain");
    });
    m_server.Start();
    {
      bridge::Binder b(m_state);
      app::RegisterEngineObject(b);
      app::RegisterEngineComponent(b);
      app::RegisterEngineBehaviour(b);
      app::RegisterEngineMonoBehaviour(b);
      app::RegisterEngineWWWForm(b);
      RegisterHttpAccessorManager(b);
      RegisterResponseDelegate(b);
    }
    m_state.Start();
  }
  void Run(const std::string& chunk) { ASSERT_TRUE(testing_support::LuaRun(m_state.L(), chunk)); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }

  testing_support::LoopbackServer m_server;
  bridge::LuaState m_state;
};

TEST_F(HttpAccessorManagerBindingsTest, ScriptsSendRequestsAndGetTheAnswers) {
  const std::string base = m_server.BaseUrl();
  Run("answers = {}\n"
      "local m = HttpAccessorManager.instance\n"
      "started = {\n"
      "  m:StartRequestGet('" +
      base +
      "/v?k=1', function(t) answers.get = t end, 3000, false),\n"
      "  m:StartRequestJson('" +
      base +
      "/v', ResponseDelegate(function(t) answers.json = t end),"
      "    3000, true, '{\"a\":2}'),\n"
      "}\n"
      "local form = WWWForm.New(); form:AddField('x', 'y z')\n"
      "started[3] = m:StartRequestGet('" +
      base +
      "/v?form', function(t) answers.form = t end,"
      "    3000, false, form)\n"
      // Refused while the first is in flight.
      "started[4] = m:StartRequestGet('" +
      base +
      "/v?k=2', function(t) answers.again = t end,"
      "    3000, false)\n");
  EXPECT_EQ(Eval("started[1]"), "true");
  EXPECT_EQ(Eval("started[2]"), "false");  // the same path as the first
  EXPECT_EQ(Eval("started[3]"), "false");
  EXPECT_EQ(Eval("started[4]"), "false");
  ASSERT_TRUE(StepUntil([&] { return Eval("answers.get") != "nil"; }));
  EXPECT_EQ(Eval("answers.get"), "get:1");
  StepFrames(3);
  Run("local m = HttpAccessorManager.instance\n"
      "m:StartRequestJson('" +
      base +
      "/v', ResponseDelegate(function(t) answers.json = t end),"
      "    3000, true, '{\"a\":2}')\n");
  ASSERT_TRUE(StepUntil([&] { return Eval("answers.json") != "nil"; }));
  EXPECT_EQ(Eval("answers.json"), "application/json:{\"a\":2}");
  StepFrames(3);
  Run("local form = WWWForm.New(); form:AddField('x', 'y z')\n"
      "HttpAccessorManager.instance:StartRequestGet('" +
      base +
      "/v', function(t) answers.form = t"
      " end, 3000, false, form)\n");
  ASSERT_TRUE(StepUntil([&] { return Eval("answers.form") != "nil"; }));
  EXPECT_EQ(Eval("answers.form"), "application/x-www-form-urlencoded:x=y+z");
  EXPECT_EQ(Eval("answers.again"), "nil");
}

}  // namespace
}  // namespace net
