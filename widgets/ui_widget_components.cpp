#include "widgets/ui_widget_components.h"

#include "assets/particle_info.h"
#include "engine/audio_source.h"
#include "engine/component_registry.h"
#include "engine/skinned_mesh_renderer.h"
#include "engine/tween_path.h"
#include "engine/video_player.h"
#include "widgets/effects/image_mirror.h"
#include "widgets/effects/material_effects.h"
#include "widgets/effects/post_effects.h"
#include "widgets/input/ani_finish_call_back.h"
#include "widgets/input/button_base.h"
#include "widgets/input/event_trigger_listener.h"
#include "widgets/input/grid_layout_group_ex.h"
#include "widgets/input/mask_image.h"
#include "widgets/input/press_and_drag.h"
#include "widgets/input/spin_arrow.h"
#include "widgets/input/spin_root.h"
#include "widgets/input/ui_anim_event.h"
#include "widgets/input/ui_drag.h"
#include "widgets/input/ui_drag_ojbect.h"
#include "widgets/input/voice_button_ex.h"
#include "widgets/lists/click_event_listener.h"
#include "widgets/lists/item_panel.h"
#include "widgets/lists/loop_list_view.h"
#include "widgets/lists/object_cache_pool.h"
#include "widgets/lists/ui_list_view.h"
#include "widgets/lists/ui_page_view.h"
#include "widgets/lists/ui_super_scroll_view_assister.h"
#include "widgets/lists/ui_warp_content.h"
#include "widgets/lists/ui_warp_loop_content.h"
#include "widgets/lists/ui_warp_multi_content.h"
#include "widgets/media/video_players.h"
#include "widgets/numbers/auto_fade_text.h"
#include "widgets/numbers/chip_converter.h"
#include "widgets/numbers/number_scroll_tx.h"
#include "widgets/numbers/text_sp.h"
#include "widgets/numbers/ui_image_language.h"
#include "widgets/numbers/ui_time_number.h"
#include "widgets/text/chatting_inline_sprite.h"
#include "widgets/text/font_gradient.h"
#include "widgets/text/inlie_sprite_text.h"
#include "widgets/text/inlie_text.h"
#include "widgets/text/mult_text.h"
#include "widgets/text/spine_atlas_font.h"
#include "widgets/text/sprite_graphic.h"
#include "widgets/text/test_text.h"
#include "widgets/text/typewriter_effect.h"
#include "widgets/utilities/acceleration_proxy.h"
#include "widgets/utilities/capture_util.h"
#include "widgets/utilities/rig_utilities.h"
#include "widgets/utilities/small_utilities.h"
#include "widgets/views/auto_fit_text_size.h"
#include "widgets/views/avatar_rt_manager.h"
#include "widgets/views/base_anim_controller.h"
#include "widgets/views/follow_item.h"
#include "widgets/views/gold_fly_in_manager.h"
#include "widgets/views/particle_paths.h"
#include "widgets/views/per_matrix.h"
#include "widgets/views/res_anim_controller.h"
#include "widgets/views/spineshadow.h"
#include "widgets/views/ui_mesh.h"
#include "widgets/views/ui_particle.h"
#include "widgets/views/ui_sort.h"
#include "widgets/views/ui_spine.h"
#include "widgets/views/ui_texture.h"

