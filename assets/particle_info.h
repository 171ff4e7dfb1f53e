// The effect templates' own components, as the effect holders (assets/particle_instance.h) use
// them, and the particle quality level they apply:
// - ParticleInfo: the objects an effect switches off (m_StopList) and on (m_OpenList) when its
//   delayed action runs (DoAction), switched back by Reset, and the delayed-open time
//   (m_DelayOpen, seconds) a holder reports as its delay before destroying; IsDynamic and
//   duration are the effect's authored data, not read.
// - FxSetting: parts of an effect (mFxConfList) with a bit mask of the particle levels they show
//   at (bit n: level n, FxLevel Low 0, Med 1, High 2); ApplyFx(level) activates those whose mask
//   has bit (level mod 32) and deactivates the others; ApplyFx2Low destroys the others instead.
// - GameQuality::ParticleLevel(): the particle-effect level of the current quality row, read
//   through the seam "GameQuality.ParticleLevel" that the start-up fills from the platform's
//   quality settings; 1 while the seam is empty.
// Copies of a template point their lists at the copy's own objects.
//
// Main thread only. The components belong to their scene objects; the lists hold handles, so a
// destroyed entry reads null and is skipped.
#pragma once

#include <functional>
#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/seam.h"

namespace assets {

class ParticleInfo final : public engine::Component {
 public:
  bool IsDynamic = false;
  float duration = 2;
  std::vector<engine::Handle<engine::GameObject>> m_StopList;
  std::vector<engine::Handle<engine::GameObject>> m_OpenList;
  float m_DelayOpen = 0;

  void DoAction() {
    for (auto& go : m_StopList)
      if (go) go->SetActive(false);
    for (auto& go : m_OpenList)
      if (go) go->SetActive(true);
  }
  void Reset() {
    for (auto& go : m_StopList)
      if (go) go->SetActive(true);
    for (auto& go : m_OpenList)
      if (go) go->SetActive(false);
  }

  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override {
    const auto& s = static_cast<const ParticleInfo&>(source);
    IsDynamic = s.IsDynamic;
    duration = s.duration;
    m_StopList.clear();
    m_OpenList.clear();
    for (const auto& go : s.m_StopList) m_StopList.push_back(map.Map(go));
    for (const auto& go : s.m_OpenList) m_OpenList.push_back(map.Map(go));
    m_DelayOpen = s.m_DelayOpen;
  }
};

class FxSetting final : public engine::Component {
 public:
  enum class FxLevel { Start = -1, Low = 0, Med = 1, High = 2, End = 3 };
  struct FxConf {
    engine::Handle<engine::GameObject> go;
    int fxlevel = 0;  // bit mask of levels
    bool IsPlay(int level) const {
      const unsigned bit = static_cast<unsigned>(((level % 32) + 32) % 32);
      return ((static_cast<unsigned>(fxlevel) >> bit) & 1u) != 0;
    }
  };
  std::vector<FxConf> mFxConfList;

  void ApplyFx(int level) {
    for (auto& conf : mFxConfList)
      if (conf.go) conf.go->SetActive(conf.IsPlay(level));
  }
  // As ApplyFx, but a part not shown is destroyed and its entry forgets it.
  void ApplyFx2Low(int level) {
    for (auto& conf : mFxConfList) {
      engine::GameObject* go = conf.go.get();
      if (!go) continue;
      if (conf.IsPlay(level)) {
        go->SetActive(true);
      } else {
        engine::Object::Destroy(go);
        conf.go = nullptr;
      }
    }
  }

  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override {
    const auto& s = static_cast<const FxSetting&>(source);
    mFxConfList.clear();
    for (const auto& conf : s.mFxConfList) mFxConfList.push_back({map.Map(conf.go), conf.fxlevel});
  }
};

struct GameQuality {
  static inline engine::Seam<std::function<int()>> particleLevel{"GameQuality.ParticleLevel"};
  static int ParticleLevel() { return particleLevel ? particleLevel() : 1; }
};

}  // namespace assets
