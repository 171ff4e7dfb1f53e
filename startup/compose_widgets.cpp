// The widgets' seams and classes: the UI components the widget operations drive, by class name
// for the panel templates; the scene loader's analytics entry; the screen adapters with the
// platform's answers (the quality white list waits for the quality settings: the top is not
// adjustable until then).
#include <string_view>

#include "app/lua_binder.h"
#include "assets/particle_info.h"
#include "platform/bi_log.h"
#include "platform/game_quality.h"
#include "platform/game_quality_setting.h"
#include "platform/native_plugin_tools.h"
#include "startup/composers.h"
#include "widgets/effects/post_effects.h"
#include "widgets/effects/q_grad_blur_anim_bindings.h"
#include "widgets/input/pointer_input_bindings.h"
#include "widgets/input/prize_wheel_bindings.h"
#include "widgets/lists/list_bindings.h"
#include "widgets/lists/loop_list_view_bindings.h"
#include "widgets/lists/warp_list_bindings.h"
#include "widgets/media/load_scence.h"
#include "widgets/media/load_web_video_mgr_bindings.h"
#include "widgets/media/video_players_bindings.h"
#include "widgets/numbers/numbers_bindings.h"
#include "widgets/screen/screen_adapters.h"
#include "widgets/text/spine_atlas_font_bindings.h"
#include "widgets/ui_widget_components.h"
#include "widgets/utilities/frame_util_bindings.h"
#include "widgets/views/ui_mesh_bindings.h"
#include "widgets/views/view_bindings.h"

namespace app {

void ComposeWidgets() {
  widgets::RegisterUIWidgetComponents();
  widgets::ProvideViewLuaBindings();
  // The effects' quality level, read by the particle instances when an effect has loaded.
  assets::GameQuality::particleLevel.Fill([] { return platform::GameQuality::ParticleLevel(); });
  widgets::LoadScence::biLogLoading.Fill(
      [](std::string_view scene, float seconds) { platform::BILog::BILogLoading(scene, seconds); });
  widgets::RegisterScreenAdapters();
  LuaBinder::Provide("SpineAtlasFont", widgets::RegisterSpineAtlasFont);
  LuaBinder::Provide("UIWarpLoopContent.OnInitializeItem",
                     widgets::RegisterUIWarpLoopContentOnInitializeItem);
  LuaBinder::Provide("UIWarpLoopContent.OnSelectIndex",
                     widgets::RegisterUIWarpLoopContentOnSelectIndex);
  LuaBinder::Provide("UIWarpMultiContent.OnInitializeItem",
                     widgets::RegisterUIWarpMultiContentOnInitializeItem);
  widgets::ScreenAdaptHooks::isNotchScreen.Fill(
      [] { return platform::NativePluginTools::IsNotchScreen(); });
  widgets::ScreenAdaptHooks::offsetSafeArea.Fill(
      [] { return static_cast<int>(platform::NativePluginTools::GetOffsetSafeArea()); });
  widgets::ScreenAdaptHooks::statusBarHidden.Fill(
      [](bool hidden) { return platform::NativePluginTools::StatusBarHidden(hidden); });
  widgets::PostEffectHooks::screenEffect.Fill([] { return platform::GameQuality::ScreenEffect(); });
  widgets::ScreenAdaptHooks::qualityWhiteList.Fill(
      [] { return platform::GameQualitySetting::GetQualityWhiteList(); });
  LuaBinder::Provide("UIMeshHelper", widgets::RegisterUIMeshHelper);
  LuaBinder::Provide("UISceneObjectHelper", widgets::RegisterUISceneObjectHelper);
  LuaBinder::Provide("QGradBlurAnim", widgets::RegisterQGradBlurAnim);
  LuaBinder::Provide("NumberScrollTx", widgets::RegisterNumberScrollTx);
  LuaBinder::Provide("ChipConverter", widgets::RegisterChipConverter);
  LuaBinder::Provide("TextSP", widgets::RegisterTextSP);
  // The drag forwarders, the animation-event bridges and the prize wheel.
  LuaBinder::Provide("UIDrag", widgets::RegisterUIDrag);
  LuaBinder::Provide("PressAndDrag", widgets::RegisterPressAndDrag);
  LuaBinder::Provide("PressAndDrag.OnDragEventHandler", widgets::RegisterPressAndDragDelegates);
  LuaBinder::Provide("UIAnimEvent", widgets::RegisterUIAnimEvent);
  LuaBinder::Provide("AniFinishCallBack", widgets::RegisterAniFinishCallBack);
  LuaBinder::Provide("AniFinishCallBack.OnFinishCallback",
                     widgets::RegisterAniFinishCallBackDelegates);
  LuaBinder::Provide("SpinRoot", widgets::RegisterSpinRoot);
  LuaBinder::Provide("SpinRoot.OnFinishCallback", widgets::RegisterSpinRootDelegates);
  LuaBinder::Provide("SpinArrow", widgets::RegisterSpinArrow);
  // The media classes and the frame-rate counters the scripts use.
  LuaBinder::Provide("VideoCtrl", widgets::RegisterVideoCtrl);
  LuaBinder::Provide("RobotVideo", widgets::RegisterRobotVideo);
  LuaBinder::Provide("PigVedio", widgets::RegisterPigVedio);
  LuaBinder::Provide("PigIcon", widgets::RegisterPigIcon);
  LuaBinder::Provide("LoadWebVideoMgr", widgets::RegisterLoadWebVideoMgr);
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_LoadWebVideoMgr",
                     widgets::RegisterLoadWebVideoMgrSingleton);
  LuaBinder::Provide("FrameUtil", widgets::RegisterFrameUtil);
  LuaBinder::Provide("UIListView", widgets::RegisterUIListView);
  LuaBinder::Provide("UIPageDotMgr", widgets::RegisterUIPageDotMgr);
  LuaBinder::Provide("UIPageView", widgets::RegisterUIPageView);
  LuaBinder::Provide("PassCardScrollView", widgets::RegisterPassCardScrollView);
  LuaBinder::Provide("UIScrollViewAssister", widgets::RegisterUIScrollViewAssister);
  LuaBinder::Provide("LoopListView.LoopListView", widgets::RegisterLoopListView);
  LuaBinder::Provide("LoopListView.LoopListViewItem", widgets::RegisterLoopListViewItem);
  LuaBinder::Provide("LoopListView.ItemPrefabConfData", widgets::RegisterItemPrefabConfData);
  LuaBinder::Provide("LoopListView.LoopListViewInitParam", widgets::RegisterLoopListViewInitParam);
  LuaBinder::Provide("LoopListView.ClickEventListener", widgets::RegisterClickEventListener);
  LuaBinder::Provide("System.Func_LoopListView_int_LoopListViewItem",
                     widgets::RegisterFuncLoopListViewIntLoopListViewItem);
  LuaBinder::Provide("System.Action_LoopListViewItem", widgets::RegisterActionLoopListViewItem);
  LuaBinder::Provide("System.Action_LoopListView_LoopListViewItem",
                     widgets::RegisterActionLoopListViewLoopListViewItem);
  LuaBinder::Provide("UIWarpContent.OnInitializeItem", widgets::RegisterUIWarpContentDelegates);
}

}  // namespace app
