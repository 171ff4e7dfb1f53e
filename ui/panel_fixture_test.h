// The UI framework tests' fixture: an engine, the asset manager over an in-memory package
// loader with the panel templates a test builds, the canvas roots, a panel configuration, and a
// call-into-Lua adapter that records every call (and can act as the scripts' "showPanel").
#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "app/lua_manager.h"
#include "assets/asset_manager.h"
#include "assets/fake_package_loader.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "testing/engine_fixture.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/ui_config_manager.h"
#include "ui/ui_res_mgr.h"

namespace ui::testing_ui {

// Records calls as "name(arg,arg)".
class RecordingLua : public app::ICallLuaFuncAdapter {
 public:
  RecordingLua() : m_L(luaL_newstate()) {}
  ~RecordingLua() override { lua_close(m_L); }
  std::vector<std::string> calls;
  // Called with the controller name of every "showPanel".
  std::function<void(const std::string&)> onShowPanel;

  void CallLuaFunc(std::string_view f) override { Record(f, {}); }
  void CallLuaFunc(std::string_view f, app::LuaCallArg a) override { Record(f, {&a}); }
  void CallLuaFunc(std::string_view f, app::LuaCallArg a, app::LuaCallArg b) override {
    Record(f, {&a, &b});
  }
  void CallLuaFunc(std::string_view f, app::LuaCallArg a, app::LuaCallArg b,
                   app::LuaCallArg c) override {
    Record(f, {&a, &b, &c});
  }
  void CallLuaFunc(std::string_view f, app::LuaCallArg a, app::LuaCallArg b, app::LuaCallArg c,
                   app::LuaCallArg d) override {
    Record(f, {&a, &b, &c, &d});
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const auto& c : calls) n += c == call;
    return n;
  }

 private:
  std::string Text(const app::LuaCallArg& a) {
    try {
      a.Push(m_L);
    } catch (...) {
      return std::string(a.TypeName());
    }
    std::string s;
    if (lua_isboolean(m_L, -1))
      s = lua_toboolean(m_L, -1) ? "true" : "false";
    else if (lua_isstring(m_L, -1))
      s = lua_tostring(m_L, -1);
    else
      s = a.TypeName();
    lua_settop(m_L, 0);
    return s;
  }
  void Record(std::string_view f, std::vector<const app::LuaCallArg*> args) {
    std::string line(f);
    line += '(';
    std::string first;
    for (std::size_t i = 0; i < args.size(); ++i) {
      std::string t = Text(*args[i]);
      if (i == 0) first = t;
      line += (i ? "," : "") + t;
    }
    line += ')';
    calls.push_back(line);
    if (f == "showPanel" && onShowPanel) onShowPanel(first);
  }
  lua_State* m_L;
};

class UITest : public testing_support::EngineTest {
 protected:
  UITest() { Build(); }
  ~UITest() override { TearDownUI(); }

  // A fresh engine and UI for the next case of a table.
  void Rebuild() {
    TearDownUI();
    ResetEngine();
    lua.calls.clear();
    lua.onShowPanel = nullptr;
    Build();
  }

  void Build() {
    assets::AssetManager::ResetForTesting();
    PanelManager::ResetStaticsForTesting();
    foundation::ComponentSingleton<PanelManager>::ResetForTesting();
    foundation::ComponentSingleton<UIResMgr>::ResetForTesting();
    foundation::ComponentSingleton<app::ClientEventManager>::ResetForTesting();
    engine::RegisterUIComponents();
    auto loader = std::make_unique<assets::FakePackageLoader>("mem");
    m_loader = loader.get();
    assets::AssetManager* mgr = assets::AssetManager::Instance();
    mgr->isEditorMode = false;
    mgr->AddBundleLoader(std::move(loader));
    app::ClientEventManager::Instance();
    engine::GameObject* canvas = engine::GameObject::Create("Canvas");
    auto* rect = canvas->AddComponent<engine::RectTransform>();
    rect->sizeDelta = {1280, 720};
    for (int i = 0; i < 4; ++i) {
      engine::GameObject* root =
          engine::GameObject::Create("Canvas" + std::to_string(i), canvas->transform());
      auto* r = root->AddComponent<engine::RectTransform>();
      r->anchorMin = {0, 0};
      r->anchorMax = {1, 1};
      r->sizeDelta = {0, 0};
    }
    m_info = std::make_shared<UIConfigManager::UIInfo>();
    m_info->canvas_count = 4;
    m_info->default_data = std::make_shared<UIPanelInfo>();
    m_info->default_data->name = "default";
    m_info->panel_list = std::make_shared<UIPanelInfoList>();
    m_info->func_list = std::make_shared<UIFuncList>();
    UIConfigManager::GetInstance()->Init(m_info);
    PanelManager::callLuaFuncAdapter.Fill(&lua);
    LuaBehaviour::GameEventID_Game_UIShowClose = 3017;
    LuaBehaviour::GameEventID_Game_UIFadePlay = 3020;
    PanelManager::GameEventID_Task_GuideObjActiveChange = 9408;
    PanelManager::GameEventID_Task_GuideImageGrayChange = 9407;
    panels = PanelManager::Instance();
    panels->Initialize();
  }
  void TearDownUI() { PanelManager::ResetStaticsForTesting(); }

  // A panel template "Assets/Arts/ui/panel/<name>" with a full-screen rectangle.
  engine::GameObject* AddPanel(const std::string& name) {
    engine::GameObject* go = m_loader->AddTemplate("Assets/Arts/ui/panel/" + name, "ui/" + name);
    go->AddComponent<engine::RectTransform>();
    return go;
  }
  std::shared_ptr<UIPanelInfo> Configure(const std::string& name, int funcType, int canvasType = 1,
                                         int priority = 900) {
    auto p = std::make_shared<UIPanelInfo>();
    p->name = name;
    p->func_type = funcType;
    p->canvas_type = canvasType;
    p->loadingPriority = priority;
    m_info->panel_list->panel_info.push_back(p);
    return p;
  }
  std::shared_ptr<UIFuncInfo> Rule(int funcType) {
    auto f = std::make_shared<UIFuncInfo>();
    f->func_type = funcType;
    m_info->func_list->func_info.push_back(f);
    return f;
  }
  // Opens a panel and steps until it has arrived; its pid or -1.
  int Open(const std::string& name) {
    int pid = -2;
    panels->ShowPanel(
        name, 1, [&pid](int p) { pid = p; }, 0);
    StepFramesUntil([&] { return !panels->IsUILoading(); }, 50);
    LuaBehaviour* b = panels->GetLuaBehaviourByName(name);
    return b ? b->PanelId() : pid;
  }
  // Lets the recorder act as the scripts: "showPanel" opens the panel of the controller name.
  void ScriptsOpenPanels() {
    lua.onShowPanel = [this](const std::string& ctrl) {
      std::string name = ctrl;
      for (auto at = name.find("Ctrl"); at != std::string::npos; at = name.find("Ctrl", at + 5))
        name.replace(at, 4, "Panel");
      panels->ShowPanel(name, 1, nullptr, 0);
    };
  }

  RecordingLua lua;
  PanelManager* panels = nullptr;
  assets::FakePackageLoader* m_loader = nullptr;
  std::shared_ptr<UIConfigManager::UIInfo> m_info;
};

}  // namespace ui::testing_ui
