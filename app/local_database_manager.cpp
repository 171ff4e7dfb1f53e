#include "app/local_database_manager.h"

#include "engine/player_prefs.h"

namespace app {

using engine::PlayerPrefs;

void LocalDatabaseManager::SetStringDatabase(std::string_view key, std::string_view value) {
  if (key.empty()) return;
  PlayerPrefs::SetString(key, value);
  PlayerPrefs::Save();
}

std::string LocalDatabaseManager::GetStringDatabase(std::string_view key) {
  if (key.empty()) return {};
  return PlayerPrefs::GetString(key, {});
}

void LocalDatabaseManager::GetStringDatabase(std::string_view key, std::string& value) {
  value = GetStringDatabase(key);
}

void LocalDatabaseManager::SetIntDatabase(std::string_view key, int value) {
  if (key.empty()) return;
  PlayerPrefs::SetInt(key, value);
  PlayerPrefs::Save();
}

void LocalDatabaseManager::GetIntDatabase(std::string_view key, int& value) {
  value = key.empty() ? 0 : PlayerPrefs::GetInt(key, 0);
}

void LocalDatabaseManager::SetBoolDatabase(std::string_view key, bool value) {
  SetIntDatabase(key, value ? 1 : 0);
}

void LocalDatabaseManager::GetBoolDatabase(std::string_view key, bool& value) {
  int stored = 0;
  GetIntDatabase(key, stored);
  value = stored != 0;
}

bool LocalDatabaseManager::ExistKey(std::string_view key) { return PlayerPrefs::HasKey(key); }

void LocalDatabaseManager::DeleteKey(std::string_view key) { PlayerPrefs::DeleteKey(key); }

}  // namespace app
