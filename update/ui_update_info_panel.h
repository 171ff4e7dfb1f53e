// The update screen: UIUpdateInfoPanel, the component on the screen object that shows the
// progress lines of the update flow in its notice text, a progress line with a row of animated
// chips, and a message box with a title, a text and either one button or two; UpdateChip, the
// mark of a chip object. CreateUpdateScreen builds the screen's object tree from the layout the
// host ships (the screen exists before any content package is installed).
//
// Main thread only. The components belong to their scene objects; the parts found at creation
// are borrowed through handles, so a part destroyed later is skipped.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "update/update_codes.h"

namespace engine {
class Animator;
class Button;
class GameObject;
class Text;
class Transform;
}  // namespace engine

namespace update {

// Marks a chip object; the chip's animator plays "login_anim" (lit) or "login_anim3" (dimmed).
class UpdateChip : public engine::MonoBehaviour {};

class UIUpdateInfoPanel : public engine::MonoBehaviour {
 public:
  // The animator states of a lit and of a dimmed chip.
  static constexpr const char* kChipLit = "login_anim";
  static constexpr const char* kChipDimmed = "login_anim3";

  // Parent of the chip objects; set before the component's creation step.
  engine::Handle<engine::Transform> chipsParent;
  // Every chip under chipsParent, inactive ones included, in hierarchy order.
  std::vector<engine::Handle<UpdateChip>> chips;
  // Progress lines are appended to the notice text instead of replacing it.
  bool isshowall = true;
  UpdateControlState curState = UpdateControlState::CC_None;
  bool isStartChecking = false;
  bool isStopChecking = false;
  bool isStopChecked = false;
  UpdateAction mOkCallBack;
  UpdateAction mCancelCallBack;
  float testValue = 0;

  // Notice text.
  void ShowLoadMessage(int msgCode);
  void ShowLoadMessage(const std::string& text);

  // Message box. The OK (left) and single buttons run the OK handler, the cancel (right) button
  // the cancel handler; each hides the box, then runs the kept action.
  void ShowDoubleDialog(int titleType, int errCode, UpdateAction left, UpdateAction right);
  void ShowSingleDialog(int titleType, const std::string& msgStr, UpdateAction action,
                        const std::string& btnTxt);
  // The title text is set only when titleStr is given.
  void ShowSingleDialog(const std::optional<std::string>& titleStr, const std::string& msgStr,
                        UpdateAction action, const std::string& btnTxt);
  void ShowSingleDialog(int titleType, int errCode, UpdateAction action, const std::string& btnTxt);
  // The dialog shown last stays after its OK press: the action runs and the box, its button and
  // its action remain, so a dialog with no way on but its button keeps that button. Any new
  // dialog clears it.
  void KeepDialogAfterOk();
  void OnOkClick();
  void OnCancelClick();

  // Download progress "value:max[:size:size]" (state 13).
  void DownLoadProcess2(const std::string& text);
  // Unpack progress "done:count" (state 14).
  void DownLoadProcess(const std::string& text, bool isPercent);
  void SetSlider(float value, float maxValue, bool isPercent,
                 const std::optional<std::string>& formatStr1 = std::nullopt);

  // Chip animation.
  void StartChecking();
  void StopChecking();
  engine::Routine ShowChips();
  engine::Routine HideChips();
  // Demonstration routine; nothing in the host starts it.
  engine::Routine Test();

  // The parts found at creation (null when missing); for the start-up proxy and tests.
  engine::Text* noticeText() const;
  engine::GameObject* progressObject() const;
  engine::Text* progressText() const;
  engine::GameObject* msgBox() const;
  engine::Text* messageText() const;
  engine::Text* titleText() const;
  engine::Button* cancelButton() const;
  engine::Button* okButton() const;
  engine::Button* singleButton() const;
  engine::Text* singleButtonText() const;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void PlayChip(std::size_t index, const char* state);
  void SetActive(engine::GameObject* go, bool active);

  engine::Handle<engine::Text> m_showText;
  engine::Handle<engine::GameObject> m_slider;
  engine::Handle<engine::Text> m_sliderText;
  engine::Handle<engine::GameObject> m_msgBox;
  engine::Handle<engine::Text> m_msgText;
  engine::Handle<engine::Text> m_titleText;
  engine::Handle<engine::Button> m_cancelBtn;
  engine::Handle<engine::Button> m_okBtn;
  engine::Handle<engine::Button> m_singleBtn;
  engine::Handle<engine::Text> m_singleBtnText;
  engine::Coroutine* m_showChips = nullptr;
  engine::Coroutine* m_hideChips = nullptr;
  bool m_keepAfterOk = false;
};

// The number of chips of the built-in screen layout.
inline constexpr int kUpdateScreenChipCount = 10;

// Builds the update screen under `parent` (the top of the active scene when null): the layout
// the host ships, its chips with their animators, and the UIUpdateInfoPanel on the root object
// "UpdateInfoPanel", which it returns.
UIUpdateInfoPanel* CreateUpdateScreen(engine::Transform* parent = nullptr);

}  // namespace update