namespace widgets {

void RegisterUIWidgetComponents() {
  engine::ComponentRegistry::Register<EventTriggerListener>("EventTriggerListener");
  engine::ComponentRegistry::Register<VoiceButtonEX>("VoiceButtonEX");
  engine::ComponentRegistry::Register<AutoFitTextSize>("AutoFitTextSize");
  engine::ComponentRegistry::Register<SpriteGraphic>("SpriteGraphic");
  engine::ComponentRegistry::Register<InlieText>("InlieText");
  engine::ComponentRegistry::Register<SpineAtlasFont>("SpineAtlasFont");
  engine::ComponentRegistry::Register<FontGradient>("FontGradient");
  engine::ComponentRegistry::Register<TypewriterEffect>("TypewriterEffect");
  engine::ComponentRegistry::Register<WordSpace>("WordSpace");
  engine::ComponentRegistry::Register<TestText>("TestText");
  engine::ComponentRegistry::Register<MultText>("MultText");
  engine::ComponentRegistry::Register<InlieSpriteText>("InlieSpriteText");
  engine::ComponentRegistry::Register<SpriteGraphicManager>("SpriteGraphicManager");
  engine::ComponentRegistry::Register<InlineSpriteManager>("InlineSpriteManager");
  engine::ComponentRegistry::Register<ChattingInlineSprite>("ChattingInlineSprite");
  engine::ComponentRegistry::Register<ChattingInlineSprite_new>("ChattingInlineSprite_new");
  engine::ComponentRegistry::Register<GridLayoutGroupEx>("GridLayoutGroupEx");
  engine::ComponentRegistry::Register<UISpine>("UISpine");
  engine::ComponentRegistry::Register<UIParticle>("UIParticle");
  engine::ComponentRegistry::Register<BaseAnimController>("BaseAnimController");
  engine::ComponentRegistry::Register<ResAnimController>("ResAnimController");
  engine::ComponentRegistry::Register<FloatTextAnimController>("FloatTextAnimController");
  engine::ComponentRegistry::Register<FollowItem>("FollowItem");
  engine::ComponentRegistry::Register<UIWarpContent>("UIWarpContent");
  engine::ComponentRegistry::Register<UIListView>("UIListView");
  engine::ComponentRegistry::Register<UIPageDotMgr>("UIPageDotMgr");
  engine::ComponentRegistry::Register<UIPageView>("UIPageView");
  engine::ComponentRegistry::Register<PassCardScrollView>("PassCardScrollView");
  engine::ComponentRegistry::Register<LoopListView>("LoopListView");
  engine::ComponentRegistry::Register<ClickEventListener>("ClickEventListener");
  engine::ComponentRegistry::Register<UISuperScrollViewAssister>("UISuperScrollViewAssister");
  engine::ComponentRegistry::Register<UISuperScrollViewGallery>("UISuperScrollViewGallery");
  engine::ComponentRegistry::Register<UIWarpMultiContent>("UIWarpMultiContent");
  engine::ComponentRegistry::Register<UIWarpMultiContentItem>("UIWarpMultiContentItem");
  engine::ComponentRegistry::Register<UIWarpLoopContent>("UIWarpLoopContent");
  engine::ComponentRegistry::Register<UIWarpLoopContentItem>("UIWarpLoopContentItem");
  engine::ComponentRegistry::Register<ObjectCache>("ObjectCache");
  engine::ComponentRegistry::Register<LuaItem>("LuaItem");
  engine::ComponentRegistry::Register<ObjectCachePool>("ObjectCachePool");
  engine::ComponentRegistry::Register<ItemPanel>("ItemPanel");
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
  engine::ComponentRegistry::Register<ChipInfo>("ChipInfo");
  engine::ComponentRegistry::Register<NumberScrollTx>("NumberScrollTx");
  engine::ComponentRegistry::Register<TextSP>("TextSP");
  engine::ComponentRegistry::Register<UIImage_Language>("UIImage_Language");
  engine::ComponentRegistry::Register<AutoFadeText>("AutoFadeText");
  engine::ComponentRegistry::Register<UITimeNumber>("UITimeNumber");
  // Buttons, pointer input, the guide mask and the prize wheel.
  engine::ComponentRegistry::Register<UIDrag>("UIDrag");
  engine::ComponentRegistry::Register<PressAndDrag>("PressAndDrag");
  engine::ComponentRegistry::Register<UIAnimEvent>("UIAnimEvent");
  engine::ComponentRegistry::Register<AniFinishCallBack>("AniFinishCallBack");
  engine::ComponentRegistry::Register<MaskImage>("MaskImage");
  engine::ComponentRegistry::Register<SpinRoot>("SpinRoot");
  engine::ComponentRegistry::Register<SpinArrow>("SpinArrow");
  engine::ComponentRegistry::Register<SpinColider>("SpinColider");
  engine::ComponentRegistry::Register<GameUI::ButtonBase>("ButtonBase");
  engine::ComponentRegistry::Register<GameUI::ButtonColor>("ButtonColor");
  engine::ComponentRegistry::Register<GameUI::ButtonScale>("ButtonScale");
  engine::ComponentRegistry::Register<GameUI::ButtonTween>("ButtonTween");
  engine::ComponentRegistry::Register<UIButtonEffect>("UIButtonEffect");
  engine::ComponentRegistry::Register<UIDragOjbect>("UIDragOjbect");
  engine::ComponentRegistry::Register<UIParticleCallback>("UIParticleCallback");
  engine::ComponentRegistry::Register<GoldFlyInManager>("GoldFlyInManager");
  engine::ComponentRegistry::Register<GoldParticleSystem>("GoldParticleSystem");
  engine::ComponentRegistry::Register<ParticleSystemFly>("ParticleSystemFly");
  engine::ComponentRegistry::Register<GoldFlyIn>("GoldFlyIn");
  engine::ComponentRegistry::Register<ParticlePath>("ParticlePath");
  engine::ComponentRegistry::Register<ParticleSystemPlayer>("ParticleSystemPlayer");
  engine::ComponentRegistry::Register<assets::ParticleInfo>("ParticleInfo");
  engine::ComponentRegistry::Register<UIChipPlayParticle>("UIChipPlayParticle");
  engine::ComponentRegistry::Register<RendeQueueUpdate>("RendeQueueUpdate");
  engine::ComponentRegistry::Register<Spineshadow>("Spineshadow");
  engine::ComponentRegistry::Register<PerMatrix>("PerMatrix");
  engine::ComponentRegistry::Register<assets::FxSetting>("FxSetting");
  engine::ComponentRegistry::Register<UISort>("UISort");
  engine::ComponentRegistry::Register<BaseLayer>("BaseLayer");
  engine::ComponentRegistry::Register<BaseLayerManager>("BaseLayerManager");
  engine::ComponentRegistry::Register<UIRendererOrder>("UIRendererOrder");
  // Media and small utilities.
  engine::ComponentRegistry::Register<engine::AudioSource>("AudioSource");
  engine::ComponentRegistry::Register<engine::AudioListener>("AudioListener");
  engine::ComponentRegistry::Register<engine::VideoPlayer>("VideoPlayer");
  engine::ComponentRegistry::Register<engine::VideoDisplay>("VideoDisplay");
  engine::ComponentRegistry::Register<VideoCtrl>("VideoCtrl");
  engine::ComponentRegistry::Register<RobotVideo>("RobotVideo");
  engine::ComponentRegistry::Register<PigVedio>("PigVedio");
  engine::ComponentRegistry::Register<PigIcon>("PigIcon");
  engine::ComponentRegistry::Register<FPSInfo>("FPSInfo");
  engine::ComponentRegistry::Register<DontDestroy>("DontDestroy");
  engine::ComponentRegistry::Register<Waypoints>("Waypoints");
  engine::ComponentRegistry::Register<TweenMoveCtrl>("TweenMoveCtrl");
  engine::ComponentRegistry::Register<IconAtlasHandle>("IconAtlasHandle");
  engine::ComponentRegistry::Register<RTUtility>("RTUtility");
  engine::ComponentRegistry::Register<SaveBoneTrf>("SaveBoneTrf");
  engine::ComponentRegistry::Register<UiInView>("UiInView");
  engine::ComponentRegistry::Register<AccelerationProxy>("AccelerationProxy");
  engine::ComponentRegistry::Register<BoneInfo>("BoneInfo");
  engine::ComponentRegistry::Register<TweenPathPoint>("TweenPathPoint");
  engine::ComponentRegistry::Register<CaptureUtil>("CaptureUtil");
  engine::ComponentRegistry::Register<engine::SkinnedMeshRenderer>("SkinnedMeshRenderer");
  engine::ComponentRegistry::Register<engine::TweenPath>("TweenPath");
}

}  // namespace widgets
