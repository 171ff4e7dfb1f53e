#include "ui/ui_config_manager.h"

#include "engine/log.h"

namespace ui {

std::shared_ptr<UIConfigManager::UIInfo> UIConfigManager::uiInfo() const {
  if (!m_uiInfo) {
    engine::Debug::LogError("UIConfigManager.uiInfo.get mUIInfo is null. Please use before Init");
  }
  return m_uiInfo;
}

}  // namespace ui
