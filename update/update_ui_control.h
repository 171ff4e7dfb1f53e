// UpdateUIControl: the update flow's way to the update screen. The flow reports an update state
// with its argument array (update_codes.h); the control picks the dialog, the progress message
// or the progress display for that state and drives the screen's UIUpdateInfoPanel. Without a
// screen every operation does nothing.
//
// Main thread only. The control is a component on its own scene object "UpdateUIControl", made by
// the first Instance() and not kept across scene loads; the engine owns it, callers borrow it.
// The screen is held through a handle, so a destroyed screen reads as none.
#pragma once

#include <optional>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"
#include "update/update_codes.h"

namespace update {

class UIUpdateInfoPanel;

class UpdateUIControl : public engine::MonoBehaviour {
 public:
  // The control, made on first use.
  static UpdateUIControl* Instance();
  // The control when one exists, else null (never makes one).
  static UpdateUIControl* Existing();

  // The screen, or none.
  engine::Handle<UIUpdateInfoPanel> mUpdateInfoUI;
  void UpdateInfoUi(UIUpdateInfoPanel* screen);

  // Sets the screen's state, then runs the state's handler: a two-button dialog (1, 7, 10), a
  // progress message (2, 3, 4, 8, 9, 12), a one-button dialog (6, 11, 15), the download progress
  // (13) or the unpack progress (14); every other state only records the state. The dialog of a
  // forced upgrade (6) keeps its button after a press.
  void UpdateCtrlState(UpdateControlState stateCode, const UpdateArgs& args);

  // args[0]: the message id (0 when missing).
  void ShowMessage(const UpdateArgs& args);
  // args: title type, error code, action, (unused), button text ("OK" when missing, empty or not
  // a text).
  void ShowSingleDialog(const UpdateArgs& args);
  // args: title type, error code, left action, right action.
  void ShowDoubleDialog(const UpdateArgs& args);
  // args[0]: the download progress text.
  void UpdateDownload(const UpdateArgs& args);
  // args[0]: the unpack progress text, shown as a percentage.
  void ShowDownloadProgress(const UpdateArgs& args);
  void ShowSingleDialog(E_TitleType titleType, const std::string& msgStr, UpdateAction action);
  // The title text stays as it is when titleStr is none.
  void ShowSingleDialog(const std::optional<std::string>& titleStr, const std::string& msgStr,
                        UpdateAction action, const std::string& btnTxt);

  void OnDestroy() override;
};

}  // namespace update
