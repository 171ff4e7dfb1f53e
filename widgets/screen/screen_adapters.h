// The screen adapters: small components placed on cameras, canvases and UI elements that apply
// the camera scale (GameViewUtils), the screen's safe area and the device's notch when they
// start: CameraAdjust, CanvasScale, IosAdjust, LobbyAdjust, PanelAdjust, UIAdjust,
// WorldmapsScroll, AdapteScale (every frame), ItemSizeAdapter and UIEntityPos (every frame).
//
// What the account SDK's tools and the quality settings answer (notch screen, safe-area offset,
// status bar, quality white list) comes through ScreenAdaptHooks, which the start-up fills; an
// empty hook answers no notch, an offset of 0 and a top that is not adjustable.
//
// Main thread only. Components belong to their game objects; the object references they hold are
// checked handles (an entry that was destroyed counts as empty).
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object_template.h"
#include "engine/seam.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"

namespace widgets {

struct ScreenAdaptHooks {
  // NativePluginTools.IsNotchScreen.
  static inline engine::Seam<std::function<bool()>> isNotchScreen{"ScreenAdaptHooks.isNotchScreen"};
  // NativePluginTools.GetOffsetSafeArea, in pixels.
  static inline engine::Seam<std::function<int()>> offsetSafeArea{
      "ScreenAdaptHooks.offsetSafeArea"};
  // NativePluginTools.StatusBarHidden (hidden): asks to show or hide the status bar and answers
  // whether the screen has a notch.
  static inline engine::Seam<std::function<bool(bool hidden)>> statusBarHidden{
      "ScreenAdaptHooks.statusBarHidden"};
  // GameQualitySetting.GetQualityWhiteList: the stored quality white-list flag.
  static inline engine::Seam<std::function<bool()>> qualityWhiteList{
      "ScreenAdaptHooks.qualityWhiteList"};

  static bool IsNotchScreen() { return isNotchScreen && isNotchScreen(); }
  static int OffsetSafeArea() { return offsetSafeArea ? offsetSafeArea() : 0; }
};

// On its own camera: a perspective camera gets a field of view of 75; an orthographic camera's
// size is multiplied by the camera scale.
class CameraAdjust : public engine::MonoBehaviour {
 public:
  void Start() override;
};

// On the canvas scaler of its object: match width (0) when the screen is narrower than the
// standard, else match height (1).
class CanvasScale : public engine::MonoBehaviour {
 public:
  void Start() override;
};

// The direct children "Canvas0" to "Canvas3" that exist, in that order; on a notch screen each
// gets offsetMax = (0, -yMin of the screen's safe area).
class IosAdjust : public engine::MonoBehaviour {
 public:
  std::vector<engine::Handle<engine::RectTransform>> m_rtList;
  void Awake() override;
  void Start() override;
};

// Raises its element's local y by half the safe-area offset (integer half, truncated toward
// zero); local x kept, local z set to 0.
class LobbyAdjust : public engine::MonoBehaviour {
 public:
  void Start() override;
};

// On a notch screen: the panel's offsetMax = (0, -offsetRate x offset); every background entry
// gets offsetMax = (0, offset) and, with adjustBottom, offsetMin = (0, 0). The panel is
// panelTrans, or the object's own rectangle when that is empty.
class PanelAdjust : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  float offsetRate = 1;
  std::vector<engine::Handle<engine::RectTransform>> bgTrans;
  bool adjustBottom = false;
  engine::Handle<engine::RectTransform> panelTrans;

  void Start() override { Adjust(); }
  void Adjust();
  void ReadTemplateData(const nlohmann::json& data) override;
};

enum class UIAdjustType : int {
  Top = 0,
  Bottom = 1,
  Center = 2,
  StretchCenter = 3,
  StretchTop = 4,
  StretchBottom = 5
};

// At creation: with a camera scale at or below 1 it hides its top and bottom bars; otherwise it
// moves or stretches its element by `height` as `adjustType` says (the top only when the top is
// adjustable: on iPhone the status-bar answer, elsewhere the quality white list).
class UIAdjust : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  UIAdjustType adjustType = UIAdjustType::Top;
  float height = 80;
  engine::Handle<engine::GameObject> m_top;
  engine::Handle<engine::GameObject> m_bottom;
  bool IsFullScreen = false;

  void Awake() override;
  void ReadTemplateData(const nlohmann::json& data) override;
};

// A scroll view whose content stays within the inner content's overhang over the canvas: at
// start offsetX/offsetY are half the inner content's width/height minus the canvas's; every drag
// moves the content by the drag's delta, then clamps its anchored position to +-offsetX and
// +-offsetY.
class WorldmapsScroll : public engine::ScrollRect {
 public:
  engine::Handle<engine::ScrollRect> ScrollView;
  engine::Handle<engine::RectTransform> Content;
  engine::Handle<engine::RectTransform> InnerContent;
  float offsetX = 0;
  float offsetY = 0;

  void Start() override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
};

// Scales its object with its parent's width: width / m_OriginSize on all three axes, whenever
// the width changes. Without a parent rectangle it disables itself.
class AdapteScale : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  engine::Handle<engine::RectTransform> m_ParentRect;
  float m_OriginSize = 1080;
  float m_CurrentSize = -1;

  void OnEnable() override;
  void Update() override;
  void ReadTemplateData(const nlohmann::json& data) override;
};

// At creation its rectangle's width becomes the screen's width in pixels (height kept).
class ItemSizeAdapter : public engine::MonoBehaviour {
 public:
  void Awake() override;
};

// Each frame after the others have updated: with a head-position provider installed, places the
// element over entity m_EntityId's head (main camera to the screen, UI camera back to the UI
// world, z = 0) and resets its local scale to 1. Nothing installs a provider.
class UIEntityPos : public engine::MonoBehaviour {
 public:
  static inline engine::Seam<std::function<std::optional<engine::Vector3>(unsigned entityId)>>
      s_GetEntityHeadPosHandler{"UIEntityPos.s_GetEntityHeadPosHandler"};

  void set_entity_id(int id) { m_EntityId = id; }
  int entityId() const { return m_EntityId; }
  void LateUpdate() override;

 private:
  int m_EntityId = -1;
};

// Registers the adapters with the component factory so panel templates can use them; safe to
// call again.
void RegisterScreenAdapters();

}  // namespace widgets
