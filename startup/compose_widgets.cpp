// The widgets' seams and classes: the UI components the widget operations drive, by class name
// for the panel templates; the scene loader's analytics entry; the screen adapters with the
// platform's answers (the quality white list waits for the quality settings: the top is not
// adjustable until then).
#include <string_view>

#include "app/lua_binder.h"
#include "platform/bi_log.h"
#include "platform/native_plugin_tools.h"
#include "startup/composers.h"
#include "widgets/lists/list_bindings.h"
#include "widgets/load_scence.h"
#include "widgets/screen_adapters.h"
#include "widgets/ui_widget_components.h"

namespace app {

void ComposeWidgets() {
  widgets::RegisterUIWidgetComponents();
  widgets::LoadScence::biLogLoading.Fill(
      [](std::string_view scene, float seconds) { platform::BILog::BILogLoading(scene, seconds); });
  widgets::RegisterScreenAdapters();
  widgets::ScreenAdaptHooks::isNotchScreen.Fill(
      [] { return platform::NativePluginTools::IsNotchScreen(); });
  widgets::ScreenAdaptHooks::offsetSafeArea.Fill(
      [] { return static_cast<int>(platform::NativePluginTools::GetOffsetSafeArea()); });
  widgets::ScreenAdaptHooks::statusBarHidden.Fill(
      [](bool hidden) { return platform::NativePluginTools::StatusBarHidden(hidden); });
  LuaBinder::Provide("UIListView", widgets::RegisterUIListView);
  LuaBinder::Provide("UIPageDotMgr", widgets::RegisterUIPageDotMgr);
  LuaBinder::Provide("UIPageView", widgets::RegisterUIPageView);
  LuaBinder::Provide("PassCardScrollView", widgets::RegisterPassCardScrollView);
  LuaBinder::Provide("UIScrollViewAssister", widgets::RegisterUIScrollViewAssister);
  LuaBinder::Provide("UIWarpContent.OnInitializeItem", widgets::RegisterUIWarpContentDelegates);
}

}  // namespace app
