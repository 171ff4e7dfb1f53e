// The widget operations of the panel manager that address widgets, register components and
// items, and switch objects on and off.
#include <algorithm>

#include "app/client_event_manager.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "ui/panel_manager.h"
#include "ui/widget_components.h"

namespace ui {
namespace {

// The size test comes first because the subtraction below it would wrap for a tail longer than the
// text. The match is by characters: "Bag/Icon" matches "Canvas/Bag/Icon", and an empty tail
// matches everything.
bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// An event is dropped without notice while no event manager exists, so callers need no check of
// their own.
void PushImmediate(std::optional<int> id, std::vector<std::any> args) {
  if (!app::ClientEventManager::HasInstance()) return;
  if (app::ClientEventManager* events = app::ClientEventManager::Instance())
    events->PushImmediateEvent(id, std::move(args));
}

// "Bag" becomes "BagPanel". The word is looked for anywhere in the name, so "BagPanelTop" stays as
// it is.
std::string WithPanel(std::string name) {
  if (name.find("Panel") == std::string::npos) name += "Panel";
  return name;
}

// The parent chosen by a parent address; `current` for parent_pid -1.
engine::Transform* ParentByAddress(engine::Transform* current, int parent_pid, int parent_subpid,
                                   int parent_sub_subpid, int parent_comid, bool* found) {
  *found = true;
  // `found` stays true here even if `current` is null, so an object at the root of the scene keeps
  // having no parent.
  if (parent_pid == -1) return current;
  engine::GameObject* go = nullptr;
  // The ids that are not -1 decide how deep the lookup goes: (3, -1, -1, 7) asks for item 7 of
  // panel 3, and (3, 2, -1, 7) goes one level further down. A third id other than -1 selects the
  // deepest lookup, whatever the second one is.
  if (parent_subpid == -1 && parent_sub_subpid == -1)
    go = PanelManager::GetPanelCompomentObj(parent_pid, parent_comid);
  else if (parent_sub_subpid == -1)
    go = PanelManager::GetPanelCompomentObj2(parent_pid, parent_subpid, parent_comid);
  else
    go = PanelManager::GetPanelCompomentObj3(parent_pid, parent_subpid, parent_sub_subpid,
                                             parent_comid);
  *found = go != nullptr;
  // Null is returned both for a failed lookup and for a root-level `current`; callers must read
  // `found` to tell them apart.
  return go ? go->transform() : nullptr;
}

// Steps 2 to 4 of a clone: the copy under `parent` with the template's local scale and
// position, active, first under a reversed grid.
engine::GameObject* CopyUnder(engine::Transform* tmpl, engine::Transform* parent) {
  engine::GameObject* copy = engine::Object::Instantiate(tmpl->gameObject(), parent);
  if (!copy) return nullptr;
  copy->transform()->SetParent(parent, true);
  // Scale and position are written after the parent is set, so the template's local values are the
  // last to land, whatever the change of parent did to them.
  copy->transform()->set_localScale(tmpl->localScale());
  copy->transform()->set_localPosition(tmpl->localPosition());
  // The template may itself be switched off, so the copy is switched on explicitly, once it is in
  // place.
  copy->SetActive(true);
  // A grid laid out in reverse shows its newest item first.
  auto* grid = parent ? parent->GetComponent<IGridLayoutGroupEx>() : nullptr;
  if (grid && grid->reverseOrder()) copy->transform()->SetAsFirstSibling();
  return copy;
}

// A component answers to its registered name, or to its class name without the namespace (the
// transform and the behaviours are not registered by name); every transform, a rectangle too,
// answers to "Transform".
bool IsOfTypeName(const engine::Component& c, const std::string& typeName) {
  if (typeName == "Transform" && dynamic_cast<const engine::Transform*>(&c)) return true;
  const std::string& name = c.componentType().name;
  if (name == typeName) return true;
  // For a component named "ui::Foo" the text after the last "::" is compared, so "Foo" matches. A
  // name without "::" was already compared in full above.
  auto colon = name.rfind("::");
  return colon != std::string::npos && name.compare(colon + 2, std::string::npos, typeName) == 0;
}

// Reuses a control that is already there, so repeated calls on one object do not stack up
// components. `go` must not be null.
ControlLuaBehaviour* ControlOf(engine::GameObject* go) {
  if (auto* c = go->GetComponent<ControlLuaBehaviour>()) return c;
  return go->AddComponent<ControlLuaBehaviour>();
}

}  // namespace

// The canvas is the transform the manager reports as its parent. If the manager, the canvas or its
// rectangle is missing, the result is 0, so a caller that divides by it must check first.
float PanelManager::GetCanvasWidth() {
  PanelManager* m = HasInstance() ? Instance() : nullptr;
  engine::Transform* canvas = m ? m->Parent() : nullptr;
  auto* rect = canvas ? canvas->GetComponent<engine::RectTransform>() : nullptr;
  return rect ? rect->width() : 0;
}

float PanelManager::GetCanvasHeight() {
  PanelManager* m = HasInstance() ? Instance() : nullptr;
  engine::Transform* canvas = m ? m->Parent() : nullptr;
  auto* rect = canvas ? canvas->GetComponent<engine::RectTransform>() : nullptr;
  return rect ? rect->height() : 0;
}

// The empty name is turned away before WithPanel sees it, which would otherwise make it "Panel"
// and address a panel of that name.
void PanelManager::DestroyPanelByName(std::string panelName) {
  if (panelName.empty()) return;
  if (PanelManager* m = HasInstance() ? Instance() : nullptr)
    m->DestroyPanel(WithPanel(std::move(panelName)));
}

// False covers an empty name, a missing manager and an unknown panel as well as a panel that is
// not fading.
bool PanelManager::IsPanelFading(std::string panelName) {
  if (panelName.empty()) return false;
  PanelManager* m = HasInstance() ? Instance() : nullptr;
  LuaBehaviour* b = m ? m->GetLuaBehaviourByName(WithPanel(std::move(panelName))) : nullptr;
  return b && b->IsFading();
}

// Collects the transforms from `tf` up to the root, then joins their names in reverse: Icon, Bag,
// Canvas gives "Canvas/Bag/Icon". A null `tf` gives an empty string. The notices below match
// registered paths against the end of this string.
std::string PanelManager::GetTransformPath(const engine::Transform* tf) {
  std::vector<const engine::Transform*> chain;
  for (const engine::Transform* t = tf; t; t = t->parent()) chain.push_back(t);
  std::string path;
  path.reserve(50);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->gameObject()->name();
  }
  return path;
}

