// The panel system's seams: the view components' loaders, which the panel set-up installs
// (PanelManager::Initialize) from the UI resource manager while it lives.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/lua_binder.h"
#include "engine/game_object.h"
#include "engine/texture.h"
#include "engine/ui/ui_components.h"
#include "startup/composers.h"
#include "ui/cdn_down_load_manager_bindings.h"
#include "ui/load_web_image_mgr_bindings.h"
#include "ui/panel_manager.h"
#include "ui/panel_manager_bindings.h"
#include "ui/ui_res_mgr.h"
#include "widgets/views/ui_particle.h"
#include "widgets/views/ui_spine.h"
#include "widgets/views/ui_texture.h"

namespace app {

void ComposeUi() {
  ui::PanelManager::installViewLoaders.Fill([] {
    widgets::UITexture::loadTextureRes.Fill([](const std::string& name,
                                               std::function<void(engine::Texture2D*)> cb,
                                               engine::RawImage* raw) {
      if (ui::UIResMgr* res = ui::UIResMgr::IsReleased() ? nullptr : ui::UIResMgr::Instance())
        res->LoadTexture(name, std::move(cb), raw);
    });
    widgets::UISpine::loadSpineRes.Fill(
        [](const std::string& name, widgets::UISpine::SpineLoaded cb, engine::GameObject* owner) {
          if (ui::UIResMgr* res = ui::UIResMgr::IsReleased() ? nullptr : ui::UIResMgr::Instance())
            res->LoadSpine(name, std::move(cb), owner);
        });
    widgets::UIParticle::loadParticleRes.Fill([](const std::string& name,
                                                 widgets::UIParticle::ParticleLoaded cb,
                                                 engine::GameObject* owner) {
      if (ui::UIResMgr* res = ui::UIResMgr::IsReleased() ? nullptr : ui::UIResMgr::Instance())
        res->LoadPartical(name, std::move(cb), owner);
    });
  });
  // The UI framework's script classes.
  ui::ProvideUILuaBindings();
  LuaBinder::Provide("CdnDownLoadManager", ui::RegisterCdnDownLoadManager);
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_CdnDownLoadManager",
                     ui::RegisterCdnDownLoadManagerSingleton);
  LuaBinder::Provide("Velotra.Common.Resource.LoadWebImageMgr", ui::RegisterLoadWebImageMgr);
  LuaBinder::Provide("Velotra.Engine.Utility.ComponentSingleton_LoadWebImageMgr",
                     ui::RegisterLoadWebImageMgrSingleton);
}

std::vector<std::string> ActivePanelNames() {
  if (!ui::PanelManager::HasInstance()) return {};
  return ui::PanelManager::Instance()->GetActivePanelNames().value_or(std::vector<std::string>{});
}

}  // namespace app
