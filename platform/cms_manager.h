// CMSManager: the hooks of the content-management web pages, switched off in this client: every
// operation returns at once; LanguageSwitch answers "en" and EncryptString the empty text.
//
// Main thread only. A plain singleton for the run.
#pragma once

#include <string>

#include "foundation/singleton_base.h"

namespace platform {

class CMSManager : public foundation::SingletonBase<CMSManager> {
 public:
  std::string urlOpen;
  std::string urlInit;
  bool isInit = false;

  void Init(const std::string& /*url1*/, const std::string& /*url2*/) {}
  void OnFPXCallback(const std::string& /*module*/, const std::string& /*function*/,
                     const std::string& /*result*/) {}
  void OpenCMS() {}
  void InitCMSParam(const std::string& /*qvid*/, const std::string& /*language*/,
                    const std::string& /*channel*/, const std::string& /*os*/) {}
  void RefreshCMS() {}
  void CloseCMSH5() {}
  std::string LanguageSwitch(const std::string& /*language*/) { return "en"; }
  std::string EncryptString(const std::string& /*text*/) { return {}; }

 private:
  friend class foundation::SingletonBase<CMSManager>;
  CMSManager() = default;
};

}  // namespace platform
