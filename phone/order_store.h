// The order-based store: the stand-in for the phone's in-app purchase service. A store controller
// holds the three services the client talks to: the store connection (connect, disconnect
// notice), the product service (fetch product metadata, the products fetched so far) and the
// purchase service (purchase → pending order → confirm, the pending orders, restore).
//
// Every answer comes later, on the main thread at a posted-task step (phone/native_message.h
// PostLater; stepped time in tests), through the callbacks registered on the services. An answer
// for a controller that is gone is dropped.
//
// What it answers, first that applies: what a test set (OrderStore::...), the device profile's
// member "Store":
//   "Products": [ {"id": text, "title", "description", "price" (the localized price text, e.g.
//                 "$0.99"), "currency" (ISO code): texts, "priceValue": number,
//                 "available": bool (true when absent)} ... ]  (a product without "id" is skipped)
//   "delaySeconds": number (0.1 when absent; negative: nothing ever answers)
// A fetch answers the requested ids the profile knows (fetch fails when it knows none of them);
// a purchase of an id the profile does not offer answers a failed order (ProductUnavailable).
// Receipts and transaction ids are made up per order: "T<n>" and a small JSON text naming the
// product and the transaction.
//
// Main thread only. OrderStore::Reset() forgets what tests set, the orders and the call record.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace phone {

// The failures of the store's calls (0 is success).
enum class StoreCode : int {
  kOk = 0,
  kUnavailable = 1,    // the connection cannot start (the service throws)
  kConnectFailed = 2,  // the connection answered an error
  kNotConnected = 3,   // a call that needs the connection was made without one
};

// "ok", "store unavailable", ...; "unknown store code" for other values.
std::string_view CodeText(StoreCode code);

enum class ProductType : int { Consumable = 0, NonConsumable = 1, Subscription = 2 };

struct ProductDefinition {
  std::string id;
  ProductType type = ProductType::Consumable;
};

struct ProductMetadata {
  std::string localizedPriceString;
  std::string localizedTitle;
  std::string localizedDescription;
  std::string isoCurrencyCode;
  double localizedPrice = 0;
};

struct Product {
  ProductDefinition definition;
  ProductMetadata metadata;
  bool availableToPurchase = true;
  // The receipt and transaction of the product's last purchase (empty before one).
  std::string receipt;
  std::string transactionID;
};

struct CartItem {
  std::shared_ptr<const Product> product;
  int quantity = 1;
};

struct Cart {
  std::vector<CartItem> items;
};

// Why a purchase (or its confirmation) failed. Unknown is 10.
enum class PurchaseFailureReason : int {
  PurchasingUnavailable = 0,
  ExistingPurchasePending = 1,
  ProductUnavailable = 2,
  SignatureInvalid = 3,
  UserCancelled = 4,
  PaymentDeclined = 5,
  DuplicateTransaction = 6,
  Unknown = 10,
};

// "PurchasingUnavailable", ..., "Unknown" (the enumerator's name).
const char* PurchaseFailureReasonName(PurchaseFailureReason reason);

enum class OrderKind : int { Pending = 0, Confirmed = 1, Failed = 2 };

struct Order {
  OrderKind kind = OrderKind::Pending;
  int id = 0;
  std::shared_ptr<const Cart> cartOrdered;  // null: the order names no cart
  std::string receipt;
  std::string transactionID;
  // Failed orders only.
  PurchaseFailureReason failureReason = PurchaseFailureReason::Unknown;
  std::string details;
};

struct ProductFetchFailure {
  std::string reason;
  std::vector<ProductDefinition> failedProducts;
};

using ProductList = std::vector<std::shared_ptr<const Product>>;

class StoreController;

// The store connection.
class StoreService {
 public:
  // Starts connecting; `done` runs later with the outcome. A failure (kUnavailable) when the
  // connection cannot start: `done` never runs then.
  engine::Status Connect(std::function<void(engine::Status)> done);
  bool IsConnected() const;
  std::function<void(const std::string& message)> onStoreDisconnected;

