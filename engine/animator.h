// Animator stand-in: an animator component playing the states of an animator controller over
// frame time, and a renderer component with a sorting order. They keep what they are asked
// (cross-fades, speeds) so callers can be checked; no pose is computed.
//
//   auto* anim = go->AddComponent<engine::Animator>();
//   anim->set_runtimeAnimatorController(controller);  // states "idle" (loop), "attack" (1.5 s)
//   anim->CrossFade("attack", 0.1f);                    // current state on layer 0: "attack"
//
// Animation clips and animator controllers are also package objects (entries of type
// AnimationClip and AnimatorController, see engine/package_format.h): a clip is its name, length
// and loop flag; a controller is its clips. Copies (Object::Instantiate) are independent.
//
// A state may carry state machine behaviours: the animator calls OnStateEnter on each when it
// enters that state and OnStateExit when it leaves it for another. Bool parameters are declared
// on the controller (AddBool) and set per animator (SetBool); a parameter the controller does not
// declare is refused with a warning, as the engine does.
//
// Main thread only. The animator shares its controller (std::shared_ptr) with its copies;
// controllers own their clips; a package owns what it loaded.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/renderer.h"

namespace engine {

class AnimationClip final : public Object {
 public:
  AnimationClip(std::string name, float length, bool isLooping)
      : Object(Kind::Plain, std::move(name)), m_length(length), m_isLooping(isLooping) {}
  float length() const { return m_length; }
  bool isLooping() const { return m_isLooping; }

  // A key of the clip's local-position curve.
  struct PositionKey {
    float time = 0;
    Vector3 value;
  };
  // The local position the clip moves its object along, keys in rising time (linear between
  // them, held before the first and after the last). A clip without keys moves nothing.
  void SetLocalPositionCurve(std::vector<PositionKey> keys) { m_position = std::move(keys); }
  bool hasLocalPositionCurve() const { return !m_position.empty(); }
  // The curve's value at `time`; the origin for a clip without keys.
  Vector3 SampleLocalPosition(float time) const;

 protected:
  std::unique_ptr<Object> CopyPlain() const override {
    auto copy = std::make_unique<AnimationClip>(name(), m_length, m_isLooping);
    copy->m_position = m_position;
    return copy;
  }

 private:
  float m_length;
  bool m_isLooping;
  std::vector<PositionKey> m_position;
};

class Animator;
struct AnimatorStateInfo;

// A behaviour a state carries; shared by the controller's copies.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator& animator, const AnimatorStateInfo& stateInfo,
                            int layerIndex) {}
  virtual void OnStateExit(Animator& animator, const AnimatorStateInfo& stateInfo, int layerIndex) {
  }
};

// One state per clip, named after the clip, on layer 0.
class AnimatorController final : public Object {
 public:
  explicit AnimatorController(std::string name = {}) : Object(Kind::Plain, std::move(name)) {}
  AnimationClip* AddClip(std::string name, float length, bool isLooping);
  std::vector<AnimationClip*> animationClips() const;
  // Declares a bool parameter with its default value.
  void AddBool(const std::string& name, bool defaultValue = false) { m_bools[name] = defaultValue; }
  const std::map<std::string, bool>& boolParameters() const { return m_bools; }
  // Adds a behaviour to the state `stateName` (entered and left in the order added).
  void AddBehaviour(const std::string& stateName, std::shared_ptr<StateMachineBehaviour> b) {
    m_behaviours[stateName].push_back(std::move(b));
  }
  std::vector<std::shared_ptr<StateMachineBehaviour>> behaviours(
      const std::string& stateName) const {
    auto it = m_behaviours.find(stateName);
    return it == m_behaviours.end() ? std::vector<std::shared_ptr<StateMachineBehaviour>>{}
                                    : it->second;
  }

 protected:
  std::unique_ptr<Object> CopyPlain() const override;

 private:
  std::vector<std::unique_ptr<AnimationClip>> m_clips;
  std::map<std::string, bool> m_bools;
  std::map<std::string, std::vector<std::shared_ptr<StateMachineBehaviour>>> m_behaviours;
};

struct AnimatorStateInfo {
  std::string name;  // empty: no state
  float length = 0;
  bool loop = false;
  float normalizedTime = 0;
  bool IsName(const std::string& n) const { return !name.empty() && name == n; }
};

class Animator final : public Behaviour {
 public:
  const std::shared_ptr<AnimatorController>& runtimeAnimatorController() const {
    return m_controller;
  }
  void set_runtimeAnimatorController(std::shared_ptr<AnimatorController> controller);

  float speed() const { return m_speed; }
  void set_speed(float speed) { m_speed = speed; }

  bool HasState(int layer, const std::string& stateName) const;
  // Starts the state at once (the blend is recorded, not computed).
  void CrossFade(const std::string& stateName, float normalizedDuration);
  void CrossFadeInFixedTime(const std::string& stateName, float fixedDuration);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // Starts the state from its beginning ("Play <state>").
  void Play(const std::string& stateName);
  // Sets a trigger parameter ("SetTrigger <name>"); the stand-in has no transitions to fire.
  void SetTrigger(const std::string& name);
  // Sets a bool parameter the controller declares ("SetBool <name> <true|false>"); an undeclared
  // one is refused with the warning "Parameter '<name>' does not exist.".
  void SetBool(const std::string& name, bool value);
  // The parameter's value (its default until set); false for an undeclared one.
  bool GetBool(const std::string& name) const;
  // Advances the current state by `deltaTime` seconds (scaled by speed) at once, as a manual
  // update of the animator does ("Update <seconds>"); named apart from the Update callback.
  void Advance(float deltaTime);

  // What was asked: "CrossFade <state> <duration>" / "CrossFadeInFixedTime <state> <duration>",
  // "Play <state>", "SetTrigger <name>", "SetBool <name> <value>", "Update <seconds>".
  const std::vector<std::string>& calls() const { return m_calls; }

  void Update() override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  void Enter(const std::string& stateName);

  std::shared_ptr<AnimatorController> m_controller;
  float m_speed = 1;
  AnimatorStateInfo m_state;
  std::map<std::string, bool> m_bools;  // values set on this animator
  std::vector<std::string> m_calls;
};

}  // namespace engine
