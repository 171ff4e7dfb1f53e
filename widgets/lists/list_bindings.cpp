#include "widgets/lists/list_bindings.h"

#include <optional>
#include <string>
#include <vector>

#include "bridge/binder.h"
#include "bridge/lua_ref.h"
#include "engine/game_object.h"
#include "engine/ui/ui_components.h"
#include "widgets/lists/ui_list_view.h"
#include "widgets/lists/ui_page_view.h"
#include "widgets/lists/ui_super_scroll_view_assister.h"

namespace widgets {
namespace {

using Objects = std::vector<engine::GameObject*>;

Objects Raw(const std::vector<engine::Handle<engine::GameObject>>& handles) {
  Objects out;
  for (const auto& h : handles) out.push_back(h.get());
  return out;
}

std::vector<engine::Handle<engine::GameObject>> Held(const Objects& objects) {
  std::vector<engine::Handle<engine::GameObject>> out;
  for (engine::GameObject* go : objects) out.emplace_back(go);
  return out;
}

UIListView::OnCallBallInit ItemCallback(bridge::LuaFunction fn) {
  if (!fn) return nullptr;
  return [fn = std::move(fn)](int index, const std::string& name) { fn.Call(index, name); };
}

}  // namespace

void RegisterUIListView(bridge::Binder& binder) {
  using C = UIListView;
  binder.BeginClass<C, engine::MonoBehaviour>("UIListView")
      .Method("Awake", [](C& c) { c.Awake(); })
      .Method("InitListViewContent",
              [](C& c, int count, bridge::LuaFunction fn) {
                c.InitListViewContent(count, ItemCallback(std::move(fn)));
              })
      .Method("OnChangeValue",
              [](C& c, int count, bridge::LuaFunction fn) {
                c.OnChangeValue(count, ItemCallback(std::move(fn)));
              })
      .Property(
          "m_Content", [](const C& c) { return c.m_Content.get(); },
          [](C& c, engine::GameObject* go) {
            c.m_Content = engine::Handle<engine::GameObject>(go);
          })
      .Property(
          "m_ItemPerfab", [](const C& c) { return c.m_ItemPerfab.get(); },
          [](C& c, engine::GameObject* go) {
            c.m_ItemPerfab = engine::Handle<engine::GameObject>(go);
          })
      .Property(
          "m_dictItems",
          [](const C& c) {
            Objects out;
            for (const auto& [name, go] : c.m_dictItems) out.push_back(go.get());
            return out;
          },
          [](C& c, const Objects& items) {
            c.m_dictItems.clear();
            for (engine::GameObject* go : items)
              if (go) c.m_dictItems[go->name()] = engine::Handle<engine::GameObject>(go);
          })
      .Property(
          "m_usingItems", [](const C& c) { return Raw(c.m_usingItems); },
          [](C& c, const Objects& items) { c.m_usingItems = Held(items); })
      .EndClass();
}

void RegisterUIPageDotMgr(bridge::Binder& binder) {
  using C = UIPageDotMgr;
  binder.BeginClass<C, engine::MonoBehaviour>("UIPageDotMgr")
      .Method("Awake", [](C& c) { c.Awake(); })
      .Method("LateUpdate", [](C& c) { c.LateUpdate(); })
      .Method("InitListViewContent", [](C& c, int count) { c.InitListViewContent(count); })
      .Method("OnChangeValue", [](C& c, int count) { c.OnChangeValue(count); })
      .Method("SetSelect", [](C& c, int index) { c.SetSelect(index); })
      .Property(
          "m_DotPerfab", [](const C& c) { return c.m_DotPerfab.get(); },
          [](C& c, engine::GameObject* go) {
            c.m_DotPerfab = engine::Handle<engine::GameObject>(go);
          })
      .Field("m_MaxLimit", &C::m_MaxLimit)
      .Property(
          "m_Dots", [](const C& c) { return Raw(c.m_Dots); },
          [](C& c, const Objects& dots) { c.m_Dots = Held(dots); })
      .EndClass();
}

void RegisterUIPageView(bridge::Binder& binder) {
  using C = UIPageView;
  binder.BeginClass<C, engine::MonoBehaviour>("UIPageView")
      .Method("Init",
              [](C& c, bridge::LuaFunction fn) {
                if (!fn) return c.Init(nullptr);
                c.Init([fn = std::move(fn)](int page) { fn.Call(page); });
              })
      .Method("JumpTo", [](C& c, int index) { c.JumpTo(index); })
      .Method("OnBeginDrag", [](C& c, const engine::PointerEventData& d) { c.OnBeginDrag(d); })
      .Method("OnEndDrag", [](C& c, const engine::PointerEventData& d) { c.OnEndDrag(d); })
      .Field("m_speed", &C::m_speed)
      .Field("m_turnPageParam", &C::m_turnPageParam)
      .EndClass();
}

void RegisterPassCardScrollView(bridge::Binder& binder) {
  using C = PassCardScrollView;
  binder.BeginClass<C, engine::MonoBehaviour>("PassCardScrollView")
      .Method("Start", [](C& c) { c.Start(); })
      .Method("CalculateBottomIndex", [](const C& c) { return c.CalculateBottomIndex(); })
      .Method("JumpTo", [](C& c, int index, float time) { c.JumpTo(index, time); })
      .EndClass();
}

void RegisterUIScrollViewAssister(bridge::Binder& binder) {
  using C = UISuperScrollViewAssister;
  binder.BeginClass<C, engine::MonoBehaviour>("UIScrollViewAssister")
      .Method("Awake", [](C& c) { c.Awake(); })
      .Method("InitListViewContent",
              [](C& c, int count, bridge::LuaFunction fn) {
                c.InitListViewContent(count, ItemCallback(std::move(fn)));
              })
      .Method("OnChangeValue",
              [](C& c, int count, bridge::LuaFunction fn) {
                c.OnChangeValue(count, ItemCallback(std::move(fn)));
              })
      .Method("OnSelectItem",
              [](C& c, bridge::LuaFunction fn) {
                if (!fn) return c.OnSelectItem(nullptr);
                c.OnSelectItem([fn = std::move(fn)](int index) { fn.Call(index); });
              })
      .Method("UpdateListViewInfo", [](C& c) { c.UpdateListViewInfo(); })
      .Method("MovePanelToItemIndex",
              [](C& c, int index, float offset) { c.MovePanelToItemIndex(index, offset); })
      // A copy: read it, change it, assign it back.
      .Property(
          "m_ListViewInitParam", [](const C& c) { return c.m_ListViewInitParam; },
          [](C& c, const ListViewInitParam& p) { c.m_ListViewInitParam = p; })
      .EndClass();
}

void RegisterUIWarpContentDelegates(bridge::Binder& binder) {
  binder.RegisterDelegate<void(engine::GameObject*, int)>("OnInitializeItem");
}

}  // namespace widgets
