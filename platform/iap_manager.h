// IAPManager: the in-app purchase service. It connects to the phone's order-based store
// (phone/order_store.h), fetches the products the scripts name, buys one product at a time with
// a script-supplied payload, confirms the store's orders and reports every purchase outcome to
// the game server as PBPurchaseReportRequest (message 20007001). A successful report is also
// kept in the persisted settings under "ReceiptKey" until the server's answer (client event
// 100022, PBPurchaseReportResponse) names its receipt; reports still queued are sent again on the
// next AddProduct or buy. CustomProduct is the plain product record handed to the scripts.
//
// Receipts and payloads are proofs of purchase: log lines show them masked (their length only).
//
// Main thread only. A component singleton owned by the engine (foundation/component_singleton.h);
// the store controller it holds is its own. The scripts reach it through the script registry
// (platform/iap_manager_bindings.h).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/client_event.h"
#include "engine/result.h"
#include "engine/routine.h"
#include "engine/seam.h"
#include "foundation/component_singleton.h"
#include "phone/order_store.h"
#include "schema/proto/purchase_report_messages.pb.h"

namespace platform {

// The failures of the purchase service (0 is success).
enum class IapCode : int {
  kOk = 0,
  kQueueUnreadable = 1,   // the stored "ReceiptKey" text is not a JSON array of reports
  kReportUnreadable = 2,  // one stored report lacks a field or has one of the wrong type
};

// "ok", "stored receipt queue unreadable", ...; "unknown purchase code" for other values.
std::string_view CodeText(IapCode code);

// A product as the scripts see it.
struct CustomProduct {
  std::string ProductId;  // store product identifier
  std::string Currency;   // ISO currency code
  std::string Price;      // localized price text, as the store formats it
};

class IAPManager : public foundation::ComponentSingleton<IAPManager> {
 public:
  using Report = Velotra::Common::Config::PBPurchaseReportRequest;
  // The scripts' callbacks: the fetched products; the purchased product (null: called without
  // arguments, the purchase did not succeed).
  using ProductsCallback = std::function<void(const std::vector<CustomProduct>& products)>;
  using PurchaseCallback = std::function<void(const phone::Product* product)>;

  // Keys of the persisted settings store.
  static constexpr std::string_view SaveReceiptKey = "ReceiptKey";
  static constexpr std::string_view SavePayloadtKey = "PayloadtKey";
  // Where a "ReceiptKey" text that cannot be read is kept (appended, one text a line), so that
  // no receipt in it is lost and a fresh queue can start.
  static constexpr std::string_view UnreadableReceiptKey = "ReceiptKey.unreadable";
  // Retries of a failed product fetch, each after RetryDelaySeconds.
  static constexpr int MaxRetryInit = 3;
  static constexpr double RetryDelaySeconds = 30;
  // The failure reason of reports built from an order: the store's "unknown".
  static constexpr int kUnknownFailureReason = 10;

  // What the service needs of higher layers (filled by the start-up, startup/
  // compose_platform.cpp; an empty hook answers the empty text / false).
  struct Services {
    std::function<std::string()> qvid;  // the login manager's account id
    std::function<bool()> isDebug;      // the application's debug flag
  };
  static inline engine::Seam<Services> services{"IAPManager.services"};

  // Lua-facing.
  void AddProduct(const std::vector<std::string>& storeIDs, ProductsCallback callback);
  bool IsInitialized();
  void BuyProductByID(const std::string& id, const std::string& payload, PurchaseCallback callback);
  void DoConfirmPendingPurchaseByID(const std::string& productId);
  void RestorePurchases();
  // Every product fetched so far, in fetch order (a product fetched twice is listed twice).
  const phone::ProductList& Products() const { return _products; }

  // Builds and sends a report: from an order (failure reason 10 on failure) / with the given
  // failure reason and no order.
  void SendPurchaseData(bool success, const phone::Product* product, const phone::Order* order);
  void SendPurchaseData(bool success, const phone::Product* product, int failureReason);
  // Sends every queued report again (they stay queued until their answers arrive).
  void TrySendPurchaseData();
  // The server's answer (client event 100022).
  void OnPurchaseEnd(app::ClientEvent& e);

  // Diagnostics.
  bool PurchaseInProgress() const { return _mPurchaseInProgress; }
  int RetryTimes() const { return curRetryTimes; }
  const std::vector<std::string>& WaitingStoreIDs() const { return _addStoreIDs; }
  bool RetryWaiting() const { return m_retryRoutine != nullptr; }
  const std::string& Payload() const { return customPayload; }

  static const std::vector<std::string>& Subscriptions();

 protected:
  void OnInit() override;
  void OnRelease() override;

 private:
  void InitializeIAP();
  void DropStore();
  void OnStoreConnected(const std::shared_ptr<phone::StoreController>& controller,
                        const engine::Status& status);
  // Asks the store for the products: subscriptions for the ids in Subscriptions().
  void Fetch(const std::vector<std::string>& storeIDs);
  void OnProductsFetched(const phone::ProductList& products);
  void OnProductsFetchFailed(const phone::ProductFetchFailure& failure);
  void OnPurchasePending(const phone::Order& order);
  void OnPurchaseConfirmed(const phone::Order& order);
  void OnPurchaseFailed(const phone::Order& order);
  void OnStoreDisconnected(const std::string& message);
  void StopRetry();
  static engine::Routine RetryInit(IAPManager* self);
  void SendPurchaseDataInternal(bool success, const phone::Product* product, int failureReason,
                                const phone::Order* order);
  void SendReport(const Report& report);
  // The stored queue: an array (empty for an empty or missing value). A text that is not an
  // array of reports is moved to UnreadableReceiptKey with an error line, and the queue starts
  // empty.
  nlohmann::ordered_json LoadQueue();
  void StoreQueue(const nlohmann::ordered_json& queue);
  void Enqueue(const Report& report);
  void RemoveFromQueue(const std::string& receipt);

  std::shared_ptr<phone::StoreController> _storeController;
  phone::StoreService* _storeService = nullptr;
  phone::ProductService* _productService = nullptr;
  phone::PurchaseService* _purchasingService = nullptr;
  bool _mPurchaseInProgress = false;
  phone::ProductList _products;
  PurchaseCallback _purchaseFun;
  std::string customPayload;
  ProductsCallback _productFun;
  std::vector<std::string> _addStoreIDs;
  engine::Coroutine* m_retryRoutine = nullptr;
  int curRetryTimes = 0;
  // AddProduct started the initialisation instead of fetching: the waiting ids are fetched once
  // the store is connected.
  bool m_fetchOnConnect = false;
};

// Masks a secret for a log line: its length only ("" stays "").
std::string MaskedSecret(std::string_view secret);

}  // namespace platform
