#include "platform/iap_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/player_prefs.h"
#include "net/game_socket_client.h"
#include "net/net_manager.h"
#include "schema/envelope.h"
#include "schema/proto/message_id.pb.h"
#include "testing/engine_fixture.h"
#include "testing/game_server_fixture.h"
#include "testing/temp_dir.h"

namespace platform {
namespace {

namespace cfg = Velotra::Common::Config;
using testing_support::GameServerFixture;
using testing_support::ServerFrame;

constexpr const char* kProfile = R"({"Store": {"Products": [
    {"id": "gems", "title": "Gems", "description": "A bag of gems", "price": "$0.99",
     "currency": "USD", "priceValue": 0.99},
    {"id": "coins", "title": "Coins", "description": "A chest", "price": "4,99 €",
     "currency": "EUR", "priceValue": 4.99},
    {"id": "old", "title": "Old", "price": "$1.99", "currency": "USD", "available": false},
    {"id": "com.quintaraz.ombrelune.sub59.99", "price": "$59.99", "currency": "USD"}]}})";

// One report as the server reads it: every field of the wire, by tag.
struct WireReport {
  std::string qvId;
  std::uint64_t gameId = 0;
  std::string receipt;
  std::optional<std::uint64_t> failureReasonCode;
  std::uint64_t success = 0;
  std::string payload;
  std::string transactionID;
  std::vector<int> tags;
};

WireReport ReadReport(const ServerFrame& frame) {
  WireReport r;
  auto fields = testing_support::ReadProtoFields(frame.raw.value_or(testing_support::Bytes{}));
  if (!fields) return r;
  for (const testing_support::ProtoField& f : *fields) {
    r.tags.push_back(f.number);
    const std::string text(f.bytes.begin(), f.bytes.end());
    switch (f.number) {
      case 1:
        r.qvId = text;
        break;
      case 2:
        r.gameId = f.varint;
        break;
      case 3:
        r.receipt = text;
        break;
      case 4:
        r.failureReasonCode = f.varint;
        break;
      case 5:
        r.success = f.varint;
        break;
      case 6:
        r.payload = text;
        break;
      case 7:
        r.transactionID = text;
        break;
      default:
        break;
    }
  }
  return r;
}

// The purchase service against the store stand-in (products from the profile) and a loopback
// game server that records every report and answers it when asked to.
class IapTest : public testing_support::EngineTest {
 protected:
  IapTest() {
    engine::PlayerPrefs::Open(m_dir.str());
    phone::OrderStore::Reset();
    net::NetManager::ResetForTesting();
    app::ClientEventManager::ResetForTesting();
    IAPManager::ResetForTesting();
    engine::ApplicationFacts facts;
    facts.settings = nlohmann::json::parse(kProfile);
    engine::Application::Configure(facts);
    IAPManager::services.Fill({[] { return std::string("qv-7"); }, [this] { return m_debug; }});
    net::GameSocketClient::funcMessageToBytes.Fill([](int id) {
      std::string packet;
      if (!schema::WrapPacket(id, std::nullopt, schema::PassThrough::kNone, &packet))
        return bridge::Bytes();
      return bridge::Bytes(packet.begin(), packet.end());
    });
    m_server.SetResponder([this](const ServerFrame& f, GameServerFixture& s) {
      if (f.id != cfg::SC_MSG_Purchase_Report_Request) return;
      const WireReport r = ReadReport(f);
      if (!m_answer) return;
      // The server knows the product of a receipt; the stand-in's receipt names it.
      nlohmann::json receipt = nlohmann::json::parse(r.receipt, nullptr, false);
      cfg::PBPurchaseReportResponse answer;
      answer.set_receipt(r.receipt);
      if (receipt.is_object()) answer.set_productid(receipt.value("ProductId", ""));
      const std::string bytes = answer.SerializeAsString();
      s.Push(cfg::SC_MSG_Purchase_Report_Response,
             testing_support::Bytes(bytes.begin(), bytes.end()));
    });
    app::AppConst::SetServerAddr("127.0.0.1");
    app::AppConst::SetServerPort(m_server.port());
    net::NetManager::GetInstance()->ConnectGameServerGateway();
  }
  ~IapTest() override {
    if (IAPManager::HasInstance()) IAPManager::ReleaseSingle();
    engine::PlayerPrefs::Close();
  }

