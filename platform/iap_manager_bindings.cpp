#include "platform/iap_manager_bindings.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/lua_binder.h"
#include "app/singleton_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "platform/iap_manager.h"

namespace platform {
namespace {

CustomProduct ToCustom(const phone::Product& p) {
  return {p.definition.id, p.metadata.isoCurrencyCode, p.metadata.localizedPriceString};
}

void RegisterCustomProduct(bridge::Binder& b) {
  b.BeginClass<CustomProduct>("CustomProduct")
      .Constructor<>()
      .Field("ProductId", &CustomProduct::ProductId)
      .Field("Currency", &CustomProduct::Currency)
      .Field("Price", &CustomProduct::Price)
      .EndClass();
}

void RegisterIapSingleton(bridge::Binder& b) {
  app::RegisterComponentSingleton<IAPManager>(b, "ComponentSingleton_IAPManager");
}

void RegisterIapManager(bridge::Binder& b) {
  using M = IAPManager;
  b.BeginClass<M, foundation::ComponentSingleton<M>>("IAPManager")
      .Method("AddProduct",
              [](M& m, const std::vector<std::string>& storeIDs,
                 std::optional<bridge::LuaFunction> callback) {
                M::ProductsCallback fun;
                if (callback && callback->IsValid())
                  fun = [cb = std::move(*callback)](const std::vector<CustomProduct>& list) {
                    cb.Call(list);
                  };
                m.AddProduct(storeIDs, std::move(fun));
              })
      .Method("IsInitialized", [](M& m) { return m.IsInitialized(); })
      .Method("BuyProductByID",
              [](M& m, const std::string& id, const std::string& payload,
                 std::optional<bridge::LuaFunction> callback) {
                M::PurchaseCallback fun;
                if (callback && callback->IsValid())
                  fun = [cb = std::move(*callback)](const phone::Product* product) {
                    if (product)
                      cb.Call(ToCustom(*product));
                    else
                      cb.Call();
                  };
                m.BuyProductByID(id, payload, std::move(fun));
              })
      .Method("DoConfirmPendingPurchaseByID",
              [](M& m, const std::string& productId) { m.DoConfirmPendingPurchaseByID(productId); })
      .Method("RestorePurchases", [](M& m) { m.RestorePurchases(); })
      .Property("Products",
                [](M& m) {
                  std::vector<CustomProduct> out;
                  for (const auto& p : m.Products())
                    if (p) out.push_back(ToCustom(*p));
                  return out;
                })
      .EndClass();
}

}  // namespace

void ProvideIapLuaBindings(bool provide) {
  app::LuaBinder::Provide("IAPManager", provide ? app::LuaRegisterFn(RegisterIapManager) : nullptr);
  app::LuaBinder::Provide("CustomProduct",
                          provide ? app::LuaRegisterFn(RegisterCustomProduct) : nullptr);
  app::LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_IAPManager",
                          provide ? app::LuaRegisterFn(RegisterIapSingleton) : nullptr);
}

}  // namespace platform
