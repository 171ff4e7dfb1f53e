// LocalDatabaseManager: the scripts' and the host's local key-value database, a manager
// component whose operations are static and work on the engine's persisted settings store.
//
// Main thread only (the settings store is). Every write saves the store at once; an empty key is
// ignored on writes and reads as the default. Results are returned by value.
#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"

namespace app {

class LocalDatabaseManager : public engine::MonoBehaviour {
 public:
  static void SetStringDatabase(std::string_view key, std::string_view value);
  // The stored text; empty for an empty or absent key (or one holding another type).
  static std::string GetStringDatabase(std::string_view key);
  static void GetStringDatabase(std::string_view key, std::string& value);

  static void SetIntDatabase(std::string_view key, int value);
  // 0 for an empty or absent key.
  static void GetIntDatabase(std::string_view key, int& value);

  // Stored as the integer 1 or 0.
  static void SetBoolDatabase(std::string_view key, bool value);
  // False for an empty or absent key; else whether the stored integer is not 0.
  static void GetBoolDatabase(std::string_view key, bool& value);

  static bool ExistKey(std::string_view key);
  // Removes the key; the store is saved with the next write.
  static void DeleteKey(std::string_view key);
};

}  // namespace app
