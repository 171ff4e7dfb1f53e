// Skeletal animation stand-in: skeleton data (named animations with their durations, skins) and
// a skeleton graphic component that plays animations on numbered tracks over frame time. It
// keeps what it is asked (animations set by track and loop flag, mixes, skins, time scale,
// cleared tracks) so callers can be checked; no bones are posed.
//
//   auto data = std::make_shared<engine::SkeletonDataAsset>("hero");
//   data->AddAnimation("idle", 1.0f);
//   graphic->set_skeletonDataAsset(data);
//   engine::TrackEntry* e = graphic->AnimationState().SetAnimation(0, "idle", false);
//   e->Complete = [] { ... };   // runs once 1 s of frame time has passed
//
// Main thread only. Skeleton data is shared (std::shared_ptr) by the graphics showing it; a
// track entry belongs to the state and lives until its track is cleared or set again.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/material.h"
#include "engine/object.h"

namespace engine {

class SkeletonDataAsset final : public Object {
 public:
  explicit SkeletonDataAsset(std::string name) : Object(Kind::Plain, std::move(name)) {}
  void AddAnimation(std::string name, float duration) { m_animations[std::move(name)] = duration; }
  void AddSkin(std::string name) { m_skins.push_back(std::move(name)); }
  // The animation's duration in seconds, none when the skeleton has no such animation.
  std::optional<float> FindAnimation(const std::string& name) const;
  bool HasSkin(const std::string& name) const;

  // The animation-state data shared by every state of this skeleton: cross-fade times between
  // two animations.
  void SetMix(const std::string& from, const std::string& to, float duration);
  float GetMix(const std::string& from, const std::string& to) const;

 private:
  std::map<std::string, float> m_animations;
  std::vector<std::string> m_skins;
  std::map<std::pair<std::string, std::string>, float> m_mix;
};

// One animation playing on a track.
struct TrackEntry {
  std::string animation;
  bool loop = false;
  float duration = 0;
  float trackTime = 0;
  // Called each time the animation reaches its end (every cycle when looping).
  std::function<void()> Complete;
  // Distinguishes the entries a track has had.
  int serial = 0;
  // Speed of this entry relative to the state's.
  float timeScale = 1;
  // Seconds of the animation: its duration (the time it ends at).
  float AnimationEnd() const { return duration; }
};

class SkeletonAnimationState {
 public:
  explicit SkeletonAnimationState(const SkeletonDataAsset* data = nullptr) : m_data(data) {}
  void set_data(const SkeletonDataAsset* data) { m_data = data; }

  // Starts the animation on the track, replacing the track's entry; null (nothing changes)
  // when the skeleton has no such animation.
  TrackEntry* SetAnimation(int track, const std::string& name, bool loop);
  TrackEntry* GetCurrent(int track);
  void ClearTrack(int track);
  void ClearTracks();
  // Cross-fade time between two animations (the skeleton's shared mix when none was set here).
  void SetMix(const std::string& from, const std::string& to, float duration);
  float GetMix(const std::string& from, const std::string& to) const;

  // The completion event: every handler runs (in the order added) each time an entry of any
  // track completes, after the entry's own Complete. A handler may remove itself or others and
  // add new ones; those added during a completion first run at the next one.
  using CompleteHandler = std::function<void(TrackEntry*)>;
  int AddComplete(CompleteHandler handler);
  void RemoveComplete(int id);
  size_t completeHandlerCount() const { return m_complete.size(); }

  float timeScale = 1;

  // Advances every track by `delta` seconds (times timeScale) and runs completions.
  void Update(float delta);

  // What was asked: "SetAnimation <track> <name> <loop>", "ClearTrack <track>", "ClearTracks",
  // "SetMix <from> <to> <duration>".
  const std::vector<std::string>& calls() const { return m_calls; }

 private:
  const SkeletonDataAsset* m_data;
  std::map<int, std::unique_ptr<TrackEntry>> m_tracks;
  std::map<std::pair<std::string, std::string>, float> m_mix;
  std::vector<std::string> m_calls;
  int m_serial = 0;
  void RaiseComplete(TrackEntry* entry);
  std::vector<std::pair<int, CompleteHandler>> m_complete;
  int m_nextHandler = 0;
};

// Shows one skeleton; its animation state runs every frame.
class SkeletonGraphic final : public Behaviour {
 public:
  const std::shared_ptr<SkeletonDataAsset>& skeletonDataAsset() const { return m_data; }
  // Sets (or with null removes) the skeleton; the animation state starts empty.
  void set_skeletonDataAsset(std::shared_ptr<SkeletonDataAsset> data);
  SkeletonAnimationState& AnimationState() { return m_state; }

  // Applies the skin; false (nothing changes) when the skeleton has none of that name.
  bool SetSkin(const std::string& name);
  const std::string& skin() const { return m_skin; }

  struct Tint {
    float r = 1, g = 1, b = 1, a = 1;
  };
  Tint color;
  // The graphic's material (borrowed); null draws with defaultMaterial().
  Handle<Material> material;
  // The material shown: its own, else the shared default one (engine/graphics.h).
  Material* materialForRendering() const;
  // The shared default skeleton material ("Spine/SkeletonGraphic"), alive for the whole process.
  static Material* defaultMaterial();
  // Builds the skeleton anew from the current data: empty tracks, default skin.
  void Initialize(bool overwrite);
  // The mesh the graphic last generated for its skeleton (owned by the graphic, kept across
  // skeletons; no bones are posed, so it holds no vertices), null while there is no skeleton.
  Mesh* GetLastMesh() const { return m_data ? m_mesh.get() : nullptr; }
  // The main texture of the material shown, or null.
  Texture* mainTexture() const;

  void Update() override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  std::shared_ptr<SkeletonDataAsset> m_data;
  std::unique_ptr<Mesh> m_mesh;
  SkeletonAnimationState m_state;
  std::string m_skin;
};

}  // namespace engine
