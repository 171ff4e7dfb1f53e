// SpyConfig: a set of debug flags by name (text to text). A plain record with no behaviour; any
// thread, owned by whoever holds it.
#pragma once

#include <map>
#include <string>

namespace app {

class SpyConfig {
 public:
  std::map<std::string, std::string> spyConfigs;
};

}  // namespace app
