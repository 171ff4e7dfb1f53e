#include "widgets/views/particle_paths.h"

#include <cmath>

#include "engine/renderer.h"

namespace widgets {

// --- BezierCurvePoint ----------------------------------------------------------------------------

engine::Vector3 BezierCurvePoint::BezierCurve(const std::vector<engine::Transform*>& transforms,
                                              float t) {
  if (transforms.empty()) return {0, 0, 0};
  t = std::clamp(t, 0.0f, 1.0f);
  std::vector<engine::Vector3> points;
  points.reserve(transforms.size());
  for (engine::Transform* tf : transforms)
    points.push_back(tf ? tf->position() : engine::Vector3{0, 0, 0});
  for (size_t n = points.size(); n > 1; --n)
    for (size_t i = 0; i + 1 < n; ++i) points[i] = points[i] + (points[i + 1] - points[i]) * t;
  return points.front();
}

std::vector<engine::Vector3> BezierCurvePoint::GetCurvePoints(
    const std::vector<engine::Transform*>& transforms, int vertexCount) {
  std::vector<engine::Vector3> result;
  if (transforms.empty() || !transforms.back()) return result;
  if (vertexCount >= 1) {
    const float step = 1.0f / static_cast<float>(vertexCount);
    for (float t = 0; t <= 1; t += step) result.push_back(BezierCurve(transforms, t));
  }
  result.push_back(transforms.back()->position());
  return result;
}

// --- ParticlePath --------------------------------------------------------------------------------

void ParticlePath::GenPoints() {
  if (transforms.size() < 2) return;
  std::vector<engine::Transform*> points;
  for (const auto& tf : transforms) points.push_back(tf.get());
  Waypoints = BezierCurvePoint::GetCurvePoints(points, vertexCount);
}

void ParticlePath::Awake() {
  particleSystem = GetComponent<engine::ParticleSystem>();
  if (engine::ParticleSystem* system = particleSystem.get(); system && !Waypoints.empty())
    system->simulationSpace = engine::ParticleSystemSimulationSpace::World;
  else
    IsPath = false;
}

void ParticlePath::Update() {
  engine::ParticleSystem* system = particleSystem.get();
  if (!IsPath || !system) return;
  const auto count = static_cast<float>(Waypoints.size());
  system->startLifetime = Time * count;
  const float lifetime = system->startLifetime * system->startLifetimeMultiplier();
  std::vector<engine::Particle> particles(static_cast<size_t>(system->particleCount()));
  const int n = system->GetParticles(particles.data(), static_cast<int>(particles.size()));
  const float scaleX = transform()->localScale().x;
  for (int i = 0; i < n; ++i) {
    engine::Particle& p = particles[static_cast<size_t>(i)];
    const auto k =
        static_cast<int>(std::floor((lifetime - p.remainingLifetime) / lifetime * count));
    if (k < 0 || k >= static_cast<int>(Waypoints.size()) - 1) {
      p.remainingLifetime = 0;
      continue;
    }
    const engine::Vector3 seg =
        Waypoints[static_cast<size_t>(k) + 1] - Waypoints[static_cast<size_t>(k)];
    p.velocity = seg * (1.0f / Time) * (1.0f / scaleX);
  }
  system->SetParticles(particles.data(), n);
}

void ParticlePath::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const ParticlePath&>(source);
  transforms.clear();
  for (const auto& tf : s.transforms) transforms.push_back(map.Map(tf));
  vertexCount = s.vertexCount;
  IsPath = s.IsPath;
  Waypoints = s.Waypoints;
  Time = s.Time;
}

// --- ParticleSystemPlayer ------------------------------------------------------------------------

engine::ParticleSystem* ParticleSystemPlayer::m_ParticleSystem() {
  if (!_particleSystem) _particleSystem = GetComponent<engine::ParticleSystem>();
  return _particleSystem.get();
}

void ParticleSystemPlayer::SetStartColor(std::array<float, 4> color) {
  if (engine::ParticleSystem* system = m_ParticleSystem()) system->startColor = color;
}

// --- UIChipPlayParticle --------------------------------------------------------------------------

void UIChipPlayParticle::Awake() {
  engine::Transform* start = transform()->Find("start_02");
  if (!start) return;
  for (int i = 0; i < start->childCount(); ++i)
    m_ListParticles.emplace_back(start->GetChild(i)->GetComponent<engine::ParticleSystem>());
}

void UIChipPlayParticle::OnEnable() {
  m_Index = 0;
  for (const auto& ps : m_ListParticles)
    if (ps) ps->gameObject()->SetActive(false);
}

void UIChipPlayParticle::DoPlayParticles() {
  if (m_ListParticles.empty()) return;
  if (engine::ParticleSystem* ps = m_ListParticles[static_cast<size_t>(m_Index)].get()) {
    ps->gameObject()->SetActive(true);
    ps->Simulate(0, true, true);
    ps->Play();
  }
  m_Index = (m_Index + 1) % static_cast<int>(m_ListParticles.size());
}

// --- RendeQueueUpdate ----------------------------------------------------------------------------

void RendeQueueUpdate::SetRendeQueue(engine::GameObject* go, int orderLayer, int renderQueue,
                                     bool recursive) {
  if (!go) return;
  if (auto* renderer = go->GetComponent<engine::Renderer>()) {
    // Its own instance: the shared material (a package's) stays as it is.
    if (renderer->sharedMaterial()) renderer->material()->set_renderQueue(renderQueue);
    renderer->set_sortingLayerName("UI");
    renderer->set_sortingOrder(orderLayer);
  }
  if (!recursive) return;
  engine::Transform* tf = go->transform();
  for (int i = 0; i < tf->childCount(); ++i)
    SetRendeQueue(tf->GetChild(i)->gameObject(), orderLayer, renderQueue, recursive);
}

void RendeQueueUpdate::SetRendeQueue(int p_orderLayer, int p_renderQueue, bool p_recursive) {
  SetRendeQueue(gameObject(), p_orderLayer, p_renderQueue, p_recursive);
}

void RendeQueueUpdate::Start() { SetRendeQueue(orderLayer, renderQueue, recursive); }

}  // namespace widgets