  // The manager, made on first use: its start-up connects to the store.
  IAPManager& Iap() { return *IAPManager::Instance(); }
  // The stand-in answers after 0.1 s of stepped time; the network is pumped as the frame does.
  void Settle(int frames = 30) {
    for (int i = 0; i < frames; ++i) {
      net::NetManager::GetInstance()->UpdateNetwork(1.0f / 60);
      Step();
    }
  }
  // Frames with the network pumped until `done` holds (real waits: loopback I/O).
  bool PumpUntil(const std::function<bool()>& done) {
    return StepUntil([&] {
      net::NetManager::GetInstance()->UpdateNetwork(1.0f / 60);
      return done();
    });
  }
  // The next report the server received (none within the bound: an empty optional).
  std::optional<WireReport> NextReport(double seconds = 10) {
    for (;;) {
      std::optional<ServerFrame> f = m_server.NextFrame(seconds);
      if (!f) return std::nullopt;
      if (f->id == cfg::SC_MSG_Purchase_Report_Request) return ReadReport(*f);
    }
  }
  std::string Queue() { return engine::PlayerPrefs::GetString("ReceiptKey"); }
  nlohmann::json QueueJson() { return nlohmann::json::parse(Queue(), nullptr, false); }
  int StoreCalls(const std::string& call) {
    const auto& calls = phone::OrderStore::Calls();
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
  }
  // Fetches products and waits for the answer.
  std::vector<CustomProduct> Fetch(const std::vector<std::string>& ids) {
    std::vector<CustomProduct> got;
    bool answered = false;
    Iap().AddProduct(ids, [&](const std::vector<CustomProduct>& list) {
      got = list;
      answered = true;
    });
    Settle();
    EXPECT_TRUE(answered);
    return got;
  }
  // Buys a product with the recorder as callback.
  void Buy(const std::string& id, const std::string& payload) {
    Iap().BuyProductByID(id, payload, [this](const phone::Product* p) {
      m_bought.push_back(p ? p->definition.id : "<none>");
    });
  }

  testing_support::TempDir m_dir;
  GameServerFixture m_server;
  std::atomic<bool> m_answer{true};
  bool m_debug = false;
  std::vector<std::string> m_bought;
};

TEST_F(IapTest, APurchaseIsReportedQueuedConfirmedAndDroppedFromTheQueueByTheAnswer) {
  m_answer = false;
  const std::vector<CustomProduct> products = Fetch({"gems", "coins"});
  ASSERT_EQ(products.size(), 2u);
  EXPECT_EQ(products[1].ProductId, "coins");
  EXPECT_EQ(products[1].Currency, "EUR");
  EXPECT_EQ(products[1].Price, "4,99 €");
  EXPECT_EQ(log().Count("IAPManager Products fetched successfully: 2 products"), 1);
  EXPECT_EQ(log().Count("Coins|4,99 €|A chest|EUR"), 1);

  Buy("gems", "order-42");
  EXPECT_TRUE(Iap().PurchaseInProgress());
  EXPECT_EQ(engine::PlayerPrefs::GetString("PayloadtKey"), "order-42");
  Settle();
  EXPECT_EQ(m_bought, std::vector<std::string>{"gems"});
  EXPECT_FALSE(Iap().PurchaseInProgress());
  EXPECT_EQ(log().Count("IAPManager Purchase Pending: gems"), 1);
  EXPECT_EQ(log().Count("IAPManager Purchase confirmed: gems"), 1);

  // The report on the wire: every field, in tag order; no failure reason on a success.
  std::optional<WireReport> report = NextReport();
  ASSERT_TRUE(report);
  const std::string receipt = R"({"ProductId":"gems","Store":"OrderStore","TransactionID":"T1"})";
  EXPECT_EQ(report->qvId, "qv-7");
  EXPECT_EQ(report->gameId, static_cast<std::uint64_t>(app::AppConst::GameID));
  EXPECT_EQ(report->receipt, receipt);
  EXPECT_FALSE(report->failureReasonCode);
  EXPECT_EQ(report->success, 1u);
  EXPECT_EQ(report->payload, "order-42");
  EXPECT_EQ(report->transactionID, "T1");
  EXPECT_EQ(report->tags, (std::vector<int>{1, 2, 3, 5, 6, 7}));

  // The queue: one report, its members named and ordered as the report's.
  nlohmann::ordered_json expected = nlohmann::ordered_json::array();
  expected.push_back({{"qvId", "qv-7"},
                      {"gameId", app::AppConst::GameID},
                      {"receipt", receipt},
                      {"failureReasonCode", 0},
                      {"success", true},
                      {"payload", "order-42"},
                      {"transactionID", "T1"}});
  EXPECT_EQ(Queue(), expected.dump());

  // Receipts and payloads never reach the log in the clear.
  for (const testing_support::LogLine& line : log().Lines()) {
    EXPECT_EQ(line.message.find("order-42"), std::string::npos) << line.message;
    EXPECT_EQ(line.message.find("TransactionID"), std::string::npos) << line.message;
  }
  EXPECT_EQ(log().Count("IAPManager Purchasing product: 'gems', payload: '<masked, 8 chars>'"), 1);

  // The answer names the receipt: its report leaves the queue.
  m_answer = true;
  Iap().TrySendPurchaseData();
  ASSERT_TRUE(PumpUntil([&] { return Queue().empty(); }));
  EXPECT_EQ(log().Count("IAPManager DoConfirmPendingPurchaseByID gems"), 1);
  EXPECT_EQ(log().Count("IAPManager jsonObjs len : 1"), 1);
}

