#include "assets/vedio_res_mgr.h"

#include <exception>
#include <utility>

#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/media_clip.h"

namespace assets {

void VedioResMgr::LoadVedio(const std::string& name, VedioDelegate completeFun,
                            std::vector<std::any> args) {
  AssetManager* mgr = AssetManager::Instance();
  if (!mgr) return;
  std::string path = app::ResourcesSetting::TemplateVedioFolder + "/" + name;
  if (mgr->isEditorMode) path += ".mp4";
  mgr->LoadAssetAsync<engine::VideoClip>(
      path, gameObject(),
      [name, completeFun, args = std::move(args)](AssetLoadRequest* req) {
        auto* clip = dynamic_cast<engine::VideoClip*>(req->asset());
        if (!clip)
          engine::Debug::LogWarning("load video clip failed." + name);
        else
          clip->set_name(name);
        if (completeFun) {
          try {
            completeFun(name, clip, args);
          } catch (const std::exception& e) {
            engine::Debug::LogWarning(e.what());
          }
        }
        engine::Debug::LogWarning("video asset is not managed yet!");
      },
      AssetLoadRequest::Priority_Common);
}

}  // namespace assets
