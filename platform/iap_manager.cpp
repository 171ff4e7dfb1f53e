#include "platform/iap_manager.h"

#include <algorithm>
#include <utility>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/game_event_id.h"
#include "app/local_database_manager.h"
#include "engine/application.h"
#include "engine/json_parse.h"
#include "engine/log.h"
#include "net/net_manager.h"
#include "platform/adjust_manager.h"
#include "schema/proto/message_id.pb.h"

namespace platform {
namespace {

namespace cfg = Velotra::Common::Config;
using Json = nlohmann::ordered_json;

// Stored reports are flat objects inside one array.
constexpr int kQueueDepth = 4;

const IAPManager::Services& TheServices() { return *IAPManager::services; }

void Log(const std::string& line) { engine::Debug::Log(line); }
void LogError(const std::string& line) { engine::Debug::LogError(line); }

app::EventDelegate PurchaseEndHandler(IAPManager* self) {
  return app::EventDelegate::Bind<&IAPManager::OnPurchaseEnd>(self);
}

Json ToJson(const IAPManager::Report& r) {
  Json j;
  j["qvId"] = r.qvid();
  j["gameId"] = r.gameid();
  j["receipt"] = r.receipt();
  j["failureReasonCode"] = r.failurereasoncode();
  j["success"] = r.success();
  j["payload"] = r.payload();
  j["transactionID"] = r.transactionid();
  return j;
}

// The report of one stored object; a failure naming the first field that is missing or of the
// wrong type.
engine::Result<IAPManager::Report> FromJson(const Json& j) {
  if (!j.is_object()) return engine::Failure(IapCode::kReportUnreadable, "not an object");
  auto text = [&](const char* key) -> const Json* {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? &*it : nullptr;
  };
  auto integer = [&](const char* key) -> const Json* {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return nullptr;
    const auto v = it->get<std::int64_t>();
    return v >= INT32_MIN && v <= INT32_MAX ? &*it : nullptr;
  };
  IAPManager::Report r;
  for (const char* key : {"qvId", "receipt", "payload", "transactionID"})
    if (!text(key)) return engine::Failure(IapCode::kReportUnreadable, std::string("field ") + key);
  for (const char* key : {"gameId", "failureReasonCode"})
    if (!integer(key))
      return engine::Failure(IapCode::kReportUnreadable, std::string("field ") + key);
  auto success = j.find("success");
  if (success == j.end() || !success->is_boolean())
    return engine::Failure(IapCode::kReportUnreadable, "field success");
  r.set_qvid(text("qvId")->get<std::string>());
  r.set_gameid(integer("gameId")->get<int>());
  r.set_receipt(text("receipt")->get<std::string>());
  r.set_failurereasoncode(integer("failureReasonCode")->get<int>());
  r.set_success(success->get<bool>());
  r.set_payload(text("payload")->get<std::string>());
  r.set_transactionid(text("transactionID")->get<std::string>());
  return r;
}

bool IsDebug() {
  const IAPManager::Services& s = TheServices();
  return s.isDebug ? s.isDebug() : app::AppConst::IsDebug();
}

std::string Qvid() {
  const IAPManager::Services& s = TheServices();
  return s.qvid ? s.qvid() : std::string();
}

}  // namespace

std::string_view CodeText(IapCode code) {
  switch (code) {
    case IapCode::kOk:
      return "ok";
    case IapCode::kQueueUnreadable:
      return "stored receipt queue unreadable";
    case IapCode::kReportUnreadable:
      return "stored purchase report unreadable";
  }
  return "unknown purchase code";
}

std::string MaskedSecret(std::string_view secret) {
  if (secret.empty()) return {};
  return "<masked, " + std::to_string(secret.size()) + " chars>";
}

const std::vector<std::string>& IAPManager::Subscriptions() {
  static const std::vector<std::string> ids = {"com.quintaraz.ombrelune.subscription_59.99",
                                               "com.quintaraz.ombrelune.sub59.99"};
  return ids;
}

// ---- life cycle and initialisation ----

void IAPManager::OnInit() {
  Log("IAPManager OnInit");
  _products.clear();
  _addStoreIDs.clear();
  curRetryTimes = 0;
  app::ClientEventHelper::RegisterEvent(app::GameEventID::E_Purchase_End, PurchaseEndHandler(this));
  InitializeIAP();
}

void IAPManager::OnRelease() {
  app::ClientEventHelper::UnRegisterEvent(app::GameEventID::E_Purchase_End,
                                          PurchaseEndHandler(this));
  StopRetry();
  DropStore();
}

void IAPManager::InitializeIAP() {
  std::shared_ptr<phone::StoreController> controller = phone::StoreController::Create();
  _storeController = controller;
  _storeService = &controller->Store();
  _productService = &controller->Products();
  _purchasingService = &controller->Purchasing();
  _purchasingService->onPurchasePending = [this](const phone::Order& o) { OnPurchasePending(o); };
  _purchasingService->onPurchaseConfirmed = [this](const phone::Order& o) {
    OnPurchaseConfirmed(o);
  };
  _purchasingService->onPurchaseFailed = [this](const phone::Order& o) { OnPurchaseFailed(o); };
  _storeService->onStoreDisconnected = [this](const std::string& m) { OnStoreDisconnected(m); };
  _productService->onProductsFetched = [this](const phone::ProductList& p) {
    OnProductsFetched(p);
  };
  _productService->onProductsFetchFailed = [this](const phone::ProductFetchFailure& f) {
    OnProductsFetchFailed(f);
  };
  Log("IAPManager Connecting to store...");
  std::weak_ptr<phone::StoreController> weak = controller;
  engine::Status started = _storeService->Connect([this, weak](const engine::Status& status) {
    if (std::shared_ptr<phone::StoreController> c = weak.lock()) OnStoreConnected(c, status);
  });
  if (!started) OnStoreConnected(controller, started);
}

void IAPManager::DropStore() {
  _storeController.reset();
  _storeService = nullptr;
  _productService = nullptr;
  _purchasingService = nullptr;
}

void IAPManager::OnStoreConnected(const std::shared_ptr<phone::StoreController>& controller,
                                  const engine::Status& status) {
  if (controller != _storeController) return;  // a newer initialisation replaced it
  if (!status) {
    LogError("IAPManager IAP initialization failed: " + status.message());
    // Without a connection the services are of no use: the manager counts as not initialised,
    // so that the next AddProduct starts again.
    DropStore();
    return;
  }
  Log("IAPManager Store connected successfully");
  // Products asked for while the store was not initialised are fetched now.
  if (std::exchange(m_fetchOnConnect, false) && !_addStoreIDs.empty()) {
    Fetch(_addStoreIDs);
  }
}

// ---- products ----

void IAPManager::Fetch(const std::vector<std::string>& storeIDs) {
  std::vector<phone::ProductDefinition> definitions;
  for (const std::string& id : storeIDs) {
    const bool sub = std::ranges::find(Subscriptions(), id) != Subscriptions().end();
    definitions.push_back(
        {id, sub ? phone::ProductType::Subscription : phone::ProductType::Consumable});
  }
  Log("IAPManager Fetching additional products...");
  _productService->FetchProducts(std::move(definitions));
}

void IAPManager::AddProduct(const std::vector<std::string>& storeIDs, ProductsCallback callback) {
  _productFun = std::move(callback);
  for (const std::string& id : storeIDs)
    if (std::ranges::find(_addStoreIDs, id) == _addStoreIDs.end()) _addStoreIDs.push_back(id);
  if (IsInitialized()) {
    Fetch(storeIDs);
  } else {
    m_fetchOnConnect = true;
    InitializeIAP();
  }
  TrySendPurchaseData();
}

void IAPManager::OnProductsFetched(const phone::ProductList& products) {
  Log("IAPManager Products fetched successfully: " + std::to_string(products.size()) + " products");
  _products.insert(_products.end(), products.begin(), products.end());
  if (_productFun) {
    std::vector<CustomProduct> list;
    for (const std::shared_ptr<const phone::Product>& p : products) {
      if (!p) continue;
      const phone::ProductMetadata& m = p->metadata;
      Log(m.localizedTitle + "|" + m.localizedPriceString + "|" + m.localizedDescription + "|" +
          m.isoCurrencyCode);
      list.push_back({p->definition.id, m.isoCurrencyCode, m.localizedPriceString});
    }
    ProductsCallback fun = _productFun;  // the callback may replace it
    fun(list);
  }
  _addStoreIDs.clear();
  curRetryTimes = 0;
  StopRetry();
}

void IAPManager::OnProductsFetchFailed(const phone::ProductFetchFailure& failure) {
  LogError("IAPManager Products fetch failed: " + failure.reason);
  LogError("Failed products count: " + std::to_string(failure.failedProducts.size()));
  StopRetry();
  if (curRetryTimes < MaxRetryInit) m_retryRoutine = StartCoroutine(RetryInit(this));
}

void IAPManager::StopRetry() {
  if (m_retryRoutine == nullptr) return;
  StopCoroutine(m_retryRoutine);
  m_retryRoutine = nullptr;
}

engine::Routine IAPManager::RetryInit(IAPManager* self) {
  co_await engine::WaitForSeconds{RetryDelaySeconds};
  self->m_retryRoutine = nullptr;
  ++self->curRetryTimes;
  self->AddProduct(std::vector<std::string>(self->_addStoreIDs), self->_productFun);
}

// ---- purchases ----

bool IAPManager::IsInitialized() {
  const bool result = !IsDebug() && _storeController && _productService && _purchasingService;
  Log(std::string("IAPManager Purchasing isInitialized: ") + (result ? "True" : "False"));
  return result;
}

void IAPManager::BuyProductByID(const std::string& id, const std::string& payload,
                                PurchaseCallback callback) {
  if (!IsInitialized()) {
    if (IsDebug()) {
      customPayload = payload;
      app::LocalDatabaseManager::SetStringDatabase(SavePayloadtKey, payload);
      SendPurchaseData(true, nullptr, static_cast<const phone::Order*>(nullptr));
      return;
    }
    if (callback) callback(nullptr);
    LogError("IAPManager BuyProductID FAIL. Not initialized.");
    return;
  }
  TrySendPurchaseData();
  if (_mPurchaseInProgress) return;
  _purchaseFun = std::move(callback);
  const phone::ProductList& known = _productService->GetProducts();
  auto it = std::ranges::find_if(known, [&](const auto& p) { return p->definition.id == id; });
  if (it == known.end() || !(*it)->availableToPurchase) {
    LogError(
        "IAPManager BuyProductID: FAIL. Not purchasing product, either is not found or is not "
        "available for purchase");
    return;
  }
  customPayload = payload;
  app::LocalDatabaseManager::SetStringDatabase(SavePayloadtKey, payload);
  _purchasingService->PurchaseProduct(id);
  _mPurchaseInProgress = true;
  Log("IAPManager Purchasing product: '" + id + "', payload: '" + MaskedSecret(payload) + "'");
}

namespace {

// The first product of the order's cart, or null.
const phone::Product* FirstProductInOrder(const phone::Order& order) {
  if (!order.cartOrdered) {
    Log("IAPManager GetFirstProductInOrder: Order or CartOrdered is null");
    return nullptr;
  }
  const std::vector<phone::CartItem>& items = order.cartOrdered->items;
  Log("IAPManager Order contains " + std::to_string(items.size()) + " products:");
  for (const phone::CartItem& item : items)
    if (item.product) return item.product.get();
  return nullptr;
}

std::string ProductIdOf(const phone::Order& order) {
  if (!order.cartOrdered) return {};
  for (const phone::CartItem& item : order.cartOrdered->items)
    if (item.product) return item.product->definition.id;
  return {};
}

}  // namespace

void IAPManager::OnPurchasePending(const phone::Order& order) {
  const phone::Product* product = FirstProductInOrder(order);
  if (product == nullptr) {
    LogError("IAPManager Could not find product in pending order.");
    return;
  }
  // Hold the product: the report's callbacks may replace what the order points to.
  const phone::Product held = *product;
  Log("IAPManager Purchase Pending: " + held.definition.id);
  Log("IAPManager Receipt: " + MaskedSecret(order.receipt));
  SendPurchaseData(true, &held, &order);
  if (_purchasingService) _purchasingService->ConfirmPurchase(order);
}

void IAPManager::OnPurchaseConfirmed(const phone::Order& order) {
  switch (order.kind) {
    case phone::OrderKind::Confirmed:
      Log("IAPManager Purchase confirmed: " + ProductIdOf(order));
      return;
    case phone::OrderKind::Failed:
      LogError("IAPManager Purchase confirmation failed: " + ProductIdOf(order) +
               ", Reason: " + phone::PurchaseFailureReasonName(order.failureReason));
      return;
    case phone::OrderKind::Pending:
      break;
  }
  Log("IAPManager Unknown OnPurchaseConfirmed result.");
}

void IAPManager::OnPurchaseFailed(const phone::Order& order) {
  LogError("IAPManager Purchase failed: " + ProductIdOf(order) + ", Reason: " +
           phone::PurchaseFailureReasonName(order.failureReason) + ", Details: " + order.details);
  const phone::Product* product = nullptr;
  if (order.cartOrdered)
    for (const phone::CartItem& item : order.cartOrdered->items)
      if (item.product) {
        product = item.product.get();
        break;
      }
  std::optional<phone::Product> held;
  if (product) held = *product;
  SendPurchaseData(false, held ? &*held : nullptr, &order);
}

void IAPManager::OnStoreDisconnected(const std::string& message) {
  LogError("IAPManager Store disconnected: " + message);
}

void IAPManager::DoConfirmPendingPurchaseByID(const std::string& productId) {
  Log("IAPManager DoConfirmPendingPurchaseByID " + productId);
  if (!IsInitialized()) {
    Log("IAPManager  Not initialized.");
    return;
  }
  if (productId.empty()) {
    Log("IAPManager productId is null.");
    return;
  }
  for (const phone::Order& order : _purchasingService->GetPendingOrders()) {
    if (ProductIdOf(order) != productId) continue;
    _purchasingService->ConfirmPurchase(order);
    _mPurchaseInProgress = false;
    return;
  }
}

void IAPManager::RestorePurchases() {
  if (!IsInitialized()) return;
  const engine::RuntimePlatform platform = engine::Application::platform();
  if (platform == engine::RuntimePlatform::IPhonePlayer ||
      platform == engine::RuntimePlatform::OSXPlayer) {
    Log("IAPManager RestorePurchases started ...");
    _purchasingService->RestoreTransactions([](bool success, const std::string& error) {
      Log(std::string("IAPManager Transactions restored: ") + (success ? "True" : "False") +
          ". Error: " + error);
    });
    return;
  }
  Log("IAPManager RestorePurchases FAIL. Not supported on this platform. Current = " +
      std::string(engine::RuntimePlatformName(platform)));
}

// ---- reports ----

void IAPManager::SendPurchaseData(bool success, const phone::Product* product,
                                  const phone::Order* order) {
  SendPurchaseDataInternal(success, product, kUnknownFailureReason, order);
}

void IAPManager::SendPurchaseData(bool success, const phone::Product* product, int failureReason) {
  SendPurchaseDataInternal(success, product, failureReason, nullptr);
}

void IAPManager::SendPurchaseDataInternal(bool success, const phone::Product* product,
                                          int failureReason, const phone::Order* order) {
  if (customPayload.empty())
    customPayload = app::LocalDatabaseManager::GetStringDatabase(SavePayloadtKey);
  _mPurchaseInProgress = false;
  Report report;
  report.set_qvid(Qvid());
  report.set_gameid(app::AppConst::GameID);
  if (order) {
    report.set_receipt(order->receipt);
    report.set_transactionid(order->transactionID);
  } else if (product) {
    report.set_receipt(product->receipt);
    report.set_transactionid(product->transactionID);
  }
  report.set_success(success);
  report.set_payload(customPayload);
  if (success) {
    if (product) {
      if (_purchaseFun) {
        PurchaseCallback fun = _purchaseFun;  // the callback may replace it
        fun(product);
      }
      AdjustManager::SendRevenue(product->metadata.localizedPrice,
                                 product->metadata.isoCurrencyCode, report.transactionid());
    }
    Enqueue(report);
  } else {
    report.set_failurereasoncode(failureReason);
    if (_purchaseFun) {
      PurchaseCallback fun = _purchaseFun;
      fun(nullptr);
    }
  }
  Log("IAPManager payload : " + MaskedSecret(report.payload()));
  SendReport(report);
}

void IAPManager::SendReport(const Report& report) {
  net::NetManager::GetInstance()->Send(cfg::SC_MSG_Purchase_Report_Request, report);
}

// ---- the persisted queue ----

Json IAPManager::LoadQueue() {
  const std::string text = app::LocalDatabaseManager::GetStringDatabase(SaveReceiptKey);
  if (text.empty()) return Json::array();
  engine::Status status = engine::Status::Ok();
  if (engine::Result<nlohmann::json> checked = engine::ParseJson(text, kQueueDepth); !checked) {
    status = engine::Failure(IapCode::kQueueUnreadable, checked.status().message());
  } else if (!checked->is_array()) {
    status = engine::Failure(IapCode::kQueueUnreadable, "not an array");
  } else {
    // Read once more, keeping the stored order of each report's members.
    Json queue = Json::parse(text, nullptr, false);
    if (queue.is_array()) return queue;
    status = engine::Failure(IapCode::kQueueUnreadable, "malformed JSON");
  }
  std::string kept = app::LocalDatabaseManager::GetStringDatabase(UnreadableReceiptKey);
  kept += (kept.empty() ? "" : "\n") + text;
  app::LocalDatabaseManager::SetStringDatabase(UnreadableReceiptKey, kept);
  app::LocalDatabaseManager::SetStringDatabase(SaveReceiptKey, "");
  LogError(std::string("IAPManager ") + std::string(SaveReceiptKey) + " " +
           std::string(CodeText(IapCode::kQueueUnreadable)) + " (" + status.message() +
           "): kept under " + std::string(UnreadableReceiptKey) + ", a new queue starts");
  return Json::array();
}

void IAPManager::StoreQueue(const Json& queue) {
  app::LocalDatabaseManager::SetStringDatabase(SaveReceiptKey,
                                               queue.empty() ? std::string() : queue.dump());
}

void IAPManager::Enqueue(const Report& report) {
  Json queue = LoadQueue();
  queue.push_back(ToJson(report));
  const std::string text = queue.dump();
  app::LocalDatabaseManager::SetStringDatabase(SaveReceiptKey, text);
  Log("IAPManager pbString : " + MaskedSecret(text));
}

void IAPManager::TrySendPurchaseData() {
  Log("IAPManager TrySendPurchaseData ");
  if (app::LocalDatabaseManager::GetStringDatabase(SaveReceiptKey).empty()) return;
  const Json queue = LoadQueue();
  // Every report stays queued until the server's answer names its receipt: a resend the server
  // never answers must not lose the receipt.
  for (std::size_t i = 0; i < queue.size(); ++i) {
    engine::Result<Report> report = FromJson(queue[i]);
    if (!report) {
      LogError("IAPManager TrySendPurchaseData: report " + std::to_string(i) + " " +
               std::string(CodeText(IapCode::kReportUnreadable)) + " (" +
               report.status().message() + "), kept");
      continue;
    }
    Log("IAPManager TrySendPurchaseData report " + std::to_string(i) +
        " transactionID: " + report->transactionid());
    SendReport(*report);
  }
}

void IAPManager::OnPurchaseEnd(app::ClientEvent& e) {
  cfg::PBPurchaseReportResponse answer;
  if (!e.GetParameter(0, answer)) return;
  DoConfirmPendingPurchaseByID(answer.productid());
  RemoveFromQueue(answer.receipt());
}

void IAPManager::RemoveFromQueue(const std::string& receipt) {
  const std::string text = app::LocalDatabaseManager::GetStringDatabase(SaveReceiptKey);
  Log("IAPManager SaveReceiptData : " + MaskedSecret(text));
  if (text.empty()) return;
  Json queue = LoadQueue();
  Log("IAPManager jsonObjs len : " + std::to_string(queue.size()));
  auto matches = [&](const Json& item) {
    if (!item.is_object()) return false;
    auto r = item.find("receipt");
    return r != item.end() && r->is_string() && r->get<std::string>() == receipt;
  };
  if (auto it = std::find_if(queue.begin(), queue.end(), matches); it != queue.end()) {
    queue.erase(it);
    StoreQueue(queue);
  }
}

}  // namespace platform
