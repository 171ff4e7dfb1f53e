// The effect templates' own components, as the effect holders (assets/particle_instance.h) use
// them, and the particle quality level they apply:
// - ParticleInfo: the objects an effect switches off (m_StopList) and on (m_OpenList) when its
//   delayed action runs (DoAction), switched back by Reset, and the delayed-open time
//   (m_DelayOpen, seconds) a holder reports as its delay before destroying.
// - FxSetting: objects of an effect with a bit mask of the quality levels they show at;
//   ApplyFx(level) activates those whose mask has bit (level & 31) and deactivates the others.
// - GameQuality::ParticleLevel: the particle effect level of the current quality tier; 1 while
//   no tier is set (the quality configuration sets it).
// Copies of a template point their lists at the copy's own objects.
//
// Main thread only. The components belong to their scene objects; the lists hold handles, so a
// destroyed entry reads null and is skipped.
#pragma once

#include <vector>

#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"

namespace assets {

class ParticleInfo final : public engine::Component {
 public:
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
    m_StopList.clear();
    m_OpenList.clear();
    for (const auto& go : s.m_StopList) m_StopList.push_back(map.Map(go));
    for (const auto& go : s.m_OpenList) m_OpenList.push_back(map.Map(go));
    m_DelayOpen = s.m_DelayOpen;
  }
};

class FxSetting final : public engine::Component {
 public:
  struct FxObject {
    engine::Handle<engine::GameObject> obj;
    int fxlevel = 0;  // bit mask of levels
  };
  std::vector<FxObject> objects;

  void ApplyFx(int level) {
    const unsigned bit = 1u << (static_cast<unsigned>(level) & 31u);
    for (auto& o : objects)
      if (o.obj) o.obj->SetActive((static_cast<unsigned>(o.fxlevel) & bit) != 0);
  }

  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override {
    const auto& s = static_cast<const FxSetting&>(source);
    objects.clear();
    for (const auto& o : s.objects) objects.push_back({map.Map(o.obj), o.fxlevel});
  }
};

struct GameQuality {
  static inline int ParticleLevel = 1;
};

}  // namespace assets
