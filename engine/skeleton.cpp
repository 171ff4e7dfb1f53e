#include "engine/skeleton.h"

#include <algorithm>

#include "engine/graphics.h"
#include "engine/time.h"

namespace engine {

std::optional<float> SkeletonDataAsset::FindAnimation(const std::string& name) const {
  auto it = m_animations.find(name);
  if (it == m_animations.end()) return std::nullopt;
  return it->second;
}

bool SkeletonDataAsset::HasSkin(const std::string& name) const {
  return std::find(m_skins.begin(), m_skins.end(), name) != m_skins.end();
}

void SkeletonDataAsset::SetMix(const std::string& from, const std::string& to, float duration) {
  m_mix[{from, to}] = duration;
}

float SkeletonDataAsset::GetMix(const std::string& from, const std::string& to) const {
  auto it = m_mix.find({from, to});
  return it == m_mix.end() ? 0 : it->second;
}

int SkeletonAnimationState::AddComplete(CompleteHandler handler) {
  m_complete.emplace_back(++m_nextHandler, std::move(handler));
  return m_nextHandler;
}

void SkeletonAnimationState::RemoveComplete(int id) {
  std::erase_if(m_complete, [id](const auto& h) { return h.first == id; });
}

void SkeletonAnimationState::RaiseComplete(TrackEntry* entry) {
  // Handlers may remove themselves or add others: run those present now, each looked up again.
  std::vector<int> ids;
  ids.reserve(m_complete.size());
  for (const auto& h : m_complete) ids.push_back(h.first);
  for (int id : ids) {
    auto it = std::find_if(m_complete.begin(), m_complete.end(),
                           [id](const auto& h) { return h.first == id; });
    if (it == m_complete.end()) continue;
    CompleteHandler handler = it->second;
    handler(entry);
  }
}

TrackEntry* SkeletonAnimationState::SetAnimation(int track, const std::string& name, bool loop) {
  m_calls.push_back("SetAnimation " + std::to_string(track) + " " + name + " " +
                    (loop ? "true" : "false"));
  std::optional<float> duration = m_data ? m_data->FindAnimation(name) : std::nullopt;
  if (!duration) return nullptr;
  auto entry = std::make_unique<TrackEntry>();
  entry->animation = name;
  entry->loop = loop;
  entry->duration = *duration;
  entry->serial = ++m_serial;
  TrackEntry* out = entry.get();
  m_tracks[track] = std::move(entry);
  return out;
}

TrackEntry* SkeletonAnimationState::GetCurrent(int track) {
  auto it = m_tracks.find(track);
  return it == m_tracks.end() ? nullptr : it->second.get();
}

void SkeletonAnimationState::ClearTrack(int track) {
  m_calls.push_back("ClearTrack " + std::to_string(track));
  m_tracks.erase(track);
}

void SkeletonAnimationState::ClearTracks() {
  m_calls.emplace_back("ClearTracks");
  m_tracks.clear();
}

void SkeletonAnimationState::SetMix(const std::string& from, const std::string& to,
                                    float duration) {
  m_calls.push_back("SetMix " + from + " " + to + " " + std::to_string(duration));
  m_mix[{from, to}] = duration;
}

float SkeletonAnimationState::GetMix(const std::string& from, const std::string& to) const {
  auto it = m_mix.find({from, to});
  if (it != m_mix.end()) return it->second;
  return m_data ? m_data->GetMix(from, to) : 0;
}

void SkeletonAnimationState::Update(float delta) {
  delta *= timeScale;
  if (delta <= 0) return;
  // A completion may set or clear tracks: walk a snapshot of the track numbers and look each
  // entry up again before touching it.
  std::vector<int> tracks;
  tracks.reserve(m_tracks.size());
  for (const auto& [track, entry] : m_tracks) tracks.push_back(track);
  for (int track : tracks) {
    TrackEntry* entry = GetCurrent(track);
    if (!entry) continue;
    float before = entry->trackTime;
    entry->trackTime += delta * entry->timeScale;
    const int serial = entry->serial;
    if (entry->duration <= 0) {
      if (before != 0) continue;
      std::function<void()> complete = entry->Complete;
      if (complete) complete();
      TrackEntry* now = GetCurrent(track);
      if (now && now->serial == serial) RaiseComplete(now);
      continue;
    }
    int cyclesBefore = static_cast<int>(before / entry->duration);
    int cyclesAfter = static_cast<int>(entry->trackTime / entry->duration);
    if (!entry->loop) cyclesAfter = std::min(cyclesAfter, 1);
    for (int c = cyclesBefore; c < cyclesAfter; ++c) {
      std::function<void()> complete = entry->Complete;
      if (complete) complete();
      // The completion may have replaced or cleared this track.
      TrackEntry* now = GetCurrent(track);
      if (!now || now->serial != serial) break;
      RaiseComplete(now);
      now = GetCurrent(track);
      if (!now || now->serial != serial) break;
    }
  }
}

void SkeletonGraphic::set_skeletonDataAsset(std::shared_ptr<SkeletonDataAsset> data) {
  m_data = std::move(data);
  Initialize(true);
}

void SkeletonGraphic::Initialize(bool /*overwrite*/) {
  m_state = SkeletonAnimationState(m_data.get());
  m_skin.clear();
  if (!m_data) return;
  if (!m_mesh) m_mesh = std::make_unique<Mesh>("Skeleton Mesh");
  m_mesh->Clear();
}

Texture* SkeletonGraphic::mainTexture() const {
  const Material* shown = materialForRendering();
  return shown ? shown->mainTexture.get() : nullptr;
}

Material* SkeletonGraphic::materialForRendering() const {
  return material ? material.get() : defaultMaterial();
}

Material* SkeletonGraphic::defaultMaterial() {
  static auto* shared = new Material(Shaders::Find("Spine/SkeletonGraphic"));
  return shared;
}

bool SkeletonGraphic::SetSkin(const std::string& name) {
  if (!m_data || !m_data->HasSkin(name)) return false;
  m_skin = name;
  return true;
}

void SkeletonGraphic::Update() { m_state.Update(static_cast<float>(Time::deltaTime())); }

void SkeletonGraphic::CopyFrom(const Component& source, CloneMap& map) {
  Behaviour::CopyFrom(source, map);
  const auto& s = static_cast<const SkeletonGraphic&>(source);
  set_skeletonDataAsset(s.m_data);
  m_skin = s.m_skin;
  color = s.color;
  material = s.material;
}

}  // namespace engine
