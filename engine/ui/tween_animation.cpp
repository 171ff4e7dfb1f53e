#include "engine/ui/tween_animation.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/game_object.h"
#include "engine/transform.h"

namespace engine {
namespace {

// Exact at both ends.
Vector3 Lerp(Vector3 a, Vector3 b, float k) { return a * (1 - k) + b * k; }

Vector3 Bezier(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float k) {
  float u = 1 - k;
  return p0 * (u * u * u) + p1 * (3 * u * u * k) + p2 * (3 * u * k * k) + p3 * (k * k * k);
}

// Length of the prefix of `text` holding `count` UTF-8 characters.
std::size_t Utf8Chars(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size() && n < count; ++n) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

std::size_t Utf8Count(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

float ReadNumber(const nlohmann::json& d, const char* key, float fallback) {
  auto it = d.find(key);
  return it != d.end() && it->is_number() ? it->get<float>() : fallback;
}
bool ReadFlag(const nlohmann::json& d, const char* key, bool fallback) {
  auto it = d.find(key);
  return it != d.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
template <class V>
void ReadVector(const nlohmann::json& d, const char* key, V& out, std::size_t n) {
  auto it = d.find(key);
  if (it == d.end() || !it->is_array() || it->size() != n) return;
  float v[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i) {
    if (!(*it)[i].is_number()) return;
    v[i] = (*it)[i].get<float>();
  }
  if constexpr (std::is_same_v<V, Vector3>)
    out = {v[0], v[1], v[2]};
  else
    out = {v[0], v[1]};
}

}  // namespace

Vector3 AnchoredPosition3D(const Transform* t) {
  if (!t) return {};
  Vector3 local = t->localPosition();
  if (auto* rect = t->GetComponent<RectTransform>())
    return {rect->anchoredPosition.x, rect->anchoredPosition.y, local.z};
  return local;
}

void SetAnchoredPosition3D(Transform* t, Vector3 p) {
  if (!t) return;
  Vector3 local = t->localPosition();
  if (auto* rect = t->GetComponent<RectTransform>()) {
    rect->anchoredPosition = {p.x, p.y};
    t->set_localPosition({local.x, local.y, p.z});
    return;
  }
  t->set_localPosition(p);
}

void TweenAnimation::RebuildTween() {
  if (m_tween) m_tween->Kill();
  m_tween.reset();
  Handle<Transform> tf(transform());
  Tween::Apply apply;
  switch (animationType) {
    case AnimationType::Move:
    case AnimationType::LocalMove:
    case AnimationType::BezierMove: {
      bool anchored = animationType != AnimationType::LocalMove;
      Vector3 from = anchored ? AnchoredPosition3D(transform()) : transform()->localPosition();
      Vector3 to = endValueV3;
      if (isFrom) std::swap(from, to);
      Vector3 p1{P1_Offset.x, P1_Offset.y, from.z};
      Vector3 p2{P2_Offset.x, P2_Offset.y, to.z};
      bool curved = animationType == AnimationType::BezierMove;
      apply = [tf, from, to, p1, p2, anchored, curved](float k) {
        Transform* t = tf.get();
        if (!t) return;
        Vector3 p = curved ? Bezier(from, p1, p2, to, k) : Lerp(from, to, k);
        if (anchored)
          SetAnchoredPosition3D(t, p);
        else
          t->set_localPosition(p);
      };
      break;
    }
    case AnimationType::Scale: {
      Vector3 from = transform()->localScale();
      Vector3 to = endValueV3;
      if (isFrom) std::swap(from, to);
      apply = [tf, from, to](float k) {
        if (Transform* t = tf.get()) t->set_localScale(Lerp(from, to, k));
      };
      break;
    }
    case AnimationType::Fade: {
      Handle<CanvasGroup> group(GetComponent<CanvasGroup>());
      Handle<Graphic> graphic(GetComponent<Graphic>());
      float from = group ? group->alpha : graphic ? graphic->color.a / 255.0f : 1.0f;
      float to = endValueFloat;
      if (isFrom) std::swap(from, to);
      apply = [group, graphic, from, to](float k) {
        float a = from * (1 - k) + to * k;
        if (CanvasGroup* g = group.get()) {
          g->alpha = a;
        } else if (Graphic* gr = graphic.get()) {
          gr->color.a = static_cast<std::uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
      };
      break;
    }
    case AnimationType::Text: {
      Handle<Text> text(GetComponent<Text>());
      std::string to = endValueString;
      std::size_t count = Utf8Count(to);
      apply = [text, to, count](float k) {
        if (Text* t = text.get()) {
          auto shown = static_cast<std::size_t>(std::lround(k * static_cast<float>(count)));
          t->text = to.substr(0, Utf8Chars(to, shown));
        }
      };
      break;
    }
    case AnimationType::None:
      break;
  }
  // A from-tween shows its end value at once, also while it waits for its delay.
  if (isFrom && apply) apply(EaseValue(easeType, 0, easeCurve.get()));
  Handle<TweenAnimation> self(this);
  m_tween = Tweens::To(gameObject(), std::move(apply), duration);
  m_tween->delay = delay;
  m_tween->ease = easeType;
  m_tween->curve = easeCurve;
  m_tween->autoKill = false;
  m_tween->onPlay = [self] {
    if (TweenAnimation* a = self.get(); a && a->onPlay) a->onPlay->Invoke();
  };
  m_tween->onComplete = [self] {
    if (TweenAnimation* a = self.get(); a && a->onComplete) a->onComplete->Invoke();
  };
  ++m_builds;
}

void TweenAnimation::Play() {
  if (m_tween) m_tween->Play();
}
void TweenAnimation::Restart() {
  if (m_tween) m_tween->Restart(true);
}
void TweenAnimation::Rewind() {
  if (m_tween) m_tween->Rewind(true);
}
void TweenAnimation::PlayForward() {
  if (m_tween) m_tween->PlayForward();
}
void TweenAnimation::PlayBackwards() {
  if (m_tween) m_tween->PlayBackwards();
}
void TweenAnimation::PlayAll() { Tweens::PlayAll(gameObject()); }
void TweenAnimation::RewindAll() { Tweens::RewindAll(gameObject()); }

void TweenAnimation::Start() {
  if (autoPlay && !m_tween) RebuildTween();
}

void TweenAnimation::OnDestroy() {
  if (m_tween) m_tween->Kill();
}

void TweenAnimation::ReadTemplateData(const nlohmann::json& d) {
  animationType = static_cast<AnimationType>(
      static_cast<int>(ReadNumber(d, "animationType", static_cast<float>(animationType))));
  duration = ReadNumber(d, "duration", duration);
  delay = ReadNumber(d, "delay", delay);
  isFrom = ReadFlag(d, "isFrom", isFrom);
  easeType = static_cast<Ease>(static_cast<int>(ReadNumber(d, "easeType", float(int(easeType)))));
  ReadVector(d, "endValueV3", endValueV3, 3);
  endValueFloat = ReadNumber(d, "endValueFloat", endValueFloat);
  if (auto it = d.find("endValueString"); it != d.end() && it->is_string())
    endValueString = it->get<std::string>();
  ReadVector(d, "P1_Offset", P1_Offset, 2);
  ReadVector(d, "P2_Offset", P2_Offset, 2);
  autoPlay = ReadFlag(d, "autoPlay", autoPlay);
  hasOnComplete = ReadFlag(d, "hasOnComplete", hasOnComplete);
  hasOnPlay = ReadFlag(d, "hasOnPlay", hasOnPlay);
  if (hasOnComplete && !onComplete) onComplete = std::make_unique<UIEvent<>>();
  if (hasOnPlay && !onPlay) onPlay = std::make_unique<UIEvent<>>();
  if (auto it = d.find("curve"); it != d.end() && it->is_array()) {
    auto curve = std::make_shared<AnimationCurve>();
    for (const auto& key : *it)
      if (key.is_array() && key.size() == 2 && key[0].is_number() && key[1].is_number())
        curve->keys.push_back({key[0].get<float>(), key[1].get<float>()});
    std::sort(curve->keys.begin(), curve->keys.end(),
              [](const auto& a, const auto& b) { return a.time < b.time; });
    easeCurve = std::move(curve);
  }
}

void TweenAnimation::CopyFrom(const Component& source, CloneMap& map) {
  MonoBehaviour::CopyFrom(source, map);
  const auto& s = static_cast<const TweenAnimation&>(source);
  animationType = s.animationType;
  duration = s.duration;
  delay = s.delay;
  isFrom = s.isFrom;
  easeType = s.easeType;
  easeCurve = s.easeCurve;
  endValueV3 = s.endValueV3;
  endValueFloat = s.endValueFloat;
  endValueString = s.endValueString;
  P1_Offset = s.P1_Offset;
  P2_Offset = s.P2_Offset;
  autoPlay = s.autoPlay;
  hasOnComplete = s.hasOnComplete;
  hasOnPlay = s.hasOnPlay;
  if (hasOnComplete) onComplete = std::make_unique<UIEvent<>>();
  if (hasOnPlay) onPlay = std::make_unique<UIEvent<>>();
}

}  // namespace engine
