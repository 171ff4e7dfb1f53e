// LoadScence: the scene loader. LoadGame switches the game to a scene and turns the load into a
// display progress of 0 to 100 that it pushes to the client event bus as event 3015 (display
// progress as an int, scene name), one push per visible step. At 100 it asks the scripts to show
// the first panel of the two scenes that have one ("City": "p_citymainPanel", "LaunchGame":
// "p_loginPanel") and hands the loading time to the analytics log.
//
// Scenes of the application's scene list, and every scene when resources do not come from
// content packages, go through the engine's asynchronous loader (activation held back until the
// display reaches 100); the others come from content packages through SceneResMgr. A scene that
// cannot be loaded is logged as an error ("LoadScence: ...") and its load ends without reaching
// 100, without the start panel and without a loading time.
//
// Main thread only. A component singleton owned by the engine; its routines end with it. The
// analytics hook (biLogLoading) is set by the start-up.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine.h"
#include "engine/seam.h"
#include "foundation/component_singleton.h"

namespace widgets {

class LoadScence : public foundation::ComponentSingleton<LoadScence> {
 public:
  static constexpr int GameEventID_LoadingProgress = 3015;

  // BILog.BILogLoading (scene name, seconds since the load began); nothing is logged when empty.
  static inline engine::Seam<std::function<void(std::string_view scene, float seconds)>>
      biLogLoading{"LoadScence.biLogLoading"};
  // The package loader of the package path: SceneResMgr.LoadScene (scene, completion, no
  // arguments) when empty. The completion is expected once when the load ends.
  using PackageCompletion =
      std::function<void(const std::string& loadName, bool success, const std::vector<std::any>&)>;
  static inline engine::Seam<std::function<void(const std::string& scene, PackageCompletion done)>>
      loadPackageScene{"LoadScence.loadPackageScene"};

  // Starts loading the scene; returns at once. Several loads may run at once.
  void LoadGame(const std::string& p_level);
  // The start-UI step: for a display of 100 and the scenes "City" or "LaunchGame", asks the
  // scripts to show their first panel; true while the panel manager still has panels loading.
  bool CheckUIShowAfterSceneLoaded(int displayProgress, const std::string& sceneName);
  // Completion callback of the package loads; sets m_isload whatever `success` says.
  void OnLoaded(const std::string& loadName, bool success, const std::vector<std::any>& args);

  bool isLoad() const { return m_isload; }

  // Tests only: the singleton and the scene-list cache forgotten.
  static void ResetForTesting();

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  // What one package-path load learns from its own completion callback.
  struct PackageLoad {
    bool done = false;
    bool success = false;
  };

  engine::Routine StartLoading_Engine(std::string scene);
  engine::Routine StartLoading_Package(std::string scene);
  void Push(int display, const std::string& scene);
  static void LogLoadingTime(const std::string& scene, double startTime);
  static std::set<std::string, std::less<>>& builtInScenes();
  static inline bool s_builtInScenesReady = false;

  engine::WaitForEndOfFrame m_waitframe;
  bool m_isload = false;
};

}  // namespace widgets
