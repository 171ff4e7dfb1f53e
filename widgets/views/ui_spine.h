// UISpine: the UI skeleton view. It asks its installed loader (loadSpineRes, set up by the panel
// manager's start-up) for a skeleton by name and shows it in the skeleton graphic on its object;
// it plays one animation at a time on track 0 with a loop flag and a completion callback (falling
// back to an idle loop, "idle_01" or "loop", when no callback was given), applies skins, fades the
// graphic in over frames, turns it grey through its own material copy ("_GrayLerp" 0), sets a mix
// between two animations and reports the end time of the current one. What is asked before the
// skeleton arrives (the skin, the animation with its loop flag and callback) is remembered and
// applied on arrival.
//
// Main thread only. Owned by its game object; the skeleton data is shared with the loader; the
// grey material copy is the view's own and goes with it. Loads and completion handlers that come
// back after the view is gone do nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/seam.h"
#include "engine/skeleton.h"
#include "ui/widget_components.h"

namespace widgets {

class UISpine : public engine::MonoBehaviour, public ui::IUISpine {
 public:
  using SpineLoaded = std::function<void(std::shared_ptr<engine::SkeletonDataAsset>)>;
  // LoadSpineRes: (texName, callBack with the skeleton data, loadGo).
  using SpineLoader =
      std::function<void(const std::string&, SpineLoaded, engine::GameObject* owner)>;
  static inline engine::Seam<SpineLoader> loadSpineRes{"UISpine.loadSpineRes"};

  void SetSpine(const std::string& tex, std::function<void()> func) override;
  void OnSpineLoadComplete(std::shared_ptr<engine::SkeletonDataAsset> asset);
  void DeleteSpine() override;
  void SetSkin(const std::string& skinName) override;
  void Play(const std::string& p_name, bool p_isloop, std::function<void()> func) override;
  void Play(int p_index, const std::string& animation, bool p_isloop, std::function<void()> func);
  void ClearPreSpine();
  void Stop() override;
  bool IsPlayingAnimation() const;
  void SpineFadeIn(float colora, int speed) override;
  void SetGray(bool isGray) override;
  void SetAnimationMix(const std::string& AniName1, const std::string& AniName2,
                       float duration) override;
  float AnimEndTime() override;

  // The skeleton data shown, none without a graphic.
  engine::SkeletonDataAsset* AnimaData() const;
  // The graphic's animation state, none without a graphic.
  engine::SkeletonAnimationState* AnimaState();
  const std::string& currentName() const { return m_current_name; }
  bool fading() const { return AddColorA >= 0.1f; }
  engine::Material* grayMaterial() const { return m_GrayMaterial.get(); }

  float AddColorA = 0;
  float AddColorASpeed = 0;
  bool isAnimationMix = false;
  std::string MixAniName1;
  std::string MixAniName2;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::SkeletonGraphic* Graphic() const { return m_Spine.get(); }
  void OnComplete(int handlerId, const std::function<void()>& func);

  engine::Handle<engine::SkeletonGraphic> m_MainSpineAnima;
  engine::Handle<engine::SkeletonGraphic> m_Spine;
  std::string m_skinName;
  engine::Handle<engine::Component> spineshadow;
  engine::TrackEntry* m_Current = nullptr;
  int m_CurrentSerial = 0;
  std::string m_current_name;
  bool m_isloop = false;
  std::function<void()> m_func;
  std::function<void()> m_funcSpineLoadDone;
  std::unique_ptr<engine::Material> m_GrayMaterial;
  // Completion handlers subscribed and not yet run, removed when the view goes.
  std::vector<int> m_handlers;
};

}  // namespace widgets