TEST_F(IapTest, QueuedReportsAreResentInOrderAndStayUntilTheirAnswers) {
  m_answer = false;
  Fetch({"gems", "coins"});
  Buy("gems", "first");
  Settle();
  Buy("coins", "second");  // resends the first report before buying
  Settle();
  ASSERT_EQ(QueueJson().size(), 2u);
  // Drain what the server has seen so far: first, first again, second.
  std::vector<std::string> seen;
  while (std::optional<WireReport> r = NextReport(0.5)) seen.push_back(r->payload);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "first", "second"}));

  // A resend the server does not answer loses nothing.
  Iap().AddProduct({"gems"}, nullptr);
  seen.clear();
  while (std::optional<WireReport> r = NextReport(0.5)) seen.push_back(r->payload);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(QueueJson().size(), 2u);

  // An answer that names no queued receipt changes nothing, but still confirms by product id.
  cfg::PBPurchaseReportResponse stray;
  stray.set_receipt("unknown");
  stray.set_productid("gems");
  app::ClientEventHelper::PushEvent(100022, {std::any(stray)});
  EXPECT_EQ(QueueJson().size(), 2u);
  EXPECT_EQ(log().Count("IAPManager DoConfirmPendingPurchaseByID gems"), 1);
  // An event without the answer does nothing.
  app::ClientEventHelper::PushEvent(100022, {});
  EXPECT_EQ(log().Count("IAPManager DoConfirmPendingPurchaseByID"), 1);

  // Answers arrive for the resent reports: the queue empties.
  m_answer = true;
  Iap().TrySendPurchaseData();
  ASSERT_TRUE(PumpUntil([&] { return Queue().empty(); }));
}

