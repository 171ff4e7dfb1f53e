// PanelManager: the panel manager, in the least form the start-up needs until the UI framework
// builds it: a component singleton (added in start-up step 4, released first at quit) that
// counts its Initialize() calls, and the hooks that the panel set-up installs (the call-into-Lua
// adapter, the camera scale, the head-position query, the guide event ids, the panel-active
// notice) and its release clears.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); the adapter is
// borrowed (the Lua manager).
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "engine/math.h"
#include "foundation/component_singleton.h"

namespace app {
class ICallLuaFuncAdapter;
}  // namespace app

namespace ui {

class PanelManager : public foundation::ComponentSingleton<PanelManager> {
 public:
  static inline app::ICallLuaFuncAdapter* callLuaFuncAdapter = nullptr;
  static inline std::function<float()> getCameraScale;
  static inline std::function<std::optional<engine::Vector3>(unsigned)> getGetHeadPosition;
  static inline std::optional<int> GameEventID_Task_GuideImageGrayChange;
  static inline std::optional<int> GameEventID_Task_GuideObjActiveChange;

  std::function<void(std::string_view panelName, bool active)> onSetPanelActive;

  virtual void Initialize() { ++m_initializeCalls; }
  int initializeCalls() const { return m_initializeCalls; }

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  int m_initializeCalls = 0;
};

}  // namespace ui
