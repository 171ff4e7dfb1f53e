#include "update/system_language.h"

#include "update/update_codes.h"

namespace update {

std::string SystemLanguage::GetTitleMsg(int titleType) {
  switch (static_cast<E_TitleType>(titleType)) {
    case E_TitleType::E_Error:
      return "Error";
    case E_TitleType::E_Update:
      return "Update";
    case E_TitleType::E_Warning:
      return "Warning";
    case E_TitleType::E_Notice:
      return "NOTICE";
    case E_TitleType::E_NoConnect:
      return "DISCONNECTED";
    case E_TitleType::E_StopService:
      return "MAINTENANCED";
  }
  return "";
}

std::string SystemLanguage::GetErrorMsg(int errCode) {
  using C = CCommonErrCode;
  // "！" is the full-width exclamation mark U+FF01.
  switch (errCode) {
    case C::ERR_VERSION_LOAD_SRVLISTURLXML:
    case C::ERR_VERSION_LOAD_ADIDXML:
    case C::ERR_VERSION_LOAD_VERSIONXML:
      return "Failed to load local configuration\uFF01";
    case C::ERR_VERSION_LOAD_UPDATECONTROLXML:
    case C::ERR_VERSION_LOAD_SERVERLISTXML:
      return "Failed to load services, updating profiles, please check the network\uFF01";
    case C::ERR_VERSION_LOAD_SRVFILELIST:
      return "Failed to get updated configuration resource, please check the network\uFF01";
    case C::ERR_VERSION_DOWNLOAD_FILE_FILED:
      return "Unable to download.Please check your internet connection and try again!";
    case C::ERR_VERSION_CHECK_LOCAL_FILE_ERROR:
      return "file error,please download again\uFF01";
    case C::ERR_VERSION_MOBILE_NETWORK:
      return "Not connected to Wifi. Do you want to continue to download?";
    case C::ERR_VERSION_NO_ENOUPH:
      return "No enouph Space,please clear up!";
    case C::ERR_VERSION_CHECKRES:
      return "Check resource version.....";
    case C::ERR_VERSION_FORCE_UPGRADE:
      return "New version available, please update before playing\uFF01";
    case C::ERR_VERSION_CAN_UPGRADE:
      return "A new version is available! Select 'Update' to open the store! ";
    case C::ERR_VERSION_NO_NEWWORK:
      return "The game server cannot be reached.Please check your internet connection.";
    default:
      break;
  }
  const std::string code = std::to_string(errCode);
  return "(" + code + ")" + code;
}

std::string SystemLanguage::GetSystemLang(int msgCode) {
  using M = CCommonMsgCode;
  switch (msgCode) {
    case M::MSG_StartCopyFile:
      return "Start copying all files.";
    case M::MSG_LoadingConfig:
      return "Loading configuration...";
    case M::MSG_LoadConfSuccess:
      return "Loading configuration completed";
    case M::MSG_CheckResource:
      return "Checking resource....";
    case M::MSG_ResourceAllocated:
      return "Resource allocated, it will not affect your network....";
    case M::MSG_CheckAppVersion:
      return "Checking the software version....";
    case M::MSG_CheckResVersion:
      return "Checking the resource version....";
    case M::MSG_UpatingResource:
      return "Updating reource....";
    case M::MSG_ResUpdateSuccess:
      return "Resource update completed.";
    case M::MSG_DownloadingZip:
      return "Downloading zip file";
    case M::MSG_UnzipFile:
      return "Unziping file, please wait for a second";
    default:
      return "";
  }
}

}  // namespace update
