#include "update/update_codes.h"

namespace update {

std::string_view StateName(UpdateControlState state) {
  switch (state) {
    case UpdateControlState::CC_LoadConf:
      return "CC_LoadConf";
    case UpdateControlState::CC_LoadSrvList:
      return "CC_LoadSrvList";
    case UpdateControlState::CC_Install:
      return "CC_Install";
    case UpdateControlState::CC_CheckRes:
      return "CC_CheckRes";
    case UpdateControlState::CC_UpdateRes:
      return "CC_UpdateRes";
    case UpdateControlState::CC_ForceUpgrade:
      return "CC_ForceUpgrade";
    case UpdateControlState::CC_CanUpgrade:
      return "CC_CanUpgrade";
    case UpdateControlState::CC_CopyLocalRes:
      return "CC_CopyLocalRes";
    case UpdateControlState::CC_UpdateEnd:
      return "CC_UpdateEnd";
    case UpdateControlState::CC_ResSizeMore:
      return "CC_ResSizeMore";
    case UpdateControlState::CC_NotNetwork:
      return "CC_NotNetwork";
    case UpdateControlState::CC_LoadConfEnd:
      return "CC_LoadConfEnd";
    case UpdateControlState::CC_DownloadFile:
      return "CC_DownloadFile";
    case UpdateControlState::CC_UnzipFile:
      return "CC_UnzipFile";
    case UpdateControlState::CC_DownloadFileError:
      return "CC_DownloadFileError";
    case UpdateControlState::CC_StopServiceUpdate:
      return "CC_StopServiceUpdate";
    case UpdateControlState::CC_None:
      return "CC_None";
  }
  return "";
}

}  // namespace update
