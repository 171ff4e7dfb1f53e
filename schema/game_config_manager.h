// GameConfigManager: the configuration store. Until the schema subsystem builds it, this is the
// least the start-up needs of it: a component singleton (added in start-up step 1) that keeps the
// group-file lists and the language it was started with.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); the lists it
// returns are its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/component_singleton.h"

namespace schema {

class GameConfigManager : public foundation::ComponentSingleton<GameConfigManager> {
 public:
  // Keeps the non-empty lists and the language, then adds the language's sheet file
  // ("xmlsheet_{0}.dat").
  void InitFromFile(const std::vector<std::string>& xmlList,
                    const std::vector<std::string>& xmlSheetList, std::string_view p_language);
  const std::vector<std::string>& xmlList() const { return m_xmlList; }
  const std::vector<std::string>& xmlSheetList() const { return m_xmlSheetList; }
  const std::string& language() const { return m_language; }

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  std::vector<std::string> m_xmlList;
  std::vector<std::string> m_xmlSheetList;
  std::string m_language;
};

}  // namespace schema
