// LauncherGame: the hand-over from the update flow to the game. The start-up proxy puts it on a
// scene object "LauncherGame" once the update flow has ended and runs Launch: the application
// frame's start-up (every manager in its fixed order, the Lua runtime and its entry script),
// then LoadScene, which asks the scripts to log in automatically and ends one frame later.
// HotUpdate: a small manager of the same flow with one prompt check; nothing calls it.
//
// Main thread only. The components belong to their scene objects (the engine owns them).
#pragma once

#include <functional>

#include "engine/component.h"
#include "engine/routine.h"
#include "engine/seam.h"
#include "foundation/component_singleton.h"

namespace update {

class LauncherGame : public engine::MonoBehaviour {
 public:
  // The application frame's start-up routine, which lives above the update flow; the start-up
  // composition fills it. Without it Launch goes straight to LoadScene.
  static inline engine::Seam<std::function<engine::Routine()>> startUp{"LauncherGame.startUp"};

  // Runs the application frame's start-up and waits for it, then LoadScene.
  virtual engine::Routine Launch();
  // The scripts' automatic login ("LoginManager.AutoLogin"), then one frame.
  virtual engine::Routine LoadScene();
};

class HotUpdate : public foundation::ComponentSingleton<HotUpdate> {
 public:
  // The game-log prompt when the update-control document's file version is below `version`.
  void OnVersionUpdate(int version);

 protected:
  void OnInit() override {}
  void OnRelease() override {}
};

}  // namespace update
