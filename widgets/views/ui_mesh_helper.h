// UIMeshHelper: the scripts' static entry to UIMesh components (widgets/views/ui_mesh.h). Each
// operation is addressed by panel id, by panel and sub-panel id, by panel, sub-panel and
// sub-sub-panel id (nothing happens when no behaviour is found), or by the behaviour itself
// (the core form); the core form looks the UIMesh up under `com_id` in the behaviour's
// component cache and forwards when there is one.
//
// UISceneObjectHelper: the scene object of any widget addressed by panel ids and component id.
//
// Main thread only. Both are stateless; an instance (New) exists only for the scripts.
#pragma once

#include <string>

namespace engine {
class GameObject;
}
namespace ui {
class LuaBehaviour;
}

namespace widgets {

class UIMeshHelper {
 public:
  // Ignored when `condition` is empty.
  static void SetAniTrigger(ui::LuaBehaviour* lua, int com_id, const std::string& condition);
  static void SetAniTrigger(int pid, int com_id, const std::string& condition);
  static void SetAniTrigger(int pid, int subpid, int com_id, const std::string& condition);
  static void SetAniTrigger(int pid, int subpid, int sub_subpid, int com_id,
                            const std::string& condition);
  // Ignored when `aniName` is empty.
  static void PlayAni(ui::LuaBehaviour* lua, int com_id, const std::string& aniName);
  static void PlayAni(int pid, int com_id, const std::string& aniName);
  // Ignored when `proName` is empty.
  static void SetMatFloat(ui::LuaBehaviour* lua, int com_id, const std::string& proName,
                          float value);
  static void SetMatFloat(int pid, int com_id, const std::string& proName, float value);
  static void SetMatFloat(int pid, int subpid, int com_id, const std::string& proName, float value);
  static void SetMatFloat(int pid, int subpid, int sub_subpid, int com_id,
                          const std::string& proName, float value);
  // Ignored when `proName` is empty; the id forms pass alpha 1.
  static void SetMatColor(ui::LuaBehaviour* lua, int com_id, const std::string& proName, float r,
                          float g, float b, float a);
  static void SetMatColor(int pid, int com_id, const std::string& proName, float r, float g,
                          float b);
  static void SetMatColor(int pid, int subpid, int com_id, const std::string& proName, float r,
                          float g, float b);
  static void SetMatColor(int pid, int subpid, int sub_subpid, int com_id,
                          const std::string& proName, float r, float g, float b);
  // Ignored when `proName` or `texName` is empty.
  static void SetMatTexture(ui::LuaBehaviour* lua, int com_id, const std::string& proName,
                            const std::string& texName);
  static void SetMatTexture(int pid, int com_id, const std::string& proName,
                            const std::string& texName);
  static void SetMatTexture(int pid, int subpid, int com_id, const std::string& proName,
                            const std::string& texName);
  static void SetMatTexture(int pid, int subpid, int sub_subpid, int com_id,
                            const std::string& proName, const std::string& texName);
};

class UISceneObjectHelper {
 public:
  static constexpr const char* kMissingWarning = "UISceneObjectHelper GetSceneObject faild";
  // Null (silently) when the behaviour is not found; null with the warning when it holds no
  // component under `com_id`.
  static engine::GameObject* GetSceneObject(int pid, int com_id);
  static engine::GameObject* GetSceneObject(int pid, int subpid, int com_id);
  static engine::GameObject* GetSceneObject(int pid, int subpid, int sub_subpid, int com_id);
};

}  // namespace widgets
