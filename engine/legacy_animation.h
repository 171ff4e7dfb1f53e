// Legacy animation stand-in: a component that holds named clips as animation states (time,
// enabled, weight) and plays them over frame time, and the built-in resources that clips are
// loaded from by path ("Anim/" + name). The pose it applies is the clips' local-position curve
// (engine/animator.h); it also keeps what it is asked so callers can be checked.
//
// Main thread only. The component owns its clips (shared with the built-in table they came from);
// the states returned by GetState belong to it and live until their clip is removed or replaced.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animator.h"
#include "engine/clone_map.h"
#include "engine/component.h"

namespace engine {

// Clips built into the application, found by path.
class BuiltinResources {
 public:
  // The clip is named after the path's last part, as a loaded resource is.
  static void AddClip(const std::string& path, float length, bool isLooping) {
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    Table()[path] = std::make_shared<AnimationClip>(std::move(name), length, isLooping);
  }
  static std::shared_ptr<AnimationClip> LoadClip(const std::string& path) {
    auto it = Table().find(path);
    return it == Table().end() ? nullptr : it->second;
  }
  static void ClearForTesting() { Table().clear(); }

 private:
  static std::map<std::string, std::shared_ptr<AnimationClip>>& Table() {
    static std::map<std::string, std::shared_ptr<AnimationClip>> table;
    return table;
  }
};

// One clip's playback on an Animation, named like the clip it plays. `time` is in seconds;
// only an enabled state advances over frames and is applied to the object; `weight` is its
// share when several enabled states are applied together.
class AnimationState {
 public:
  AnimationState(std::string name, std::shared_ptr<AnimationClip> clip)
      : m_name(std::move(name)), m_clip(std::move(clip)) {}
  const std::string& name() const { return m_name; }
  AnimationClip* clip() const { return m_clip.get(); }
  float length() const { return m_clip ? m_clip->length() : 0.0f; }

  float time = 0;
  bool enabled = false;
  float weight = 0;
  float speed = 1;

 private:
  friend class Animation;
  std::string m_name;
  std::shared_ptr<AnimationClip> m_clip;
};

class Animation final : public Behaviour {
 public:
  // Adds (or replaces) the state `name` playing `clip`.
  void AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name);
  void RemoveClip(const std::string& name);
  AnimationClip* GetClip(const std::string& name) const;
  size_t clipCount() const { return m_states.size(); }
  // The state of that name, or null.
  AnimationState* GetState(const std::string& name);

  // Plays the state from its start (enabled, weight 1) and stops every other state; false when
  // there is none of that name.
  bool Play(const std::string& name);
  // Stops every state and rewinds it.
  void Stop();
  // Applies the enabled states at their current times to the object now (a weighted blend of
  // their local positions); states without a curve move nothing.
  void Sample();

  bool isPlaying() const;
  // The enabled state of the greatest weight, "" when none.
  const std::string& playing() const;
  const std::vector<std::string>& calls() const { return m_calls; }

  // Advances the enabled states by the frame's time and applies them; a state that is not
  // looping is applied at its end and disabled once its time reaches its length.
  void Update() override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  std::map<std::string, AnimationState> m_states;
  std::vector<std::string> m_calls;
};

}  // namespace engine