TEST_F(IapTest, WithoutAStoreABuyFailsAtOnceAndWithTheDebugFlagItReportsAnEmptyReceipt) {
  struct Case {
    const char* name;
    bool debug;
    std::optional<std::string> connectStartError;
    std::vector<std::string> bought;
    bool reported;
  };
  const Case cases[] = {
      {"connecting throws", false, "billing missing", {"<none>"}, false},
      {"the debug flag", true, std::nullopt, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (IAPManager::HasInstance()) IAPManager::ReleaseSingle();
    IAPManager::ResetForTesting();
    engine::PlayerPrefs::DeleteAll();
    m_bought.clear();
    log().Clear();
    m_debug = c.debug;
    phone::OrderStore::FailConnectStart(c.connectStartError);
    m_answer = false;

    EXPECT_FALSE(Iap().IsInitialized());
    EXPECT_EQ(log().Count("IAPManager Purchasing isInitialized: False"), 1);
    Buy("gems", "p-1");
    Settle();
    EXPECT_EQ(m_bought, c.bought);
    EXPECT_EQ(StoreCalls("PurchaseProduct gems"), 0);
    if (c.connectStartError) {
      EXPECT_EQ(log().Count(engine::LogType::Error,
                            "IAPManager IAP initialization failed: billing missing"),
                1);
      EXPECT_EQ(
          log().Count(engine::LogType::Error, "IAPManager BuyProductID FAIL. Not initialized."), 1);
      EXPECT_EQ(Queue(), "");
    }
    if (c.reported) {
      std::optional<WireReport> r = NextReport();
      ASSERT_TRUE(r);
      EXPECT_EQ(r->success, 1u);
      EXPECT_EQ(r->receipt, "");
      EXPECT_EQ(r->transactionID, "");
      EXPECT_EQ(r->payload, "p-1");
      EXPECT_EQ(engine::PlayerPrefs::GetString("PayloadtKey"), "p-1");
      ASSERT_EQ(QueueJson().size(), 1u);
    } else {
      EXPECT_FALSE(NextReport(0.3));
    }
  }
  // A store that could not connect is tried again by the next AddProduct, which then fetches.
  phone::OrderStore::FailConnectStart(std::nullopt);
  m_debug = false;
  IAPManager::ReleaseSingle();
  IAPManager::ResetForTesting();
  phone::OrderStore::FailConnectStart("once");
  EXPECT_FALSE(Iap().IsInitialized());
  phone::OrderStore::FailConnectStart(std::nullopt);
  const std::vector<CustomProduct> products = Fetch({"gems"});
  ASSERT_EQ(products.size(), 1u);
  EXPECT_TRUE(Iap().IsInitialized());
}

TEST_F(IapTest, AFailedFetchIsRetriedEveryThirtySecondsUpToTheLimit) {
  Iap();
  Settle();  // connected
  phone::OrderStore::FailFetch("NoNetwork");
  int answers = 0;
  Iap().AddProduct({"gems", "coins"}, [&](const std::vector<CustomProduct>&) { ++answers; });
  Iap().AddProduct({"gems"}, [&](const std::vector<CustomProduct>&) { ++answers; });
  EXPECT_EQ(Iap().WaitingStoreIDs(), (std::vector<std::string>{"gems", "coins"}));
  Settle();
  EXPECT_EQ(log().Count(engine::LogType::Error, "IAPManager Products fetch failed: NoNetwork"), 2);
  EXPECT_EQ(log().Count(engine::LogType::Error, "Failed products count: 2"), 1);
  EXPECT_TRUE(Iap().RetryWaiting());
  for (int retry = 1; retry <= IAPManager::MaxRetryInit; ++retry) {
    SCOPED_TRACE(retry);
    StepFrames(29 * 60);
    EXPECT_EQ(Iap().RetryTimes(), retry - 1);
    ASSERT_TRUE(StepFramesUntil([&] { return Iap().RetryTimes() == retry; }, 2 * 60));
    Settle();
    EXPECT_EQ(StoreCalls("FetchProducts gems,coins"), 1 + retry);
  }
  // The limit reached: no further routine.
  EXPECT_FALSE(Iap().RetryWaiting());
  StepFrames(40 * 60);
  EXPECT_EQ(StoreCalls("FetchProducts gems,coins"), 1 + IAPManager::MaxRetryInit);
  EXPECT_EQ(answers, 0);

  // A success resets the count and empties the waiting ids.
  phone::OrderStore::FailFetch(std::nullopt);
  Fetch({"gems"});
  EXPECT_EQ(Iap().RetryTimes(), 0);
  EXPECT_TRUE(Iap().WaitingStoreIDs().empty());

  // A retry that succeeds stops the routine.
  phone::OrderStore::FailFetch("Busy");
  Iap().AddProduct({"coins"}, [&](const std::vector<CustomProduct>&) { ++answers; });
  Settle();
  EXPECT_TRUE(Iap().RetryWaiting());
  phone::OrderStore::FailFetch(std::nullopt);
  StepFrames(31 * 60);
  Settle();
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(Iap().RetryWaiting());
  EXPECT_EQ(Iap().RetryTimes(), 0);
}

TEST_F(IapTest, BuysOfMissingProductsAndBuysDuringAPurchaseDoNothing) {
  Fetch({"gems", "old", "com.quintaraz.ombrelune.sub59.99"});
  std::vector<phone::ProductType> types;
  for (const auto& p : Iap().Products()) types.push_back(p->definition.type);
  EXPECT_EQ(types, (std::vector<phone::ProductType>{phone::ProductType::Consumable,
                                                    phone::ProductType::Consumable,
                                                    phone::ProductType::Subscription}));
  for (const char* id : {"nothing", "old"}) {
    SCOPED_TRACE(id);
    Buy(id, "p");
    EXPECT_FALSE(Iap().PurchaseInProgress());
  }
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "IAPManager BuyProductID: FAIL. Not purchasing product, either is not "
                        "found or is not available for purchase"),
            2);
  Buy("gems", "a");
  Buy("gems", "b");  // ignored: the first is in progress
  EXPECT_EQ(Iap().Payload(), "a");
  Settle();
  EXPECT_EQ(StoreCalls("PurchaseProduct gems"), 1);
  EXPECT_EQ(m_bought, std::vector<std::string>{"gems"});
}

