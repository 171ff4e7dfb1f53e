#include "platform/iap_manager_bindings.h"

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "app/client_event_manager.h"
#include "app/lua_binder.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/player_prefs.h"
#include "net/net_manager.h"
#include "phone/order_store.h"
#include "platform/iap_manager.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

// The scripts' side of the purchase service, over the store stand-in (no game server: the
// reports go nowhere).
class IapBindingsTest : public testing_support::EngineTest {
 protected:
  IapBindingsTest() {
    engine::PlayerPrefs::Open(m_dir.str());
    phone::OrderStore::Reset();
    net::NetManager::ResetForTesting();
    app::ClientEventManager::ResetForTesting();
    IAPManager::ResetForTesting();
    Configure(engine::RuntimePlatform::Android);
    ProvideIapLuaBindings();
    app::LuaBinder::Bind(m_state);
  }
  ~IapBindingsTest() override {
    ProvideIapLuaBindings(false);
    if (IAPManager::HasInstance()) IAPManager::ReleaseSingle();
    engine::PlayerPrefs::Close();
  }
  static void Configure(engine::RuntimePlatform platform) {
    engine::ApplicationFacts facts;
    facts.platform = platform;
    facts.settings = nlohmann::json::parse(R"({"Store": {"Products": [
        {"id": "gems", "price": "$0.99", "currency": "USD", "priceValue": 0.99},
        {"id": "coins", "price": "$4.99", "currency": "USD", "priceValue": 4.99}]}})");
    engine::Application::Configure(facts);
  }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state.L(), expr); }
  bool Run(const std::string& code) { return testing_support::LuaRun(m_state.L(), code); }
  void Settle() { StepFrames(30); }

  testing_support::TempDir m_dir;
  bridge::ScriptLoader m_loader{false};
  bridge::LuaState m_state{&m_loader};
};

TEST_F(IapBindingsTest, ScriptsFetchBuyAndReadProductsAsCustomProducts) {
  ASSERT_TRUE(Run(R"(
    iap = Velotra.Engine.Utility.ComponentSingleton_IAPManager.Instance()
    got = {}
    iap:AddProduct({'gems', 'coins'}, function(list)
      for i = 1, #list do got[#got + 1] = list[i].ProductId .. '=' .. list[i].Price .. ' ' .. list[i].Currency end
    end)
  )"));
  EXPECT_EQ(Eval("tostring(iap:IsInitialized())"), "true");
  Settle();
  EXPECT_EQ(Eval("table.concat(got, ',')"), "gems=$0.99 USD,coins=$4.99 USD");
  EXPECT_EQ(Eval("#iap.Products .. ' ' .. iap.Products[2].ProductId"), "2 coins");

  ASSERT_TRUE(Run(R"(
    bought = {}
    iap:BuyProductByID('coins', 'order-1', function(p) bought[#bought + 1] = p and p.ProductId or 'none' end)
    iap:BuyProductByID('missing', 'order-2', function(p) bought[#bought + 1] = 'called' end)
  )"));
  Settle();
  EXPECT_EQ(Eval("table.concat(bought, ',')"), "coins");
  ASSERT_TRUE(Run("iap:AddProduct({'gems'})"));  // no callback: the fetch is still made
  Settle();
  EXPECT_EQ(Eval("#iap.Products"), "3");

  // The record the scripts make themselves.
  EXPECT_EQ(Eval("(function() local c = CustomProduct.New(); c.ProductId = 'x'; c.Price = '1'; "
                 "return c.ProductId .. c.Price .. '[' .. c.Currency .. ']' end)()"),
            "x1[]");
  ASSERT_TRUE(Run("iap:DoConfirmPendingPurchaseByID('')"));
  EXPECT_EQ(log().Count("IAPManager productId is null."), 1);
}

TEST_F(IapBindingsTest, WithoutAStoreTheBuyCallbackGetsNoProduct) {
  phone::OrderStore::FailConnectStart("no billing");
  ASSERT_TRUE(Run(R"(
    iap = Velotra.Engine.Utility.ComponentSingleton_IAPManager.Instance()
    bought = {}
    iap:BuyProductByID('gems', 'p', function(...) bought[#bought + 1] = select('#', ...) end)
    iap:BuyProductByID('gems', 'p')
  )"));
  EXPECT_EQ(Eval("tostring(iap:IsInitialized()) .. ' ' .. table.concat(bought, ',')"), "false 0");
}

TEST_F(IapBindingsTest, RestoringIsOnlyOfferedOnTheApplePlatforms) {
  struct Case {
    engine::RuntimePlatform platform;
    const char* line;
  };
  const Case cases[] = {
      {engine::RuntimePlatform::Android,
       "IAPManager RestorePurchases FAIL. Not supported on this platform. Current = Android"},
      {engine::RuntimePlatform::IPhonePlayer, "IAPManager Transactions restored: True. Error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Configure(c.platform);
    log().Clear();
    ASSERT_TRUE(
        Run("Velotra.Engine.Utility.ComponentSingleton_IAPManager.Instance():RestorePurchases()"));
    Settle();
    EXPECT_EQ(log().Count(c.line), 1);
  }
  EXPECT_EQ(log().Count("IAPManager RestorePurchases started ..."), 1);
}

}  // namespace
}  // namespace platform
