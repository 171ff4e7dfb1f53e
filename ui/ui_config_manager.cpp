#include "ui/ui_config_manager.h"

#include "engine/log.h"
#include "engine/seam.h"

namespace ui {

std::shared_ptr<UIConfigManager::UIInfo> UIConfigManager::uiInfo() const {
  if (!m_uiInfo) {
    engine::Debug::LogError("UIConfigManager.uiInfo.get mUIInfo is null. Please use before Init");
  }
  return m_uiInfo;
}

float UIConfigManager::inspection_frequency() const {
  auto info = uiInfo();
  return info ? info->inspection_frequency : 10;
}

int UIConfigManager::canvas_count() const {
  auto info = uiInfo();
  return info ? info->canvas_count : 4;
}

int UIConfigManager::canvas_depth() const {
  auto info = uiInfo();
  return info ? info->canvas_depth : 10;
}

std::shared_ptr<UIPanelInfo> UIConfigManager::GetPanelInfo(const std::string& name) const {
  if (name.empty()) return nullptr;
  auto info = uiInfo();
  if (!info) return nullptr;
  if (info->panel_list)
    for (const auto& p : info->panel_list->panel_info)
      if (p && p->name == name) return p;
  return info->default_data;
}

std::shared_ptr<UIFuncInfo> UIConfigManager::GetFuncInfo(int func_type) const {
  auto info = uiInfo();
  if (!info || !info->func_list) return nullptr;
  for (const auto& f : info->func_list->func_info)
    if (f && f->func_type == func_type) return f;
  return nullptr;
}

}  // namespace ui

namespace ui {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"ui.UIConfigManager rules", engine::ResetLayer::Ui,
                                         [] { UIConfigManager::GetInstance()->ResetForTesting(); }};

}  // namespace
}  // namespace ui
