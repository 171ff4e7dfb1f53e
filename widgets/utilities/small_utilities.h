// Small utilities that scenes and panels carry or that other subsystems call:
//   CommonUtils          GetMask (a text of "1"s as a bit mask), IsPressed (the pointer is held)
//                        and CopyFrom (append a list to another, optionally skipping what it
//                        holds);
//   FrameUtil            static frame-rate counters the scripts read (nothing in the host writes
//                        them);
//   FPSInfo              a frame-rate label, hidden at creation;
//   DontDestroy          keeps one object of each name across scene loads (later copies go);
//   Waypoints            the waypoints of a tweened movement, handed out one by one;
//   TweenMoveCtrl        moves its object through its Waypoints, one tween after the other;
//   NetworkCheckUtility  the engine's reachability answers;
//   RTUtility            gives its raw image and its camera a render texture of its own;
//   IconAtlasHandle      chooses the background atlas group of a table's icons by their count;
//   SaveBoneTrf, UiInView  holders without behaviour.
//
// Main thread only. Components belong to their game objects; the statics live for the whole run.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/camera.h"
#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/transform.h"
#include "engine/tween.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class CommonUtils {
 public:
  // Each "1" sets its bit, the last character being bit 0 (bit numbers wrap at 32).
  static int GetMask(std::string_view text);
  // True while mouse button 0 is held, or while the first touch (when there is one) began, moved
  // or stays.
  static bool IsPressed();
  // Appends the source's items in order; with autoUniqueness, items the destination already
  // holds are skipped. Nothing when either list is missing.
  template <class T>
  static void CopyFrom(std::vector<T>* dest, const std::vector<T>* source, bool autoUniqueness) {
    if (dest == nullptr || source == nullptr) return;
    for (const T& item : *source) {
      if (autoUniqueness && std::find(dest->begin(), dest->end(), item) != dest->end()) continue;
      dest->push_back(item);
    }
  }
};

class FrameUtil {
 public:
  static inline float fpsMeasuringDelta = 2;
  static inline float timePassed = 0;
  static inline int m_FrameCount = 0;
  static inline int averageFPS = 0;
  static inline int realTimeFPS = 0;
  static inline int t_FrameCount = 0;
  static inline int totalAverageFPS = 0;

  // totalAverageFPS / t_FrameCount (integer division); "0" when t_FrameCount is 0.
  static std::string GetAverageFPS();
  static std::string GetRealTimeFPS() { return std::to_string(realTimeFPS); }
  // Tests only: the counters back to their initial values.
  static void ResetForTesting();
};

class FPSInfo : public engine::MonoBehaviour {
 public:
  engine::Handle<engine::Text> m_fpsLabel;
  float fpsMeasuringDelta = 2;
  float timePassed = 0;
  int m_FrameCount = 0;
  float m_FPS = 0;

  void Awake() override;
  // Counts frames and their time; past fpsMeasuringDelta the label shows frames / time, rounded.
  void Update() override;
};

class DontDestroy : public engine::MonoBehaviour {
 public:
  static inline std::vector<std::string> InitedObjList;
  void Awake() override;
};

class Waypoints : public engine::MonoBehaviour {
 public:
  std::vector<engine::Handle<engine::Transform>> waypoints;
  std::vector<float> movingDurations;
  int index = 0;

  void OnEnable() override { index = 0; }
  // The next waypoint and its duration; none with a duration of 0 when all were handed out.
  engine::Transform* GetNextWayPt(float& duration);
};

// Each time it is enabled it builds a new sequence: a move of its object to each next waypoint's
// world position over that waypoint's duration, one after the other (a previous sequence is not
// stopped).
class TweenMoveCtrl : public engine::MonoBehaviour {
 public:
  // The moves of one sequence, run in order.
  struct Sequence {
    std::vector<std::pair<engine::Handle<engine::Transform>, float>> moves;
    std::size_t next = 0;
    std::shared_ptr<engine::Tween> running;
  };
  engine::Handle<Waypoints> waypoints;
  std::shared_ptr<Sequence> currentSeq;

  void Awake() override { waypoints = GetComponent<Waypoints>(); }
  void OnEnable() override { flyToTarget(); }
  void flyToTarget();

 private:
  void RunNext(std::shared_ptr<Sequence> seq);
};

class NetworkCheckUtility {
 public:
  static bool NotReachability() { return NetworkState() == 0; }
  // 0 not reachable, 1 carrier data, 2 local network.
  static int NetworkState();
  static bool IsReachability() { return NetworkState() != 0; }
};

// At creation, when it has no texture: a render texture of RTSize x RTSize, shown by the raw image
// of its object and rendered into by TargetCam. The component owns the texture.
class RTUtility : public engine::MonoBehaviour {
 public:
  int RTSize = 512;
  engine::Handle<engine::Camera> TargetCam;
  engine::Handle<engine::RenderTexture> tex;

  void Awake() override;
  // Without depth buffer, wrap mode clamp, two samples per pixel.
  static std::unique_ptr<engine::RenderTexture> NewRenderTexture(int width, int height);

 private:
  std::unique_ptr<engine::RenderTexture> m_owned;
};

class IconAtlasHandle : public engine::MonoBehaviour {
 public:
  static constexpr int AtlasBgCount = 47;
  std::string IconPath;
  std::vector<std::string> bgGroup = {"Bg256_1", "Bg256_2"};

  // Counts the table's background icon and shows IconPath in the group of that count; a count
  // past the last group stays in the last one.
  void Start() override;
};

class SaveBoneTrf : public engine::MonoBehaviour {
 public:
  std::vector<engine::Handle<engine::Transform>> m_bonetrf;
};

class UiInView : public engine::MonoBehaviour {};

}  // namespace widgets