// Returns the object's present state, so the caller has a starting value before the first event
// from SetActive. It is the object's own flag, without regard to its parents, and false if nothing
// is found at the path.
bool PanelManager::RegisterWidgetActiveNotice(unsigned id, const std::string& path) {
  if (!registeredWidgetActivePathDic) registeredWidgetActivePathDic.emplace();
  registeredWidgetActivePathDic->emplace(id, path);
  engine::GameObject* go = engine::GameObject::Find(path);
  return go && go->activeSelf();
}

// The entry is found by id alone; the path argument is not used.
void PanelManager::UnregisterWidgetActiveNotice(unsigned id, const std::string&) {
  if (registeredWidgetActivePathDic) registeredWidgetActivePathDic->erase(id);
}

void PanelManager::RegisterImageGrayNotice(const std::string& path) {
  if (!registeredImageGrayPathList) registeredImageGrayPathList.emplace();
  auto& list = *registeredImageGrayPathList;
  // A path is listed once however often it is registered, so a single unregister ends the notices
  // for all who registered it.
  if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
}

void PanelManager::UnregisterImageGrayNotice(const std::string& path) {
  if (registeredImageGrayPathList) std::erase(*registeredImageGrayPathList, path);
}

void PanelManager::PushImageGrayNotice(const engine::Transform* image, bool gray) {
  // The cheap tests come first, as building the path walks the whole parent chain.
  if (!image || !registeredImageGrayPathList || registeredImageGrayPathList->empty()) return;
  std::string path = GetTransformPath(image);
  for (const std::string& listed : *registeredImageGrayPathList) {
    if (!EndsWith(path, listed)) continue;
    // Sends the registered path, not the full one, and stops at the first match in order of
    // registration: with "Icon" listed before "Bag/Icon", a change of "Canvas/Bag/Icon" reports
    // only "Icon". Returning at once also means the loop is not resumed if a handler edits the
    // list.
    PushImmediate(GameEventID_Task_GuideImageGrayChange, {listed, gray});
    return;
  }
}

