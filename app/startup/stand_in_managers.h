// The managers and services that the start-up adds and the quit releases but whose own subsystems
// are not built yet: each is the least the start-up needs of it (a component singleton whose
// start-up ends at once, or the few statics and calls the start-up and the frame loop use).
// Their subsystems replace them class by class.
//
// Main thread only. Component singletons are owned by the engine (see
// foundation/component_singleton.h); the plain singletons live for the process.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/math.h"
#include "foundation/component_singleton.h"
#include "foundation/singleton_base.h"

namespace Velotra::Common::Config {
class PBGetQualitySettingResponse;
}  // namespace Velotra::Common::Config

namespace app {

class ICallLuaFuncAdapter;

// A component singleton that does nothing of its own yet. (Name is a class name: it cannot be
// parenthesised.)
// NOLINTBEGIN(bugprone-macro-parentheses)
#define APP_STAND_IN_SINGLETON(Name)                         \
  class Name : public foundation::ComponentSingleton<Name> { \
   protected:                                                \
    void OnInit() override {}                                \
    void OnRelease() override {}                             \
  }
// NOLINTEND(bugprone-macro-parentheses)

// Platform services.
APP_STAND_IN_SINGLETON(FirebaseManager);
APP_STAND_IN_SINGLETON(FaceUnityManager);
APP_STAND_IN_SINGLETON(IronSourceManager);
APP_STAND_IN_SINGLETON(AgoraManager);
APP_STAND_IN_SINGLETON(IAPManager);
// UI services.
APP_STAND_IN_SINGLETON(CdnDownLoadManager);
APP_STAND_IN_SINGLETON(UIResMgr);
APP_STAND_IN_SINGLETON(LoadWebImageMgr);
APP_STAND_IN_SINGLETON(AtlasManager);
// Components, effects and media.
APP_STAND_IN_SINGLETON(AudioMgr);
APP_STAND_IN_SINGLETON(LoadScence);
APP_STAND_IN_SINGLETON(LoadWebVideoMgr);
// Resource managers and instances.
APP_STAND_IN_SINGLETON(ObjectManager);
APP_STAND_IN_SINGLETON(CinemaResMgr);
APP_STAND_IN_SINGLETON(ParticleResMgr);
APP_STAND_IN_SINGLETON(ObjectResMgr);
APP_STAND_IN_SINGLETON(AudioResMgr);

#undef APP_STAND_IN_SINGLETON

// The configuration store: holds the file lists and the language it was started with.
class GameConfigManager : public foundation::ComponentSingleton<GameConfigManager> {
 public:
  void InitFromFile(const std::vector<std::string>& xmlList,
                    const std::vector<std::string>& xmlSheetList, std::string_view p_language);
  const std::vector<std::string>& xmlList() const { return m_xmlList; }
  const std::vector<std::string>& xmlSheetList() const { return m_xmlSheetList; }
  const std::string& language() const { return m_language; }

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  std::vector<std::string> m_xmlList;
  std::vector<std::string> m_xmlSheetList;
  std::string m_language;
};

// Polls the contact permission each frame (counted here).
class PermissionManager : public foundation::ComponentSingleton<PermissionManager> {
 public:
  void UpdateContact() { ++m_contactPolls; }
  long contactPolls() const { return m_contactPolls; }

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  long m_contactPolls = 0;
};

// The effect-instance manager; FakeNum is what the UI particle widget asks for.
class ParticleManager : public foundation::ComponentSingleton<ParticleManager> {
 public:
  static constexpr int FakeNum = 50;

 protected:
  void OnInit() override {}
  void OnRelease() override {}
};

// The panel manager and the hooks the panel set-up installs.
class PanelManager : public foundation::ComponentSingleton<PanelManager> {
 public:
  static inline ICallLuaFuncAdapter* callLuaFuncAdapter = nullptr;
  static inline std::function<float()> getCameraScale;
  static inline std::function<std::optional<engine::Vector3>(unsigned)> getGetHeadPosition;
  static inline std::optional<int> GameEventID_Task_GuideImageGrayChange;
  static inline std::optional<int> GameEventID_Task_GuideObjActiveChange;

  std::function<void(std::string_view panelName, bool active)> onSetPanelActive;

  virtual void Initialize() { ++m_initializeCalls; }
  int initializeCalls() const { return m_initializeCalls; }

 protected:
  void OnInit() override {}
  void OnRelease() override {}

 private:
  int m_initializeCalls = 0;
};

// The script-bound behaviour's event ids that the panel set-up fills in.
struct LuaBehaviour {
  static inline std::optional<int> GameEventID_Game_UIFadePlay;
  static inline std::optional<int> GameEventID_Game_UIShowClose;
};

// The UI particle widget's query of the effect budget (nothing loads while it gives 0).
struct UIParticle {
  static inline std::function<int()> getParticleManagerFakeNum;
};

// Screen utilities: the camera scale, computed on first use.
struct GameViewUtils {
  static float CameraScale();
};

// The screen-notch adapter: no notch on this device.
class NotchFit {
 public:
  int GetNotchPixelHeight() const { return 0; }
};

// The analytics event log's panel entry (records nothing yet).
struct BILog {
  static void BILogInterface(std::string_view panelName, bool active) {}
};

// The account SDK's game record and facade.
class YLGame {
 public:
  static YLGame& Instance();
  std::string GameVersion;
  std::string ResVersion;
  std::string Language;
};
class YLSDK {
 public:
  static YLSDK& Instance();
  void SetGameInfo(const YLGame& game) {}
};

// The device-quality tiers: the server's quality setting is not applied yet.
struct GameQuality {
  static void SetCurrentQualityByServer(
      const Velotra::Common::Config::PBGetQualitySettingResponse& pb) {}
};

// The game-server connection: the frame pump and the disconnect at quit.
class NetManager : public foundation::SingletonBase<NetManager> {
 public:
  void UpdateNetwork(float deltaTime) { ++m_updates; }
  void DisconnectServer() { ++m_disconnects; }
  long updates() const { return m_updates; }
  int disconnects() const { return m_disconnects; }
  void ResetForTesting() { m_updates = m_disconnects = 0; }

 private:
  friend class foundation::SingletonBase<NetManager>;
  NetManager() = default;
  long m_updates = 0;
  int m_disconnects = 0;
};

// The login and connection manager facing the scripts: a manager component with no start-up.
class NetManagertoLua : public engine::MonoBehaviour {};

}  // namespace app
