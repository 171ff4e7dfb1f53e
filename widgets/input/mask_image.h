// MaskImage: the tutorial guide's overlay, a full-screen image whose material darkens the screen
// except for a hole ("_Center" in canvas units, radius "_Silder", aspect "_Ratio") over one
// target. The hole shrinks from the whole screen onto the target with critically damped
// smoothing (smooth time maskDelay, 0.01..10 s), follows the target as it moves or resizes,
// shows a pointer (a finger or one of four arrows) tapping at it, an optional dialog, an optional
// light circle and a guide button laid over it, and decides which taps reach the game: while a
// target is set every tap is consumed (only widgets above the mask can be tapped); in focus mode
// every tap passes once the shrink has ended; with no target, taps inside the hole pass.
// ForceBtnClick presses a button on the player's behalf.
//
// Children by path under the mask: "center", "center/center_finger", "center/btn_guide",
// "center/center_finger/img_finger", "center/center_finger/img_arrow1".."4",
// "center/guide_dialog_big", "center/particle" (a UIParticle).
//
// Main thread only. Owned by its game object; it owns its copy of the mask material; the targets
// and children are borrowed through handles; its tweens are its own and die with it.
#pragma once

#include <memory>
#include <string>

#include "engine/camera.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/tween.h"
#include "engine/ui/raycast_filter.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class UIParticle;

class MaskImage : public engine::Image,
                  public engine::ICanvasRaycastFilter,
                  public engine::IPointerHandler {
 public:
  static constexpr const char* kIdleEffect = "fx_01_ui_yin_dao_quan_01";
  static constexpr const char* kBurstEffect = "fx_01_ui_yin_dao_quan_02";
  static constexpr const char* kBuildingOperPanel = "p_buildingOperPanel";

  engine::Handle<engine::RectTransform> rectCenter;
  engine::Handle<engine::RectTransform> rectCenterFinger;
  engine::Handle<engine::Button> btnGuide;
  engine::Handle<engine::Image> imgFinger;
  engine::Handle<engine::Image> imgArrow1, imgArrow2, imgArrow3, imgArrow4;
  engine::Handle<engine::RectTransform> rectDialog;
  engine::Handle<UIParticle> particleRoot;

  std::shared_ptr<engine::Tween> tweenerFinger;
  engine::Vector3 center{0, 0, 0};
  engine::Vector3 temp_center{0, 0, 0};
  engine::Vector2 halfSize;
  engine::Vector2 temp_halfsize;
  float diameter = 0;
  float current = 0;
  float yVelocity = 0;
  float sizeDelta = 1;
  engine::Vector2 offset;
  float maskDelay = 0.3f;
  bool isShow = false;
  bool isUpdate = false;
  bool isFingerShowed = false;
  bool isNoBlock = false;
  bool showCircleEff = false;
  int guideImgIdx = 1;
  engine::Handle<engine::RectTransform> targetRect;
  engine::Handle<engine::Button> targetBtn;
  engine::Vector2 targetCell1{-1, -1};
  engine::Vector2 targetCell2;
  unsigned posId = 0;
  int areaId = 0;
  int monsterId = 0;
  bool isBubble = false;
  bool isHighlightPos = false;
  bool isHideAreaMask = false;
  engine::Vector2 dialogOffset;
  engine::Vector3 corners[4];

  bool ShowMaskRect(engine::RectTransform* rectTransform, float size);
  bool ShowMaskBtn(const std::string& panel, engine::Button* _targetBtn,
                   engine::RectTransform* _targetRect, float size);
  bool ShowMaskFocusItem(engine::RectTransform* _targetRect, float size_x, float size_y,
                         float offset_x, float offset_y);
  bool ForceBtnClick(const std::string& panel, engine::Button* _targetBtn);
  void ShowDialog(engine::Vector2 _size, engine::Vector2 _offset);
  void SetGuideImage(int _guideImgIdx, engine::Vector2 offset, float rotation, float scale);
  void ShowLightCircle(const std::string& name);
  void SetNoBlock() { isNoBlock = true; }
  void SetMaskDelay(float delay);
  void Hide();
  bool ShowMaskMonster(unsigned entityID, engine::Vector2 _size, engine::Vector2 _offset);
  bool ShowMaskBuildingPos(unsigned _posId);
  bool ShowMaskBuildingBubble(unsigned _posId);
  bool ShowMaskUnlockArea(int _areaId);
  bool ShowMaskTwoCell(int cell1_x, int cell1_y, int cell2_x, int cell2_y);
  void ClickGuideBtn() {}
  // The world point's x and y as a screen position in the canvas rectangle's local space
  // (through a camera on the canvas's own object, none for an ordinary canvas); (0, 0) when the
  // conversion fails.
  static engine::Vector2 WorldToCanvasPos(const engine::Canvas* canvas, engine::Vector3 world);

  bool IsRaycastLocationValid(engine::Vector2 screenPoint,
                              const engine::Camera* eventCamera) override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;

  void Awake() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The material the hole is set on (the mask's own copy).
  engine::Material* maskMaterial() const { return m_material; }

 private:
  engine::Canvas* TheCanvas() const;
  engine::Vector2 Conv(engine::Vector3 world) const;
  void ReadCorners(engine::RectTransform* rect);
  void HoleFromRect();
  void RaiseToCanvasCorners();
  void SetCenter();
  void SizeGuideButton();
  void DoFingerMove();
  void StopFinger();
  void FingerCycle();
  void ArrowCycle();
  void PlayEffect(const char* name);
  void Tween(std::function<void(float)> apply, float seconds, engine::Ease ease,
             std::function<void()> then);

  engine::Material* m_material = nullptr;
  bool m_hiding = false;
};

}  // namespace widgets