// --- Component registration ---------------------------------------------------------------------

int PanelManager::GetPanelComponentByTypeName(LuaBehaviour* t_lua, const std::string& typeName,
                                              const std::string& subnode) {
  // The result is the index under which `t_lua` holds the component, or -1 on failure.
  if (!t_lua) return -1;
  int result = -1;
  engine::Transform* own = t_lua->transform();
  if (typeName == "ControlLuaBehaviour") {
    engine::Transform* target = subnode.empty() ? own : own->Find(subnode);
    if (target) {
      // This is the one type that is added to the target when it is absent; for other types the
      // component must already exist or come from a registered function.
      ControlLuaBehaviour* control = ControlOf(target->gameObject());
      result = t_lua->AddBehaviour(control);
      // The control is told its own index in the owner, but only if the registration succeeded.
      if (control && result != -1) control->m_PanelIndex = result;
    }
  } else {
    engine::Transform* target = subnode.empty() ? own : own->Find(subnode);
    engine::Component* found = nullptr;
    // A registered function takes precedence and resolves `subnode` itself, so it is called even
    // if `target` is null. If it returns null, the search through the components below is not
    // tried.
    if (auto f = uiControlFunc.find(typeName); f != uiControlFunc.end() && f->second) {
      found = f->second(t_lua, typeName, subnode);
    } else if (target) {
      // The first live component that answers to the name wins, in the order the object lists
      // them.
      for (engine::Component* c : target->gameObject()->components())
        if (c->IsAlive() && IsOfTypeName(*c, typeName)) {
          found = c;
          break;
        }
    }
    if (found) result = t_lua->AddBehaviour(found);
  }
  if (result == -1 && OutFactoryLog)
    engine::Debug::LogWarning("PanelManager.GetPanelComponentByTypeName( " +
                              t_lua->gameObject()->name() + ", " + typeName + ", " + subnode +
                              " ) faild");
  return result;
}

// The three overloads differ only in how many ids address the behaviour. A null behaviour from the
// lookup ends as -1 in the shared function.
int PanelManager::GetPanelComponent(int pid, const std::string& typeName,
                                    const std::string& subnode) {
  return GetPanelComponentByTypeName(GetLuaBehaviourByID(pid), typeName, subnode);
}
int PanelManager::GetPanelComponent(int pid, int subpid, const std::string& typeName,
                                    const std::string& subnode) {
  return GetPanelComponentByTypeName(GetLuaBehaviourByID2(pid, subpid), typeName, subnode);
}
int PanelManager::GetPanelComponent(int pid, int subpid, int sub_subpid,
                                    const std::string& typeName, const std::string& subnode) {
  return GetPanelComponentByTypeName(GetLuaBehaviourByID3(pid, subpid, sub_subpid), typeName,
                                     subnode);
}

// --- Clones -------------------------------------------------------------------------------------

