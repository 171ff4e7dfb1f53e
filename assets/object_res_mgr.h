// ObjectResMgr: the object resource manager. Hands out copies of the object templates (object
// template folder) by key, keeping up to 2 idle copies per key (see assets/instance_res_mgr.h).
// A failed load logs "load object failed." + key and calls nothing back.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h).
#pragma once

#include <string>

#include "app/resources_setting.h"
#include "assets/asset_velotra.h"
#include "assets/instance_res_mgr.h"

namespace assets {

class ObjectResMgr : public InstanceResMgr<ObjectResMgr> {
 public:
  using ObjectComplete = Complete;
  static constexpr const char* kLoadFailed = "load object failed.";
  static constexpr bool kReportFailure = false;
  static std::string Folder() { return app::ResourcesSetting::TemplateObjectFolder; }

  ObjectResMgr() { m_CacheMaxCount = 2; }
  void SetObjectData(const ResourceData& data) { m_ObjectData = data; }

 protected:
  void OnInit() override {
    m_CacheMaxCount = 2;
    InstanceResMgr::OnInit();
  }

 private:
  ResourceData m_ObjectData;
};

}  // namespace assets
