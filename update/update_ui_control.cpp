#include "update/update_ui_control.h"

#include <utility>

#include "engine/game_object.h"
#include "engine/main_thread.h"
#include "update/ui_update_info_panel.h"

namespace update {

namespace {

engine::Handle<UpdateUIControl>& Stored() {
  static engine::Handle<UpdateUIControl> instance;
  return instance;
}

int IntAt(const UpdateArgs& args, std::size_t i) {
  if (i >= args.size()) return 0;
  const int* v = std::get_if<int>(&args[i]);
  return v ? *v : 0;
}

UpdateAction ActionAt(const UpdateArgs& args, std::size_t i) {
  if (i >= args.size()) return nullptr;
  const UpdateAction* v = std::get_if<UpdateAction>(&args[i]);
  return v ? *v : nullptr;
}

// An entry read as text: a text as it is, a whole number in decimal, anything else empty.
std::string TextAt(const UpdateArgs& args, std::size_t i) {
  if (i >= args.size()) return {};
  if (const std::string* s = std::get_if<std::string>(&args[i])) return *s;
  if (const int* v = std::get_if<int>(&args[i])) return std::to_string(*v);
  return {};
}

}  // namespace

UpdateUIControl* UpdateUIControl::Instance() {
  HOST_ASSERT_MAIN_THREAD("UpdateUIControl::Instance");
  if (UpdateUIControl* live = Stored().get()) return live;
  UpdateUIControl* made =
      engine::GameObject::Create("UpdateUIControl")->AddComponent<UpdateUIControl>();
  Stored() = made;
  return made;
}

UpdateUIControl* UpdateUIControl::Existing() { return Stored().get(); }

void UpdateUIControl::OnDestroy() {
  if (Stored().get() == this) Stored() = nullptr;
}

void UpdateUIControl::UpdateInfoUi(UIUpdateInfoPanel* screen) { mUpdateInfoUI = screen; }

void UpdateUIControl::UpdateCtrlState(UpdateControlState stateCode, const UpdateArgs& args) {
  HOST_ASSERT_MAIN_THREAD("UpdateUIControl::UpdateCtrlState");
  UIUpdateInfoPanel* screen = mUpdateInfoUI.get();
  if (!screen) return;
  screen->curState = stateCode;
  using S = UpdateControlState;
  switch (stateCode) {
    case S::CC_LoadConf:
    case S::CC_CanUpgrade:
    case S::CC_ResSizeMore:
      ShowDoubleDialog(args);
      break;
    case S::CC_LoadSrvList:
    case S::CC_Install:
    case S::CC_CheckRes:
    case S::CC_CopyLocalRes:
    case S::CC_UpdateEnd:
    case S::CC_LoadConfEnd:
      ShowMessage(args);
      break;
    case S::CC_ForceUpgrade:
      ShowSingleDialog(args);
      // There is no way on but the upgrade: its button stays for the next press.
      if (UIUpdateInfoPanel* still = mUpdateInfoUI.get()) still->KeepDialogAfterOk();
      break;
    case S::CC_NotNetwork:
    case S::CC_DownloadFileError:
      ShowSingleDialog(args);
      break;
    case S::CC_DownloadFile:
      UpdateDownload(args);
      break;
    case S::CC_UnzipFile:
      ShowDownloadProgress(args);
      break;
    default:
      break;
  }
}

void UpdateUIControl::ShowMessage(const UpdateArgs& args) {
  if (UIUpdateInfoPanel* screen = mUpdateInfoUI.get()) screen->ShowLoadMessage(IntAt(args, 0));
}

void UpdateUIControl::ShowSingleDialog(const UpdateArgs& args) {
  UIUpdateInfoPanel* screen = mUpdateInfoUI.get();
  if (!screen) return;
  std::string button = args.size() >= 5 ? TextAt(args, 4) : std::string();
  if (args.size() >= 5 && !std::holds_alternative<std::string>(args[4])) button.clear();
  if (button.empty()) button = "OK";
  screen->ShowSingleDialog(IntAt(args, 0), IntAt(args, 1), ActionAt(args, 2), button);
}

void UpdateUIControl::ShowDoubleDialog(const UpdateArgs& args) {
  UIUpdateInfoPanel* screen = mUpdateInfoUI.get();
  if (!screen) return;
  screen->ShowDoubleDialog(IntAt(args, 0), IntAt(args, 1), ActionAt(args, 2),
                           args.size() >= 4 ? ActionAt(args, 3) : nullptr);
}

void UpdateUIControl::UpdateDownload(const UpdateArgs& args) {
  UIUpdateInfoPanel* screen = mUpdateInfoUI.get();
  if (!screen || args.empty()) return;
  screen->DownLoadProcess2(TextAt(args, 0));
}

void UpdateUIControl::ShowDownloadProgress(const UpdateArgs& args) {
  if (UIUpdateInfoPanel* screen = mUpdateInfoUI.get())
    screen->DownLoadProcess(TextAt(args, 0), true);
}

void UpdateUIControl::ShowSingleDialog(E_TitleType titleType, const std::string& msgStr,
                                       UpdateAction action) {
  if (UIUpdateInfoPanel* screen = mUpdateInfoUI.get())
    screen->ShowSingleDialog(static_cast<int>(titleType), msgStr, std::move(action), "OK");
}

void UpdateUIControl::ShowSingleDialog(const std::optional<std::string>& titleStr,
                                       const std::string& msgStr, UpdateAction action,
                                       const std::string& btnTxt) {
  if (UIUpdateInfoPanel* screen = mUpdateInfoUI.get())
    screen->ShowSingleDialog(titleStr, msgStr, std::move(action), btnTxt);
}

}  // namespace update
