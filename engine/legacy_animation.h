// Legacy animation stand-in: a component that holds named clips and plays one over frame time,
// and the built-in resources that clips are loaded from by path ("Anim/" + name). It keeps what
// it is asked so callers can be checked; no pose is computed.
//
// Main thread only. The component owns its clips (shared with the built-in table they came from).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animator.h"
#include "engine/clone_map.h"
#include "engine/component.h"
#include "engine/time.h"

namespace engine {

// Clips built into the application, found by path.
class BuiltinResources {
 public:
  static void AddClip(const std::string& path, float length, bool isLooping) {
    Table()[path] = std::make_shared<AnimationClip>(path, length, isLooping);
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

class Animation final : public Behaviour {
 public:
  void AddClip(std::shared_ptr<AnimationClip> clip, const std::string& name) {
    m_clips[name] = std::move(clip);
  }
  void RemoveClip(const std::string& name) {
    m_clips.erase(name);
    if (m_playing == name) m_playing.clear();
  }
  AnimationClip* GetClip(const std::string& name) const {
    auto it = m_clips.find(name);
    return it == m_clips.end() ? nullptr : it->second.get();
  }
  size_t clipCount() const { return m_clips.size(); }
  // Plays the clip from its start; false when there is none of that name.
  bool Play(const std::string& name) {
    m_calls.push_back("Play " + name);
    if (!GetClip(name)) return false;
    m_playing = name;
    m_time = 0;
    return true;
  }
  void Stop() {
    m_calls.emplace_back("Stop");
    m_playing.clear();
  }
  bool isPlaying() const { return !m_playing.empty(); }
  // The clip that is playing, "" when none.
  const std::string& playing() const { return m_playing; }
  const std::vector<std::string>& calls() const { return m_calls; }

  void Update() override {
    AnimationClip* clip = m_playing.empty() ? nullptr : GetClip(m_playing);
    if (!clip) return;
    m_time += static_cast<float>(Time::deltaTime());
    if (!clip->isLooping() && m_time >= clip->length()) m_playing.clear();
  }
  void CopyFrom(const Component& source, CloneMap& map) override {
    Behaviour::CopyFrom(source, map);
    m_clips = static_cast<const Animation&>(source).m_clips;
  }

 private:
  std::map<std::string, std::shared_ptr<AnimationClip>> m_clips;
  std::string m_playing;
  float m_time = 0;
  std::vector<std::string> m_calls;
};

}  // namespace engine
