// VedioResMgr: the video resource manager. Passes one video clip load through the asset manager
// ("Assets/Arts/vedio/<name>", with ".mp4" in editor mode; owned by the manager's own scene
// object, priority 1000) and calls back with the name, the clip (named `name`, or null when the
// load gave no video clip: warning "load video clip failed." + name) and the caller's arguments;
// each completion also logs the warning "video asset is not managed yet!". Exceptions of the
// callback are logged as warnings.
//
// Main thread only. Owned by the engine (see foundation/component_singleton.h); the clip handed
// to the callback is the asset manager's.
#pragma once

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "foundation/component_singleton.h"

namespace engine {
class VideoClip;
}

namespace assets {

class VedioResMgr : public foundation::ComponentSingleton<VedioResMgr> {
 public:
  using VedioDelegate = std::function<void(const std::string& vedioName, engine::VideoClip*,
                                           const std::vector<std::any>&)>;

  void LoadVedio(const std::string& name, VedioDelegate completeFun, std::vector<std::any> args);

 protected:
  void OnInit() override {}
  void OnRelease() override {}
};

}  // namespace assets
