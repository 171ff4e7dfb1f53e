// AppFacade: the application's manager registry. Its start-up adds every manager of the host in
// six steps, each manager's start-up finishing before the next is added; it carries the start-up
// callbacks of the Lua host, the configuration store and the panel manager, and cached accessors
// of the registered managers. It also owns the application's quit at any moment of the start-up:
// a watcher component on the registry's root object runs the game manager's quit, or, before the
// game manager was added, releases the singletons started so far in the same order.
//
// Main thread only. Instance() creates the registry at its first call and keeps it for the run;
// the accessors return borrowed pointers (null when the manager is not registered, with the
// registry's look-up error) that the engine may destroy; they are checked again at every read.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/facade.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace net {
class NetManagertoLua;
}  // namespace net
namespace platform {
class IAPManager;
}  // namespace platform
namespace schema {
class GameConfigManager;
}  // namespace schema
namespace ui {
class CdnDownLoadManager;
class PanelManager;
}  // namespace ui

namespace app {

class LuaManager;
class GameManager;
class ObjectPoolManager;
class LocalDatabaseManager;
class HttpRequestManager;

class AppFacade : public Facade {
 public:
  static AppFacade& Instance();
  static bool HasInstance() { return s_instance != nullptr; }

  // Replaces the check that the asset facade's instance can be obtained (tests); empty: the
  // asset facade's GetInstance(), which creates it (and the package loader) on the first call.
  static inline std::function<bool()> getAssetsInstance;

  // Tests only: when set, awaited at the start of every start-up step (after its line) with the
  // step's number, so that a test can hold the start-up at a step across frames. Reset by
  // ResetForTesting().
  static inline std::function<engine::Routine(int step)> holdStepForTesting;

  // True once the last start-up step has run.
  bool hasSetupManager = false;
  // The start-up step begun last; -1 before the first.
  int startUpStep() const { return m_step; }

  // The application quits (the root object's watcher calls it from the engine's quit pass, ahead
  // of the managers' own quit callbacks; runs once): the game manager's quit when it was added
  // (disconnect, the 27 singletons released in order; its own call later does nothing); before
  // that, the disconnect and only the singletons started so far, in the same order, so that none
  // is destroyed unreleased.
  void OnApplicationQuit();

  app::LuaManager* LuaManager();
  net::NetManagertoLua* NetManager();
  ui::PanelManager* PanelResManager();
  app::GameManager* GameManager();
  // No step registers a "LoaderManager": the look-up logs its miss and gives null.
  engine::Component* LoaderManager();
  ui::CdnDownLoadManager* CdnManager();
  app::LocalDatabaseManager* localDatabaseManager();
  app::ObjectPoolManager* ObjPoolManager();
  platform::IAPManager* IapManager();
  app::HttpRequestManager* HttpRequestManager();
  schema::GameConfigManager* gameConfigManager();

  engine::Routine StartUpLua();
  engine::Routine StartUpGameCfg();
  void SetUpPanelResManager();
  void ReleasePanelResManager();

  // Path of a configuration file by the configuration loader type of the resource settings
  // (ResourcesSetting::TempLoaderType): the local package path, the package configuration folder
  // and the name (type 1); the data folder's sibling configuration folder and the name (type 0);
  // the empty text for any other type.
  static std::string GetConfPath(const std::string& name);
  // Fetches each named configuration file from GetConfPath(name) with the engine's web requests,
  // one after the other, and adds (name, a stream over its bytes) to `ret`; a name whose request
  // fails is logged with the request's error text and skipped. `ret` must outlive the routine.
  static engine::Routine DownLoadFromWeb(std::vector<std::string> xmlList,
                                         std::map<std::string, std::istringstream>& ret);

  // Tests only: forgets the registry. Tests call ResetHostForTesting() (startup/host_seams.h),
  // which calls this with every other reset of the host.
  static void ResetForTesting();

 protected:
  engine::Routine SetUpManager() override;

 private:
  AppFacade();
  template <class T>
  T* Cached(engine::Handle<T>& field, const char* name);
  engine::Routine BeginStep(int step);

  static inline std::unique_ptr<AppFacade> s_instance;

  engine::Handle<engine::Component> m_loaderMgr;
  engine::Handle<app::LuaManager> m_LuaMgr;
  engine::Handle<ui::PanelManager> m_PanelMgr;
  engine::Handle<app::ObjectPoolManager> m_ObjectPoolMgr;
  engine::Handle<app::GameManager> m_Gamemanger;
  engine::Handle<net::NetManagertoLua> m_netmanager;
  engine::Handle<app::LocalDatabaseManager> m_LocalDatabaseMgr;
  engine::Handle<ui::CdnDownLoadManager> cdnManager;
  int m_step = -1;
  bool m_quit = false;
};

}  // namespace app
