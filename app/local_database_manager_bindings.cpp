#include "app/local_database_manager_bindings.h"

#include <optional>
#include <string>

#include "app/local_database_manager.h"
#include "engine/component.h"

namespace app {
namespace {

using M = LocalDatabaseManager;

void SetString(const std::string& key, const std::string& value) {
  M::SetStringDatabase(key, value);
}
std::string GetString(const std::string& key, std::optional<std::string>) {
  return M::GetStringDatabase(key);
}
void SetInt(const std::string& key, int value) { M::SetIntDatabase(key, value); }
int GetInt(const std::string& key, std::optional<int>) {
  int value = 0;
  M::GetIntDatabase(key, value);
  return value;
}
void SetBool(const std::string& key, bool value) { M::SetBoolDatabase(key, value); }
bool GetBool(const std::string& key, std::optional<bool>) {
  bool value = false;
  M::GetBoolDatabase(key, value);
  return value;
}
bool Exist(const std::string& key) { return M::ExistKey(key); }
void Delete(const std::string& key) { M::DeleteKey(key); }

// The same operation as an instance member (manager:Op(...)), the object being ignored.
template <auto Op, class... A>
auto OnInstance() {
  return [](M&, A... a) { return Op(a...); };
}

}  // namespace

void RegisterLocalDatabaseManager(bridge::Binder& binder) {
  using S = const std::string&;
  auto cls = binder.BeginClass<M, engine::MonoBehaviour>("LocalDatabaseManager");
  // The methods first: a static function of the same name then takes the class table's slot and
  // leaves the method to the instances.
  cls.Method("SetStringDatabase", OnInstance<&SetString, S, S>())
      .Method("GetStringDatabase", OnInstance<&GetString, S, std::optional<std::string>>())
      .Method("SetIntDatabase", OnInstance<&SetInt, S, int>())
      .Method("GetIntDatabase", OnInstance<&GetInt, S, std::optional<int>>())
      .Method("SetBoolDatabase", OnInstance<&SetBool, S, bool>())
      .Method("GetBoolDatabase", OnInstance<&GetBool, S, std::optional<bool>>())
      .Method("ExistKey", OnInstance<&Exist, S>())
      .Method("DeleteKey", OnInstance<&Delete, S>());
  cls.Function("SetStringDatabase", &SetString)
      .Function("GetStringDatabase", &GetString)
      .Function("SetIntDatabase", &SetInt)
      .Function("GetIntDatabase", &GetInt)
      .Function("SetBoolDatabase", &SetBool)
      .Function("GetBoolDatabase", &GetBool)
      .Function("ExistKey", &Exist)
      .Function("DeleteKey", &Delete)
      .EndClass();
}

}  // namespace app
