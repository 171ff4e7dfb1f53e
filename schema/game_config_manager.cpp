#include "schema/game_config_manager.h"

namespace schema {

void GameConfigManager::InitFromFile(const std::vector<std::string>& xmlList,
                                     const std::vector<std::string>& xmlSheetList,
                                     std::string_view p_language) {
  if (!xmlList.empty()) m_xmlList = xmlList;
  if (!xmlSheetList.empty()) m_xmlSheetList = xmlSheetList;
  m_language = std::string(p_language);
  m_xmlSheetList.push_back("xmlsheet_" + m_language + ".dat");
}

}  // namespace schema
