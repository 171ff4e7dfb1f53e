// The widget operation tests' fixture: the UI fixture with an open panel "p_WidgetPanel" that
// holds one widget of each kind and an item, and a Lua state with the panel manager's and the
// behaviours' bindings, where the panel id is the global `pid` and `PM` is the panel manager.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/tween_animation.h"
#include "testing/lua_fixture.h"
#include "ui/panel_fixture_test.h"
#include "ui/panel_manager_bindings.h"

namespace ui::testing_ui {

class WidgetTest : public UITest {
 protected:
  // `more` adds children to the panel template before the panel opens.
  explicit WidgetTest(const std::function<void(WidgetTest&, engine::GameObject*)>& more = {}) {
    engine::GameObject* root = BuildPanel();
    if (more) more(*this, root);
    pid = Open("p_WidgetPanel");
    panel = PanelManager::GetLuaBehaviourByID(pid);
    m_state = std::make_unique<bridge::LuaState>();
    bridge::Binder b(*m_state);
    b.BeginModule("");
    app::RegisterEngineObject(b);
    app::RegisterEngineGameObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineTransform(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    app::RegisterEngineVector2(b);
    app::RegisterEngineVector3(b);
    RegisterPanelManager(b);
    RegisterLuaBehaviour(b);
    b.EndModule();
    m_state->Start();
    Run("PM = PanelManager; pid = " + std::to_string(pid) + R"(
      panel = PM.GetLuaBehaviourByID(pid)
      function reg(type, path) return PM.GetPanelComponent(pid, type, path) end
    )");
  }
  ~WidgetTest() override { m_state.reset(); }

  // Children of the panel template; each gets a rectangle.
 public:
  static engine::GameObject* Child(engine::GameObject* parent, const std::string& name) {
    engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
    go->AddComponent<engine::RectTransform>();
    return go;
  }
  template <class T>
  static T* Widget(engine::GameObject* parent, const std::string& name) {
    return Child(parent, name)->AddComponent<T>();
  }

 protected:
  engine::GameObject* BuildPanel() {
    engine::GameObject* root = AddPanel("p_WidgetPanel");
    engine::GameObject* btn = Child(root, "btn");
    btn->AddComponent<engine::Button>();
    Widget<engine::Text>(btn, "Text")->text = "OK";
    Widget<engine::Button>(root, "bare");  // no label
    Widget<engine::Toggle>(root, "tog");
    engine::GameObject* dd = Child(root, "dd");
    auto* dropdown = dd->AddComponent<engine::Dropdown>();
    dropdown->options = {"a", "b", "c"};
    Widget<engine::Text>(dd, "Label")->text = "a";
    auto* slider = Widget<engine::Slider>(root, "sld");
    slider->maxValue = 10;
    engine::GameObject* txt = Child(root, "txt");
    auto* text = txt->AddComponent<engine::Text>();
    text->text = "hello";
    text->fontSize = 20;
    txt->AddComponent<engine::Outline>();
    txt->AddComponent<engine::Shadow>();
    txt->AddComponent<engine::Shadow>();
    Widget<engine::InputField>(root, "inp");
    engine::GameObject* scroll = Child(root, "scroll");
    scroll->AddComponent<engine::ScrollRect>();
    Widget<engine::GridLayoutGroup>(root, "grid");
    engine::GameObject* mover = Child(root, "mover");
    AddTween(mover, engine::TweenAnimation::AnimationType::Move);
    AddTween(mover, engine::TweenAnimation::AnimationType::BezierMove);
    auto* fade = AddTween(Child(root, "fader"), engine::TweenAnimation::AnimationType::Fade);
    fade->gameObject()->AddComponent<engine::CanvasGroup>();
    AddTween(Child(root, "scaler"), engine::TweenAnimation::AnimationType::Scale);
    Widget<engine::Text>(root, "texter");
    AddTween(root->transform()->Find("texter")->gameObject(),
             engine::TweenAnimation::AnimationType::Text);
    engine::GameObject* item = Child(root, "item");
    engine::GameObject* ibtn = Child(item, "ibtn");
    ibtn->AddComponent<engine::Button>();
    Widget<engine::Text>(ibtn, "Text")->text = "item";
    engine::GameObject* inner = Child(item, "inner");
    Widget<engine::Slider>(inner, "isld")->maxValue = 5;
    Child(root, "plain")->AddComponent<LuaBehaviour>();
    return root;
  }
  engine::TweenAnimation* AddTween(engine::GameObject* go,
                                   engine::TweenAnimation::AnimationType t) {
    auto* tween = go->AddComponent<engine::TweenAnimation>();
    tween->animationType = t;
    return tween;
  }

  void Run(const std::string& chunk) { ASSERT_TRUE(testing_support::LuaRun(m_state->L(), chunk)); }
  std::string Eval(const std::string& expr) { return testing_support::LuaEval(m_state->L(), expr); }
  double Number(const std::string& expr) { return testing_support::LuaNumber(m_state->L(), expr); }
  // The panel's object at a path.
  engine::GameObject* At(const std::string& path) {
    engine::Transform* t = panel->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  template <class T>
  T* Get(const std::string& path) {
    engine::GameObject* go = At(path);
    return go ? go->GetComponent<T>() : nullptr;
  }

  int pid = -1;
  LuaBehaviour* panel = nullptr;
  std::unique_ptr<bridge::LuaState> m_state;
};

}  // namespace ui::testing_ui
