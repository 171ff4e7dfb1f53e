#include "phone/order_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "testing/engine_fixture.h"

namespace phone {
namespace {

// A store with two products in the device profile and a recorder of every callback.
class OrderStoreTest : public testing_support::EngineTest {
 protected:
  OrderStoreTest() {
    OrderStore::Reset();
    engine::ApplicationFacts facts;
    facts.settings = nlohmann::json::parse(R"({"Store": {"Products": [
        {"id": "gems", "title": "Gems", "description": "A bag", "price": "$0.99",
         "currency": "USD", "priceValue": 0.99},
        {"id": "old", "title": "Old", "price": "$1.99", "currency": "USD", "available": false},
        {"title": "no id"}]}})");
    engine::Application::Configure(facts);
    m_store = StoreController::Create();
    PurchaseService& p = m_store->Purchasing();
    p.onPurchasePending = [this](const Order& o) { Record("pending", o); };
    p.onPurchaseConfirmed = [this](const Order& o) { Record("confirmed", o); };
    p.onPurchaseFailed = [this](const Order& o) { Record("failed", o); };
    m_store->Store().onStoreDisconnected = [this](const std::string& m) {
      m_seen.push_back("disconnected " + m);
    };
    m_store->Products().onProductsFetched = [this](const ProductList& list) {
      std::string line = "fetched";
      for (const auto& item : list) line += " " + item->definition.id;
      m_seen.push_back(line);
    };
    m_store->Products().onProductsFetchFailed = [this](const ProductFetchFailure& f) {
      m_seen.push_back("fetch failed " + f.reason + " " + std::to_string(f.failedProducts.size()));
    };
  }
  void Record(const char* what, const Order& o) {
    std::string id;
    if (o.cartOrdered && !o.cartOrdered->items.empty())
      id = o.cartOrdered->items.front().product->definition.id;
    std::string line = std::string(what) + " " + std::to_string(o.id) + " " + id;
    if (o.kind == OrderKind::Failed)
      line += std::string(" ") + PurchaseFailureReasonName(o.failureReason) + " " + o.details;
    m_seen.push_back(line);
    m_last = o;
  }
  // Connects and waits for the answer.
  void Connect() {
    ASSERT_TRUE(m_store->Store().Connect([this](const engine::Status& s) {
      m_seen.push_back(s ? "connected" : "connect failed " + s.message());
    }));
    ASSERT_TRUE(StepFramesUntil([&] { return !m_seen.empty(); }, 60));
  }
  std::string Seen() {
    std::string out;
    for (const std::string& s : m_seen) out += (out.empty() ? "" : "|") + s;
    m_seen.clear();
    return out;
  }
  void Settle() { StepFrames(30); }

  std::shared_ptr<StoreController> m_store;
  std::vector<std::string> m_seen;
  Order m_last;
};

TEST_F(OrderStoreTest, APurchaseIsPendingUntilConfirmedAndCarriesItsReceipt) {
  Connect();
  EXPECT_EQ(Seen(), "connected");
  m_store->Products().FetchProducts({{"gems"}, {"unknown"}});
  EXPECT_EQ(Seen(), "");  // answers come later
  Settle();
  EXPECT_EQ(Seen(), "fetched gems");
  ASSERT_EQ(m_store->Products().GetProducts().size(), 1u);
  EXPECT_EQ(m_store->Products().GetProducts()[0]->metadata.localizedPrice, 0.99);

  m_store->Purchasing().PurchaseProduct("gems");
  Settle();
  EXPECT_EQ(Seen(), "pending 1 gems");
  EXPECT_EQ(m_last.transactionID, "T1");
  EXPECT_NE(m_last.receipt.find("\"T1\""), std::string::npos);
  // The product now carries its last receipt too.
  EXPECT_EQ(m_store->Products().GetProducts()[0]->receipt, m_last.receipt);
  ASSERT_EQ(m_store->Purchasing().GetPendingOrders().size(), 1u);

  m_store->Purchasing().ConfirmPurchase(m_last);
  Settle();
  EXPECT_EQ(Seen(), "confirmed 1 gems");
  EXPECT_TRUE(m_store->Purchasing().GetPendingOrders().empty());
  // Confirming it again: it is no longer pending.
  m_store->Purchasing().ConfirmPurchase(m_last);
  Settle();
  EXPECT_EQ(Seen(), "confirmed 1 gems Unknown order not pending");
  EXPECT_EQ(OrderStore::Calls(),
            (std::vector<std::string>{
                "Connect", "FetchProducts gems,unknown", "PurchaseProduct gems", "GetPendingOrders",
                "ConfirmPurchase 1", "GetPendingOrders", "ConfirmPurchase 1"}));
}