 private:
  friend class StoreController;
  explicit StoreService(StoreController* owner) : m_owner(owner) {}
  StoreController* m_owner;
};

class ProductService {
 public:
  // Asks for the metadata of the products; one of the two callbacks runs later.
  void FetchProducts(std::vector<ProductDefinition> definitions);
  // Every product fetched so far by this controller (a product fetched again is updated).
  const ProductList& GetProducts() const { return m_products; }
  std::function<void(const ProductList& products)> onProductsFetched;
  std::function<void(const ProductFetchFailure& failure)> onProductsFetchFailed;

 private:
  friend class StoreController;
  explicit ProductService(StoreController* owner) : m_owner(owner) {}
  StoreController* m_owner;
  ProductList m_products;
};

class PurchaseService {
 public:
  // Buys one product; later a pending order or a failed order answers.
  void PurchaseProduct(const std::string& productId);
  // Confirms a pending order; later the confirmed order (or a failed one) answers. An order that
  // is not pending answers a failed confirmation.
  void ConfirmPurchase(const Order& pendingOrder);
  // The orders waiting for confirmation, oldest first.
  std::vector<Order> GetPendingOrders() const;
  // Restores earlier transactions; `done` runs later with (success, error text).
  void RestoreTransactions(std::function<void(bool, const std::string&)> done);
  std::function<void(const Order& order)> onPurchasePending;
  std::function<void(const Order& order)> onPurchaseConfirmed;
  std::function<void(const Order& order)> onPurchaseFailed;

 private:
  friend class StoreController;
  explicit PurchaseService(StoreController* owner) : m_owner(owner) {}
  StoreController* m_owner;
};

// The controller: owns the three services. Answers reach it only while a shared_ptr holds it.
class StoreController : public std::enable_shared_from_this<StoreController> {
 public:
  static std::shared_ptr<StoreController> Create();
  ~StoreController();
  StoreController(const StoreController&) = delete;
  StoreController& operator=(const StoreController&) = delete;

  StoreService& Store() { return m_store; }
  ProductService& Products() { return m_products; }
  PurchaseService& Purchasing() { return m_purchasing; }

 private:
  friend class StoreService;
  friend class ProductService;
  friend class PurchaseService;
  friend class OrderStore;
  StoreController() : m_store(this), m_products(this), m_purchasing(this) {}
  // Runs `fn` with this controller later, when it still lives then.
  void Later(std::function<void(StoreController&)> fn);
  void Remember(const std::shared_ptr<const Product>& product);

  StoreService m_store;
  ProductService m_products;
  PurchaseService m_purchasing;
  bool m_connected = false;
};

// The store's side that tests drive.
class OrderStore {
 public:
  // Answers come this many seconds after the call (negative: never).
  static void SetDelay(double seconds);
  // Connecting cannot start (the service throws with `message`) / answers an error.
  static void FailConnectStart(std::optional<std::string> message);
  static void FailConnect(std::optional<std::string> message);
  // Fetches answer a failure with this reason.
  static void FailFetch(std::optional<std::string> reason);
  // Purchases answer a failed order with this reason and details.
  static void FailPurchase(std::optional<PurchaseFailureReason> reason, std::string details = {});
  // Confirmations answer a failed confirmation with this reason.
  static void FailConfirm(std::optional<PurchaseFailureReason> reason);
  // The store drops the connection of every living controller now: each gets its disconnect
  // notice with `message` at once.
  static void Disconnect(const std::string& message);
  // Restores: (success, error text) answered.
  static void SetRestoreAnswer(bool success, std::string error);
  // Every call the client made, in order: "Connect", "FetchProducts a,b", "PurchaseProduct a",
  // "ConfirmPurchase 3", "GetPendingOrders", "RestoreTransactions".
  static const std::vector<std::string>& Calls();
  static void Reset();
};

}  // namespace phone
