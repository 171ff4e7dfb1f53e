#include "widgets/ui_widget_components.h"

#include "engine/component_registry.h"
#include "widgets/auto_fit_text_size.h"
#include "widgets/avatar_rt_manager.h"
#include "widgets/base_anim_controller.h"
#include "widgets/effects/image_mirror.h"
#include "widgets/effects/material_effects.h"
#include "widgets/effects/post_effects.h"
#include "widgets/event_trigger_listener.h"
#include "widgets/follow_item.h"
#include "widgets/grid_layout_group_ex.h"
#include "widgets/res_anim_controller.h"
#include "widgets/sprite_graphic.h"
#include "widgets/ui_particle.h"
#include "widgets/ui_spine.h"
#include "widgets/ui_texture.h"
#include "widgets/ui_warp_content.h"
#include "widgets/ui_warp_loop_content.h"
#include "widgets/ui_warp_multi_content.h"
#include "widgets/views/ui_mesh.h"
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
  engine::ComponentRegistry::Register<UIWarpMultiContent>("UIWarpMultiContent");
  engine::ComponentRegistry::Register<UIWarpLoopContent>("UIWarpLoopContent");
  engine::ComponentRegistry::Register<UITexture>("UITexture");
  engine::ComponentRegistry::Register<AvatarRtManager>("AvatarRtManager");
  engine::ComponentRegistry::Register<UIMesh>("UIMesh");
  engine::ComponentRegistry::Register<UIMeshClip>("UIMeshClip");
  engine::ComponentRegistry::Register<ImageMirror>("ImageMirror");
  engine::ComponentRegistry::Register<CircleImage>("CircleImage");
  engine::ComponentRegistry::Register<TimeGradient>("TimeGradient");
  engine::ComponentRegistry::Register<UIRectClip>("UIRectClip");
  engine::ComponentRegistry::Register<RTMaterialClip>("RTMaterialClip");
  engine::ComponentRegistry::Register<UIParticleAdapterResolution>("UIParticleAdapterResolution");
  engine::ComponentRegistry::Register<CloneNewMaterial>("CloneNewMaterial");
  engine::ComponentRegistry::Register<QGradBlurAnim>("QGradBlurAnim");
  engine::ComponentRegistry::Register<QFlashLogoAnimation>("QFlashLogoAnimation");
  engine::ComponentRegistry::Register<QNewFlashLogoAnimation>("QNewFlashLogoAnimation");
  engine::ComponentRegistry::Register<BloomMobile>("BloomMobile");
  engine::ComponentRegistry::Register<DepthOfFieldMobile>("DepthOfFieldMobile");
  engine::ComponentRegistry::Register<FXAAEffect>("FXAAEffect");
  engine::ComponentRegistry::Register<GaussianBlur>("GaussianBlur");
}

}  // namespace widgets
