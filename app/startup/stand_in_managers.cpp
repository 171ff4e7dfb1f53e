#include "app/startup/stand_in_managers.h"

#include "engine/application.h"

namespace app {

void GameConfigManager::InitFromFile(const std::vector<std::string>& xmlList,
                                     const std::vector<std::string>& xmlSheetList,
                                     std::string_view p_language) {
  if (!xmlList.empty()) m_xmlList = xmlList;
  if (!xmlSheetList.empty()) m_xmlSheetList = xmlSheetList;
  m_language = std::string(p_language);
  m_xmlSheetList.push_back("xmlsheet_" + m_language + ".dat");
}

float GameViewUtils::CameraScale() {
  static const float scale = 1.0f;
  return scale;
}

YLGame& YLGame::Instance() {
  static YLGame game;
  return game;
}

YLSDK& YLSDK::Instance() {
  static YLSDK sdk;
  return sdk;
}

}  // namespace app