int PanelManager::CloneSceneObject(LuaBehaviour* t_lua, int compid, const std::string& name) {
  if (!t_lua) return -1;
  auto* tmpl = t_lua->GetBehaviour<engine::Transform>(compid);
  if (!tmpl) return -1;
  // Copying and adding components run engine code, so the owner is held by a handle and tested
  // again before it is used, instead of relying on the raw pointer.
  engine::Handle<LuaBehaviour> owner(t_lua);
  engine::GameObject* copy = CopyUnder(tmpl, tmpl->parent());
  if (!copy) return -1;
  if (!name.empty()) copy->set_name(name);
  // The template gets its control only after the copy was made, so one added here is not part of
  // the copy, which is given its own on the next line.
  if (!owner || !ControlOf(tmpl->gameObject())) return -1;
  ControlLuaBehaviour* control = ControlOf(copy);
  if (!control || !owner) return -1;
  // The copy's transform is registered with its own control before that control is registered with
  // the owner, whose index for it is the result.
  control->AddBehaviour(copy->transform());
  return owner->AddBehaviour(control);
}

// In these overloads the last int is the template's index and those before it are the address of
// its owner: (3, 2, 7, name) copies item 7 of the behaviour found by 3 and 2.
int PanelManager::CloneSceneObject(int pid, int compid, const std::string& name) {
  return CloneSceneObject(GetLuaBehaviourByID(pid), compid, name);
}
int PanelManager::CloneSceneObject(int pid, int subpid, int compid, const std::string& name) {
  return CloneSceneObject(GetLuaBehaviourByID2(pid, subpid), compid, name);
}
int PanelManager::CloneSceneObject(int pid, int subpid, int sub_subpid, int compid,
                                   const std::string& name) {
  return CloneSceneObject(GetLuaBehaviourByID3(pid, subpid, sub_subpid), compid, name);
}

int PanelManager::GetPanelCloneSceneObject(LuaBehaviour* t_lua, int template_id, int parent_pid,
                                           int parent_subpid, int parent_sub_subpid,
                                           int parent_comid) {
  if (!t_lua) return -1;
  auto* tmpl = t_lua->GetBehaviour<engine::Transform>(template_id);
  if (!tmpl) return -1;
  engine::Handle<LuaBehaviour> owner(t_lua);
  bool found = false;
  engine::Transform* parent = ParentByAddress(tmpl->parent(), parent_pid, parent_subpid,
                                              parent_sub_subpid, parent_comid, &found);
  // The parent is resolved before anything is copied, so a bad parent address leaves no stray
  // object in the scene.
  if (!found) return -1;
  engine::GameObject* copy = CopyUnder(tmpl, parent);
  if (!copy) return -1;
  // The copy takes the template's exact name, whatever name instantiation gave it. Unlike
  // CloneSceneObject, the template itself is not given a control here.
  copy->set_name(tmpl->gameObject()->name());
  ControlLuaBehaviour* control = ControlOf(copy);
  if (!control || !owner) return -1;
  control->AddBehaviour(copy->transform());
  return owner->AddBehaviour(control);
}

// The ids before `template_id` address the owner of the template, and the four after it address
// the new parent. A `parent_pid` of -1 keeps the template's own parent.
int PanelManager::GetPanelCloneSceneObject(int pid, int template_id, int parent_pid,
                                           int parent_subpid, int parent_sub_subpid,
                                           int parent_comid) {
  return GetPanelCloneSceneObject(GetLuaBehaviourByID(pid), template_id, parent_pid, parent_subpid,
                                  parent_sub_subpid, parent_comid);
}
int PanelManager::GetPanelCloneSceneObject(int pid, int subpid, int template_id, int parent_pid,
                                           int parent_subpid, int parent_sub_subpid,
                                           int parent_comid) {
  return GetPanelCloneSceneObject(GetLuaBehaviourByID2(pid, subpid), template_id, parent_pid,
                                  parent_subpid, parent_sub_subpid, parent_comid);
}
int PanelManager::GetPanelCloneSceneObject(int pid, int subpid, int sub_subpid, int template_id,
                                           int parent_pid, int parent_subpid, int parent_sub_subpid,
                                           int parent_comid) {
  return GetPanelCloneSceneObject(GetLuaBehaviourByID3(pid, subpid, sub_subpid), template_id,
                                  parent_pid, parent_subpid, parent_sub_subpid, parent_comid);
}

