#include "phone/order_store.h"

#include <algorithm>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/seam.h"
#include "phone/native_message.h"

namespace phone {
namespace {

constexpr double kDefaultDelaySeconds = 0.1;

struct State {
  std::optional<double> delay;
  std::optional<std::string> connectStartError;
  std::optional<std::string> connectError;
  std::optional<std::string> fetchError;
  std::optional<PurchaseFailureReason> purchaseFailure;
  std::string purchaseFailureDetails;
  std::optional<PurchaseFailureReason> confirmFailure;
  bool restoreSuccess = true;
  std::string restoreError;
  int nextOrder = 1;
  std::vector<Order> pending;
  std::vector<std::string> calls;
  std::vector<std::weak_ptr<StoreController>> controllers;
};

State& TheState() {
  static State state;
  return state;
}

double Delay() {
  const State& s = TheState();
  return s.delay ? *s.delay
                 : engine::Application::ProfileNumber("Store.delaySeconds", kDefaultDelaySeconds);
}

std::string Text(const nlohmann::json& item, const char* key) {
  auto it = item.find(key);
  return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The profile's product of that id; none when it offers none.
std::optional<Product> ProfileProduct(const ProductDefinition& definition) {
  const nlohmann::json* list = engine::Application::ProfileSetting("Store.Products");
  if (list == nullptr || !list->is_array()) return std::nullopt;
  for (const nlohmann::json& item : *list) {
    if (!item.is_object() || Text(item, "id") != definition.id || definition.id.empty()) continue;
    Product p;
    p.definition = definition;
    p.metadata.localizedTitle = Text(item, "title");
    p.metadata.localizedDescription = Text(item, "description");
    p.metadata.localizedPriceString = Text(item, "price");
    p.metadata.isoCurrencyCode = Text(item, "currency");
    if (auto v = item.find("priceValue"); v != item.end() && v->is_number())
      p.metadata.localizedPrice = v->get<double>();
    if (auto v = item.find("available"); v != item.end() && v->is_boolean())
      p.availableToPurchase = v->get<bool>();
    return p;
  }
  return std::nullopt;
}

std::string JoinIds(const std::vector<ProductDefinition>& definitions) {
  std::string out;
  for (const ProductDefinition& d : definitions) out += (out.empty() ? "" : ",") + d.id;
  return out;
}

}  // namespace

std::string_view CodeText(StoreCode code) {
  switch (code) {
    case StoreCode::kOk:
      return "ok";
    case StoreCode::kUnavailable:
      return "store unavailable";
    case StoreCode::kConnectFailed:
      return "store connection failed";
    case StoreCode::kNotConnected:
      return "store not connected";
  }
  return "unknown store code";
}

const char* PurchaseFailureReasonName(PurchaseFailureReason reason) {
  switch (reason) {
    case PurchaseFailureReason::PurchasingUnavailable:
      return "PurchasingUnavailable";
    case PurchaseFailureReason::ExistingPurchasePending:
      return "ExistingPurchasePending";
    case PurchaseFailureReason::ProductUnavailable:
      return "ProductUnavailable";
    case PurchaseFailureReason::SignatureInvalid:
      return "SignatureInvalid";
    case PurchaseFailureReason::UserCancelled:
      return "UserCancelled";
    case PurchaseFailureReason::PaymentDeclined:
      return "PaymentDeclined";
    case PurchaseFailureReason::DuplicateTransaction:
      return "DuplicateTransaction";
    case PurchaseFailureReason::Unknown:
      break;
  }
  return "Unknown";
}

// ---- the controller ----

std::shared_ptr<StoreController> StoreController::Create() {
  std::shared_ptr<StoreController> controller(new StoreController());
  std::vector<std::weak_ptr<StoreController>>& all = TheState().controllers;
  std::erase_if(all, [](const std::weak_ptr<StoreController>& w) { return w.expired(); });
  all.push_back(controller);
  return controller;
}

StoreController::~StoreController() = default;

void StoreController::Later(std::function<void(StoreController&)> fn) {
  PostLater(Delay(), [weak = weak_from_this(), fn = std::move(fn)] {
    if (std::shared_ptr<StoreController> self = weak.lock()) fn(*self);
  });
}

void StoreController::Remember(const std::shared_ptr<const Product>& product) {
  ProductList& list = m_products.m_products;
  auto same = [&](const std::shared_ptr<const Product>& p) {
    return p->definition.id == product->definition.id;
  };
  if (auto it = std::find_if(list.begin(), list.end(), same); it != list.end())
    *it = product;
  else
    list.push_back(product);
}

// ---- the connection ----

engine::Status StoreService::Connect(std::function<void(engine::Status)> done) {
  State& s = TheState();
  s.calls.emplace_back("Connect");
  if (s.connectStartError) return engine::Failure(StoreCode::kUnavailable, *s.connectStartError);
  std::optional<std::string> error = s.connectError;
  m_owner->Later([done = std::move(done), error = std::move(error)](StoreController& c) {
    c.m_connected = !error;
    if (!done) return;
    done(error ? engine::Status(engine::Failure(StoreCode::kConnectFailed, *error))
               : engine::Status::Ok());
  });
  return engine::Status::Ok();
}

bool StoreService::IsConnected() const { return m_owner->m_connected; }

// ---- products ----

void ProductService::FetchProducts(std::vector<ProductDefinition> definitions) {
  State& s = TheState();
  s.calls.push_back("FetchProducts " + JoinIds(definitions));
  std::optional<std::string> error = s.fetchError;
  m_owner->Later(
      [definitions = std::move(definitions), error = std::move(error)](StoreController& c) {
        ProductService& self = c.m_products;
        ProductList found;
        std::vector<ProductDefinition> missing;
        std::optional<std::string> reason = error;
        if (!reason && !c.m_connected) reason = std::string(CodeText(StoreCode::kNotConnected));
        for (const ProductDefinition& d : definitions) {
          std::optional<Product> p = reason ? std::nullopt : ProfileProduct(d);
          if (p)
            found.push_back(std::make_shared<const Product>(std::move(*p)));
          else
            missing.push_back(d);
        }
        if (found.empty()) {
          if (self.onProductsFetchFailed)
            self.onProductsFetchFailed(
                ProductFetchFailure{reason.value_or("ProductsUnavailable"), std::move(missing)});
          return;
        }
        for (const auto& p : found) c.Remember(p);
        if (self.onProductsFetched) self.onProductsFetched(found);
      });
}

// ---- purchases ----

void PurchaseService::PurchaseProduct(const std::string& productId) {
  State& s = TheState();
  s.calls.push_back("PurchaseProduct " + productId);
  std::optional<PurchaseFailureReason> failure = s.purchaseFailure;
  std::string details = s.purchaseFailureDetails;
  const int id = s.nextOrder++;
  m_owner->Later([productId, failure, details = std::move(details), id](StoreController& c) {
    PurchaseService& self = c.m_purchasing;
    const ProductList& known = c.m_products.GetProducts();
    auto it = std::find_if(known.begin(), known.end(),
                           [&](const auto& p) { return p->definition.id == productId; });
    Order order;
    order.id = id;
    auto cart = std::make_shared<Cart>();
    if (it != known.end()) cart->items.push_back(CartItem{*it, 1});
    order.cartOrdered = cart;
    if (failure || !c.m_connected || it == known.end() || !(*it)->availableToPurchase) {
      order.kind = OrderKind::Failed;
      order.failureReason = failure          ? *failure
                            : !c.m_connected ? PurchaseFailureReason::PurchasingUnavailable
                                             : PurchaseFailureReason::ProductUnavailable;
      order.details =
          failure ? details : std::string(PurchaseFailureReasonName(order.failureReason));
      if (self.onPurchaseFailed) self.onPurchaseFailed(order);
      return;
    }
    order.kind = OrderKind::Pending;
    order.transactionID = "T" + std::to_string(id);
    order.receipt = nlohmann::json{{"Store", "OrderStore"},
                                   {"ProductId", productId},
                                   {"TransactionID", order.transactionID}}
                        .dump();
    auto bought = std::make_shared<Product>(**it);
    bought->receipt = order.receipt;
    bought->transactionID = order.transactionID;
    c.Remember(bought);
    cart->items.front().product = bought;
    TheState().pending.push_back(order);
    if (self.onPurchasePending) self.onPurchasePending(order);
  });
}

void PurchaseService::ConfirmPurchase(const Order& pendingOrder) {
  State& s = TheState();
  s.calls.push_back("ConfirmPurchase " + std::to_string(pendingOrder.id));
  std::optional<PurchaseFailureReason> failure = s.confirmFailure;
  auto it = std::find_if(s.pending.begin(), s.pending.end(),
                         [&](const Order& o) { return o.id == pendingOrder.id; });
  const bool known = it != s.pending.end();
  Order order = known ? *it : pendingOrder;
  if (known && !failure) s.pending.erase(it);
  m_owner->Later([order = std::move(order), failure, known](StoreController& c) mutable {
    if (failure || !known) {
      order.kind = OrderKind::Failed;
      order.failureReason = failure.value_or(PurchaseFailureReason::Unknown);
      order.details = known ? PurchaseFailureReasonName(order.failureReason) : "order not pending";
    } else {
      order.kind = OrderKind::Confirmed;
    }
    if (c.m_purchasing.onPurchaseConfirmed) c.m_purchasing.onPurchaseConfirmed(order);
  });
}

std::vector<Order> PurchaseService::GetPendingOrders() const {
  State& s = TheState();
  s.calls.emplace_back("GetPendingOrders");
  return s.pending;
}

void PurchaseService::RestoreTransactions(std::function<void(bool, const std::string&)> done) {
  State& s = TheState();
  s.calls.emplace_back("RestoreTransactions");
  m_owner->Later(
      [done = std::move(done), ok = s.restoreSuccess, error = s.restoreError](StoreController&) {
        if (done) done(ok, error);
      });
}

// ---- the tests' side ----

void OrderStore::SetDelay(double seconds) { TheState().delay = seconds; }
void OrderStore::FailConnectStart(std::optional<std::string> message) {
  TheState().connectStartError = std::move(message);
}
void OrderStore::FailConnect(std::optional<std::string> message) {
  TheState().connectError = std::move(message);
}
void OrderStore::FailFetch(std::optional<std::string> reason) {
  TheState().fetchError = std::move(reason);
}
void OrderStore::FailPurchase(std::optional<PurchaseFailureReason> reason, std::string details) {
  TheState().purchaseFailure = reason;
  TheState().purchaseFailureDetails = std::move(details);
}
void OrderStore::FailConfirm(std::optional<PurchaseFailureReason> reason) {
  TheState().confirmFailure = reason;
}

void OrderStore::Disconnect(const std::string& message) {
  // A copy: a notice handler may create or drop controllers.
  std::vector<std::weak_ptr<StoreController>> controllers = TheState().controllers;
  for (const std::weak_ptr<StoreController>& weak : controllers) {
    std::shared_ptr<StoreController> c = weak.lock();
    if (!c || !c->m_connected) continue;
    c->m_connected = false;
    if (c->m_store.onStoreDisconnected) c->m_store.onStoreDisconnected(message);
  }
}

void OrderStore::SetRestoreAnswer(bool success, std::string error) {
  TheState().restoreSuccess = success;
  TheState().restoreError = std::move(error);
}

const std::vector<std::string>& OrderStore::Calls() { return TheState().calls; }

void OrderStore::Reset() {
  // The living controllers stay known: a reset changes the store's answers, not its clients.
  std::vector<std::weak_ptr<StoreController>> controllers = std::move(TheState().controllers);
  TheState() = State();
  TheState().controllers = std::move(controllers);
}

}  // namespace phone

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.OrderStore", engine::ResetLayer::StandIns,
                                         [] { OrderStore::Reset(); }};

}  // namespace
}  // namespace phone