TEST_F(IapTest, AFailedOrderIsReportedWithReasonTenAndNotQueued) {
  m_answer = false;
  Fetch({"gems"});
  phone::OrderStore::FailPurchase(phone::PurchaseFailureReason::UserCancelled, "closed");
  Buy("gems", "p-9");
  Settle();
  EXPECT_EQ(m_bought, std::vector<std::string>{"<none>"});
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "IAPManager Purchase failed: gems, Reason: UserCancelled, Details: closed"),
            1);
  std::optional<WireReport> r = NextReport();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->success, 0u);
  EXPECT_EQ(r->failureReasonCode, std::optional<std::uint64_t>(10));
  EXPECT_EQ(r->payload, "p-9");
  EXPECT_EQ(r->receipt, "");
  EXPECT_EQ(Queue(), "");
  EXPECT_FALSE(Iap().PurchaseInProgress());

  // A confirmation the store refuses and a disconnect are logged.
  phone::OrderStore::FailPurchase(std::nullopt);
  phone::OrderStore::FailConfirm(phone::PurchaseFailureReason::SignatureInvalid);
  Buy("gems", "p-10");
  Settle();
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "IAPManager Purchase confirmation failed: gems, Reason: SignatureInvalid"),
            1);
  phone::OrderStore::Disconnect("network down");
  EXPECT_EQ(log().Count(engine::LogType::Error, "IAPManager Store disconnected: network down"), 1);
}

TEST_F(IapTest, AnUnreadableQueueIsKeptAsideAndANewOneStarts) {
  m_answer = false;
  Fetch({"gems"});
  struct Case {
    const char* name;
    const char* stored;
  };
  const Case cases[] = {
      {"not JSON", "[{\"receipt\": \"r-1\""},
      {"not an array", "{\"receipt\": \"r-2\"}"},
      {"nested too deep", "[[[[[[\"r-3\"]]]]]]"},
  };
  std::string aside;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::PlayerPrefs::SetString("ReceiptKey", c.stored);
    log().Clear();
    Buy("gems", "p");
    Settle();
    // The broken text is kept whole; the new report starts a fresh queue.
    aside += (aside.empty() ? "" : "\n") + std::string(c.stored);
    EXPECT_EQ(engine::PlayerPrefs::GetString("ReceiptKey.unreadable"), aside);
    ASSERT_EQ(QueueJson().size(), 1u);
    EXPECT_EQ(QueueJson()[0]["payload"], "p");
    EXPECT_EQ(log().Count(engine::LogType::Error, "stored receipt queue unreadable"), 1);
  }

  // A report inside the array that cannot be read stays; the others are resent.
  std::string text = Queue();
  text.insert(1, R"({"qvId": 5},)");
  engine::PlayerPrefs::SetString("ReceiptKey", text);
  while (NextReport(0.3)) {
  }
  Iap().TrySendPurchaseData();
  std::optional<WireReport> r = NextReport();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->payload, "p");
  EXPECT_EQ(log().Count(engine::LogType::Error,
                        "report 0 stored purchase report unreadable (field qvId), kept"),
            1);
  EXPECT_EQ(QueueJson().size(), 2u);
}

}  // namespace
}  // namespace platform
