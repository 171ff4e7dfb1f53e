// UISpine: the UI skeleton widget. It asks its installed loader (loadSpineRes, set up by the
// panel manager's start-up) for a skeleton by name and shows it in the skeleton graphic on its
// object; it plays animations by name on track 0 with a loop flag and a completion callback,
// applies skins, fades in, turns grey, mixes animations and reports the end time of the current
// one. What is asked before the skeleton arrives (the skin, the animation with its loop flag and
// callback) is remembered and applied on arrival.
//
// Main thread only. Owned by its game object; the skeleton data is shared with the loader.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/seam.h"
#include "engine/skeleton.h"
#include "ui/widget_components.h"

namespace widgets {

class UISpine : public engine::MonoBehaviour, public ui::IUISpine {
 public:
  using SpineLoaded = std::function<void(std::shared_ptr<engine::SkeletonDataAsset>)>;
  // (skeleton name, callback with the skeleton data, owner object).
  using SpineLoader =
      std::function<void(const std::string&, SpineLoaded, engine::GameObject* owner)>;
  static inline engine::Seam<SpineLoader> loadSpineRes{"UISpine.loadSpineRes"};

  void SetSpine(const std::string& spineName, std::function<void()> callback) override;
  void SetSkin(const std::string& skinName) override;
  void Play(const std::string& animName, bool loop, std::function<void()> callback) override;
  void Stop() override;
  void DeleteSpine() override;
  void SpineFadeIn(float alpha, int speed) override;
  void SetGray(bool isGray) override;
  void SetAnimationMix(const std::string& name1, const std::string& name2, float duration) override;
  float AnimEndTime() override;

  // The graphic on this object, added when missing.
  engine::SkeletonGraphic* Graphic();
  const std::string& currentName() const { return m_curName; }
  bool fading() const { return m_fadeSpeed > 0; }

  void Update() override;

 private:
  void OnSpineLoaded(const std::string& spineName, std::shared_ptr<engine::SkeletonDataAsset> data);
  bool HasSkeleton();

  std::string m_curName;
  bool m_loop = false;
  std::function<void()> m_playCallback;
  std::function<void()> m_readyCallback;
  std::string m_skin;
  std::string m_requested;
  // The fade-in: alpha rises by 0.1 every 1/speed seconds while m_fadeSpeed > 0.
  int m_fadeSpeed = 0;
  float m_fadeClock = 0;
};

}  // namespace widgets
