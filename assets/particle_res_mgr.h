// ParticleResMgr: the particle resource manager. Hands out copies of the effect templates
// (effect template folder) by key, keeping up to 10 idle copies per key (see
// assets/instance_res_mgr.h). A failed load logs "load particle failed." + key and calls back
// with null.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h).
#pragma once

#include <string>

#include "app/resources_setting.h"
#include "assets/asset_velotra.h"
#include "assets/instance_res_mgr.h"

namespace assets {

class ParticleResMgr : public InstanceResMgr<ParticleResMgr> {
 public:
  using ParticleComplete = Complete;
  static constexpr const char* kLoadFailed = "load particle failed.";
  static constexpr bool kReportFailure = true;
  static std::string Folder() { return app::ResourcesSetting::TemplateFxFolder; }

  ParticleResMgr() { m_CacheMaxCount = 10; }
  void SetParticleData(const ResourceData& data) { m_ParticleData = data; }

 protected:
  void OnInit() override {
    m_CacheMaxCount = 10;
    InstanceResMgr::OnInit();
  }

 private:
  ResourceData m_ParticleData;
};

}  // namespace assets
