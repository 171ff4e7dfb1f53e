// SpyManager: debug flags read from the file "spy.xml" in the writable local folder. Every element
// named "param" with the attributes "key" and "value" sets a flag (the first of a key wins). A
// missing or broken file gives no (or only the flags read before the fault), without a report.
//
// A plain singleton (GetInstance() from any thread); Init and the reads are main-thread only.
// Nothing calls Init at start-up, so every flag reads false until a caller runs it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/singleton_base.h"

namespace app {

class SpyManager : public foundation::SingletonBase<SpyManager> {
 public:
  static constexpr std::string_view kFileName = "spy.xml";

  // Reads the local folder's "spy.xml" into a fresh table.
  void Init();
  // The same from a given file (the file Init reads, or another one in tests).
  void InitFromFile(const std::string& path);
  // Writes nothing.
  void PrintAll() const {}

  // The value, or the empty text (also before Init).
  std::string GetValue(std::string_view key) const;
  // True only when the key is present with the value exactly "1".
  bool IsTrue(std::string_view key) const;

  // None until Init.
  std::optional<std::map<std::string, std::string, std::less<>>> spyDic;

 private:
  friend class foundation::SingletonBase<SpyManager>;
  SpyManager() = default;
};

}  // namespace app