TEST_F(OrderStoreTest, FailuresAnswerAsTheStoreWould) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::function<void(StoreController&)> act;
    const char* seen;
  };
  const std::vector<Case> cases = {
      {"a purchase the store refuses",
       [] { OrderStore::FailPurchase(PurchaseFailureReason::UserCancelled, "closed"); },
       [](StoreController& c) { c.Purchasing().PurchaseProduct("gems"); },
       "failed 1 gems UserCancelled closed"},
      {"a product not for sale", [] {},
       [](StoreController& c) { c.Purchasing().PurchaseProduct("old"); },
       "failed 1 old ProductUnavailable ProductUnavailable"},
      {"a product never fetched", [] {},
       [](StoreController& c) { c.Purchasing().PurchaseProduct("nothing"); },
       "failed 1  ProductUnavailable ProductUnavailable"},
      {"a fetch error", [] { OrderStore::FailFetch("NoNetwork"); },
       [](StoreController& c) { c.Products().FetchProducts({{"gems"}}); },
       "fetch failed NoNetwork 1"},
      {"a fetch of unknown ids only", [] {},
       [](StoreController& c) {
         c.Products().FetchProducts({{"x"}, {""}});
       },
       "fetch failed ProductsUnavailable 2"},
      {"a refused confirmation", [] { OrderStore::FailConfirm(PurchaseFailureReason::Unknown); },
       [this](StoreController& c) {
         c.Purchasing().PurchaseProduct("gems");
         Settle();
         c.Purchasing().ConfirmPurchase(m_last);
       },
       "pending 1 gems|confirmed 1 gems Unknown Unknown"},
      {"a disconnect", [] {}, [](StoreController&) { OrderStore::Disconnect("gone"); },
       "disconnected gone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderStore::Reset();
    m_seen.clear();
    Connect();
    Seen();
    m_store->Products().FetchProducts({{"gems"}, {"old"}});
    Settle();
    Seen();
    c.arrange();
    c.act(*m_store);
    Settle();
    EXPECT_EQ(Seen(), c.seen);
  }
  // Without a connection purchases cannot be made.
  EXPECT_FALSE(m_store->Store().IsConnected());
  m_store->Purchasing().PurchaseProduct("gems");
  Settle();
  EXPECT_EQ(Seen(), "failed 1 gems PurchasingUnavailable PurchasingUnavailable");
}

TEST_F(OrderStoreTest, ConnectionFailuresAndAGoneControllerGetNoSuccess) {
  OrderStore::FailConnectStart("no billing");
  engine::Status started =
      m_store->Store().Connect([this](const engine::Status&) { m_seen.push_back("answered"); });
  EXPECT_EQ(engine::CodeOf<StoreCode>(started), StoreCode::kUnavailable);
  EXPECT_EQ(started.message(), "no billing");
  OrderStore::FailConnectStart(std::nullopt);
  OrderStore::FailConnect("refused");
  Connect();
  EXPECT_EQ(Seen(), "connect failed refused");  // the start that failed never answers
  EXPECT_FALSE(m_store->Store().IsConnected());

  // Answers for a controller that is gone are dropped.
  OrderStore::FailConnect(std::nullopt);
  m_store->Products().FetchProducts({{"gems"}});
  m_store.reset();
  Settle();
  EXPECT_EQ(Seen(), "");
}

}  // namespace
}  // namespace phone