void PanelManager::SetParent(engine::GameObject* obj, int parent_pid, int parent_subpid,
                             int parent_sub_subpid, int parent_comid) {
  if (!obj) return;
  bool found = false;
  engine::Transform* parent = ParentByAddress(obj->transform()->parent(), parent_pid, parent_subpid,
                                              parent_sub_subpid, parent_comid, &found);
  // An address that leads to no object leaves `obj` where it is, rather than moving it to the
  // root.
  if (found) obj->transform()->SetParent(parent, true);
}

// --- Objects ------------------------------------------------------------------------------------

engine::GameObject* PanelManager::GetPanelCompomentObj(int pid, int compid) {
  return GetBehaviourObject(GetLuaBehaviourByID(pid), compid);
}
engine::GameObject* PanelManager::GetPanelCompomentObj2(int pid, int subpid, int compid) {
  return GetBehaviourObject(GetLuaBehaviourByID2(pid, subpid), compid);
}
engine::GameObject* PanelManager::GetPanelCompomentObj3(int pid, int subpid, int sub_subpid,
                                                        int compid) {
  return GetBehaviourObject(GetLuaBehaviourByID3(pid, subpid, sub_subpid), compid);
}
// Accepts a null behaviour, so the lookups above can pass on their result unchecked, and
// ParentByAddress sees a null object for a bad address.
engine::GameObject* PanelManager::GetBehaviourObject(LuaBehaviour* t_lua, int compid) {
  return t_lua ? t_lua->GetBehaviourObject(compid) : nullptr;
}

void PanelManager::SetActive(LuaBehaviour* t_lua, int compid, bool active) {
  engine::GameObject* go = GetBehaviourObject(t_lua, compid);
  if (!go) return;
  go->SetActive(active);
  // Switching can run code that destroys the object, so it must still be alive before its path is
  // read.
  if (!go->IsAlive() || !registeredWidgetActivePathDic || registeredWidgetActivePathDic->empty())
    return;
  std::string path = GetTransformPath(go->transform());
  // Matches are gathered first and sent after the loop, so a handler may register or unregister
  // notices without disturbing the iteration. Two ids registered for "Bag/Icon" give one event,
  // while "Icon" and "Bag/Icon" give two. Events go out even if the object already had the
  // requested state.
  std::vector<std::string> hits;
  for (const auto& [id, registered] : *registeredWidgetActivePathDic)
    if (EndsWith(path, registered) && std::find(hits.begin(), hits.end(), registered) == hits.end())
      hits.push_back(registered);
  for (const std::string& hit : hits)
    PushImmediate(GameEventID_Task_GuideObjActiveChange, {hit, active});
}

// Reads the object's own flag, so it can be true under an inactive parent; a missing object counts
// as inactive.
bool PanelManager::GetActive(LuaBehaviour* t_lua, int compid) {
  engine::GameObject* go = GetBehaviourObject(t_lua, compid);
  return go && go->activeSelf();
}

std::string PanelManager::GetPath(LuaBehaviour* t_lua, int compid) {
  engine::GameObject* go = GetBehaviourObject(t_lua, compid);
  return go ? GetTransformPath(go->transform()) : std::string();
}

void PanelManager::DestroySceneObject(LuaBehaviour* t_lua, const std::string& path) {
  if (!t_lua) return;
  // An empty path destroys the behaviour's own object, so the caller must not use `t_lua`
  // afterwards. Any other path is looked up below it, and one that matches nothing is ignored.
  if (path.empty()) {
    engine::Object::DestroyImmediate(t_lua->gameObject());
    return;
  }
  if (engine::Transform* t = t_lua->transform()->Find(path))
    engine::Object::DestroyImmediate(t->gameObject());
}

}  // namespace ui
