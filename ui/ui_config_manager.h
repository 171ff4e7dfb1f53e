// UIConfigManager: the panel rules the panel manager applies (canvas layers, the auto-removal
// period, per-panel settings with a default record, per-function-type rules). The start-up fills
// it from the configuration document "panel_config". Without a configuration every access logs
// the error of uiInfo() and answers the defaults (10 / 4 / 10, no records, no rules).
//
// Main thread only. A plain singleton living for the process; the stored configuration is shared
// with whoever holds it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/singleton_base.h"

namespace ui {

struct UIPanelInfo {
  std::string name;
  int func_type = 0;
  int canvas_type = 0;
  bool auto_remove = false;
  bool use_loading = false;
  float delete_time = 10;
  bool is_mask = false;
  int loadingPriority = 900;
};

struct UIPanelInfoList {
  std::vector<std::shared_ptr<UIPanelInfo>> panel_info;
};

struct UIFuncInfo {
  int func_type = 0;
  std::shared_ptr<const std::vector<std::string>> accompanying;
  bool unexclusion = false;
  std::shared_ptr<const std::vector<int>> exclusion;
  std::shared_ptr<const std::vector<std::string>> close_accompanying;
};

struct UIFuncList {
  std::vector<std::shared_ptr<UIFuncInfo>> func_info;
};

// The folders of the Lua package lists: scripts as text, byte code on a 64-bit and on a 32-bit
// process (the Lua host picks one of them).
struct CommonSetting {
  static constexpr const char* BundleLuaFolder = "lua";
  static constexpr const char* BundleLuaFolder64 = "lua64";
  static constexpr const char* BundleLuaFolder32 = "lua32";
};

class UIConfigManager : public foundation::SingletonBase<UIConfigManager> {
 public:
  struct UIInfo {
    float inspection_frequency = 10;
    int canvas_count = 0;
    int canvas_depth = 0;
    std::shared_ptr<UIPanelInfo> default_data;
    std::shared_ptr<UIPanelInfoList> panel_list;
    std::shared_ptr<UIFuncList> func_list;
  };

  // Stores the configuration, replacing any earlier one.
  void Init(std::shared_ptr<UIInfo> info) { m_uiInfo = std::move(info); }
  // The stored configuration; null with the error "UIConfigManager.uiInfo.get mUIInfo is null.
  // Please use before Init" when none is stored.
  std::shared_ptr<UIInfo> uiInfo() const;
  // The stored values, or 10, 4 and 10 without a configuration.
  float inspection_frequency() const;
  int canvas_count() const;
  int canvas_depth() const;
  // Null for an empty name or without a configuration; the first record of the panel list with
  // exactly that name; otherwise the default record (shared by every such name; may be null).
  std::shared_ptr<UIPanelInfo> GetPanelInfo(const std::string& name) const;
  // The first rule of that function type; null without a configuration, a rule list or a match.
  std::shared_ptr<UIFuncInfo> GetFuncInfo(int func_type) const;
  // Tests only: forgets the configuration.
  void ResetForTesting() { m_uiInfo = nullptr; }

 private:
  friend class foundation::SingletonBase<UIConfigManager>;
  UIConfigManager() = default;

  std::shared_ptr<UIInfo> m_uiInfo;
};

}  // namespace ui
