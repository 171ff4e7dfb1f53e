#include "app/local_database_manager_bindings.h"

#include <optional>
#include <string>

#include "app/local_database_manager.h"

namespace app {

void RegisterLocalDatabaseManager(bridge::Binder& binder) {
  using M = LocalDatabaseManager;
  binder.BeginStaticLib("LocalDatabaseManager")
      .Function("SetStringDatabase",
                [](const std::string& key, const std::string& value) {
                  M::SetStringDatabase(key, value);
                })
      .Function("GetStringDatabase",
                [](const std::string& key, std::optional<std::string>) {
                  return M::GetStringDatabase(key);
                })
      .Function("SetIntDatabase",
                [](const std::string& key, int value) { M::SetIntDatabase(key, value); })
      .Function("GetIntDatabase",
                [](const std::string& key, std::optional<int>) {
                  int value = 0;
                  M::GetIntDatabase(key, value);
                  return value;
                })
      .Function("SetBoolDatabase",
                [](const std::string& key, bool value) { M::SetBoolDatabase(key, value); })
      .Function("GetBoolDatabase",
                [](const std::string& key, std::optional<bool>) {
                  bool value = false;
                  M::GetBoolDatabase(key, value);
                  return value;
                })
      .Function("ExistKey", [](const std::string& key) { return M::ExistKey(key); })
      .Function("DeleteKey", [](const std::string& key) { M::DeleteKey(key); })
      .EndStaticLib();
}

}  // namespace app
