#include "widgets/ui_widget_components.h"

#include "engine/component_registry.h"
#include "widgets/auto_fit_text_size.h"
#include "widgets/avatar_rt_manager.h"
#include "widgets/base_anim_controller.h"
#include "widgets/event_trigger_listener.h"
#include "widgets/follow_item.h"
#include "widgets/grid_layout_group_ex.h"
#include "widgets/lists/loop_list_view.h"
#include "widgets/lists/ui_list_view.h"
#include "widgets/lists/ui_page_view.h"
#include "widgets/lists/ui_super_scroll_view_assister.h"
#include "widgets/lists/ui_warp_content.h"
#include "widgets/res_anim_controller.h"
#include "widgets/sprite_graphic.h"
#include "widgets/ui_particle.h"
#include "widgets/ui_spine.h"
#include "widgets/ui_texture.h"
#include "widgets/ui_warp_loop_content.h"
#include "widgets/ui_warp_multi_content.h"
#include "widgets/voice_button_ex.h"

namespace widgets {

void RegisterUIWidgetComponents() {
  engine::ComponentRegistry::Register<EventTriggerListener>("EventTriggerListener");
  engine::ComponentRegistry::Register<VoiceButtonEX>("VoiceButtonEX");
  engine::ComponentRegistry::Register<AutoFitTextSize>("AutoFitTextSize");
  engine::ComponentRegistry::Register<SpriteGraphic>("SpriteGraphic");
  engine::ComponentRegistry::Register<GridLayoutGroupEx>("GridLayoutGroupEx");
  engine::ComponentRegistry::Register<UISpine>("UISpine");
  engine::ComponentRegistry::Register<UIParticle>("UIParticle");
  engine::ComponentRegistry::Register<BaseAnimController>("BaseAnimController");
  engine::ComponentRegistry::Register<ResAnimController>("ResAnimController");
  engine::ComponentRegistry::Register<FollowItem>("FollowItem");
  engine::ComponentRegistry::Register<UIWarpContent>("UIWarpContent");
  engine::ComponentRegistry::Register<UIListView>("UIListView");
  engine::ComponentRegistry::Register<UIPageDotMgr>("UIPageDotMgr");
  engine::ComponentRegistry::Register<UIPageView>("UIPageView");
  engine::ComponentRegistry::Register<PassCardScrollView>("PassCardScrollView");
  engine::ComponentRegistry::Register<LoopListView>("LoopListView");
  engine::ComponentRegistry::Register<UISuperScrollViewAssister>("UISuperScrollViewAssister");
  engine::ComponentRegistry::Register<UISuperScrollViewGallery>("UISuperScrollViewGallery");
  engine::ComponentRegistry::Register<UIWarpMultiContent>("UIWarpMultiContent");
  engine::ComponentRegistry::Register<UIWarpLoopContent>("UIWarpLoopContent");
  engine::ComponentRegistry::Register<UITexture>("UITexture");
  engine::ComponentRegistry::Register<AvatarRtManager>("AvatarRtManager");
}

}  // namespace widgets
