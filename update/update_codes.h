// The shared codes of the update flow: the update states the flow reports to its listeners and to
// the update screen, the screen's dialog title types, the progress message ids and the error codes,
// and the argument array that travels with a screen report (a message id, or a dialog: title type,
// code, first button action, then either a second action or a none action followed by the first
// button's text).
// Plain values and functions; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace update {

// UpdateController.UpdateControlState.
enum class UpdateControlState : int {
  CC_LoadConf = 1,
  CC_LoadSrvList = 2,
  CC_Install = 3,
  CC_CheckRes = 4,
  CC_UpdateRes = 5,
  CC_ForceUpgrade = 6,
  CC_CanUpgrade = 7,
  CC_CopyLocalRes = 8,
  CC_UpdateEnd = 9,
  CC_ResSizeMore = 10,
  CC_NotNetwork = 11,
  CC_LoadConfEnd = 12,
  CC_DownloadFile = 13,
  CC_UnzipFile = 14,
  CC_DownloadFileError = 15,
  CC_StopServiceUpdate = 16,
  CC_None = 17,
};

// The state's name ("CC_LoadConf" ...), or "" for a value not listed; for log lines and timelines.
std::string_view StateName(UpdateControlState state);

// UIUpdateInfoPanel.E_TitleType: the message box's title.
enum class E_TitleType : int {
  E_Error = 0,
  E_Update = 1,
  E_Warning = 2,
  E_Notice = 3,
  E_NoConnect = 4,
  E_StopService = 5,
};

// The progress message ids shown on the update screen's notice text.
struct CCommonMsgCode {
  static constexpr int MSG_CommonSuccess = 0;
  static constexpr int MSG_StartCopyFile = 10000;
  static constexpr int MSG_LoadingConfig = 10001;
  static constexpr int MSG_LoadConfSuccess = 10002;
  static constexpr int MSG_CheckResource = 10003;
  static constexpr int MSG_ResourceAllocated = 10004;
  static constexpr int MSG_CheckAppVersion = 10005;
  static constexpr int MSG_CheckResVersion = 10006;
  static constexpr int MSG_UpatingResource = 10007;
  static constexpr int MSG_ResUpdateSuccess = 10008;
  static constexpr int MSG_DownloadingZip = 10009;
  static constexpr int MSG_UnzipFile = 10010;
};

// The error codes of the update flow, 0 meaning success.
struct CCommonErrCode {
  static constexpr int ERR_CommonSuccess = 0;
  static constexpr int ERR_VERSION_LOAD_SRVLISTURLXML = -22503;
  static constexpr int ERR_VERSION_LOAD_ADIDXML = -22504;
  static constexpr int ERR_VERSION_LOAD_VERSIONXML = -22505;
  static constexpr int ERR_VERSION_LOAD_UPDATECONTROLXML = -22506;
  static constexpr int ERR_VERSION_LOAD_SERVERLISTXML = -22507;
  static constexpr int ERR_VERSION_LOAD_SRVFILELIST = -22508;
  static constexpr int ERR_VERSION_DOWNLOAD_SRVFILELIST = -22509;
  static constexpr int ERR_VERSION_LOAD_LOCALFILELIST = -22510;
  static constexpr int ERR_VERSION_DOWNLOAD_FILELIST_FILED = -22511;
  static constexpr int ERR_VERSION_DOWNLOAD_FILE_FILED = -22512;
  static constexpr int ERR_VERSION_WRITE_FILE_FILED = -22513;
  static constexpr int ERR_VERSION_UNZIP_FILE_FILED = -22514;
  static constexpr int ERR_VERSION_CHECK_LOCAL_FILE_ERROR = -22515;
  static constexpr int ERR_VERSION_MOBILE_NETWORK = -22516;
  static constexpr int ERR_VERSION_NO_ENOUPH = -22517;
  static constexpr int ERR_VERSION_LOAD_CONF = -22520;
  static constexpr int ERR_VERSION_LOAD_SRVLIST = -22521;
  static constexpr int ERR_VERSION_INSTALL = -22522;
  static constexpr int ERR_VERSION_CHECKRES = -22523;
  static constexpr int ERR_VERSION_UPDATERES = -22524;
  static constexpr int ERR_VERSION_FORCE_UPGRADE = -22525;
  static constexpr int ERR_VERSION_CAN_UPGRADE = -22526;
  static constexpr int ERR_VERSION_BACKUPRES = -22527;
  static constexpr int ERR_VERSION_UPDATEEND = -22528;
  static constexpr int ERR_VERSION_DATESIZE = -22529;
  static constexpr int ERR_VERSION_NO_NEWWORK = -22530;
};

// A button's action in a report's argument array.
using UpdateAction = std::function<void()>;

// One entry of a report's argument array: none, a whole number (message id, title type, code), a
// text (button label, progress text) or an action.
using UpdateArg = std::variant<std::monostate, int, std::string, UpdateAction>;
using UpdateArgs = std::vector<UpdateArg>;

}  // namespace update
