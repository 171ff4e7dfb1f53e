#include "app/lua_binder.h"

#include "app/lua_http_request_manager.h"
#include "app/lua_local_database_manager.h"
#include "app/lua_platform_manager.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/client_event.h"
#include "app/lua_app_const.h"
#include "app/lua_client_event.h"
#include "app/lua_client_event_manager.h"
#include "app/lua_manager.h"
#include "bridge/delegate.h"
#include "bridge/lua_ref.h"
#include "engine/application.h"
#include "engine/async_operation.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace app {
namespace {

// ---- the classes of this layer and below ----

// The bridge's debug logger: Debugger.Log / LogWarning / LogError write to the engine's log.
void RegisterDebugger(bridge::Binder& b) {
  b.BeginStaticLib("Debugger")
      .Function("Log", [](std::string_view m) { engine::Debug::Log(m); })
      .Function("LogWarning", [](std::string_view m) { engine::Debug::LogWarning(m); })
      .Function("LogError", [](std::string_view m) { engine::Debug::LogError(m); })
      .EndStaticLib();
}

void RegisterEngineObject(bridge::Binder& b) {
  b.BeginClass<engine::Object>("Object")
      .Property("name", &engine::Object::name,
                [](engine::Object& o, std::string n) { o.set_name(std::move(n)); })
      .Method("GetInstanceID", &engine::Object::GetInstanceID)
      .Function(
          "Destroy", [](engine::Object* o) { engine::Object::Destroy(o); },
          [](engine::Object* o, float delay) { engine::Object::Destroy(o, delay); })
      .Function("DestroyImmediate", [](engine::Object* o) { engine::Object::DestroyImmediate(o); })
      .Function("DontDestroyOnLoad",
                [](engine::Object* o) { engine::Object::DontDestroyOnLoad(o); })
      .EndClass();
}

void RegisterEngineGameObject(bridge::Binder& b) {
  b.BeginClass<engine::GameObject, engine::Object>("GameObject")
      .Function(
          "New", [] { return engine::GameObject::Create(); },
          [](std::string name) { return engine::GameObject::Create(std::move(name)); })
      .Function("Find", [](std::string_view path) { return engine::GameObject::Find(path); })
      .Property("transform", &engine::GameObject::transform)
      .Property("activeSelf", &engine::GameObject::activeSelf)
      .Property("activeInHierarchy", &engine::GameObject::activeInHierarchy)
      .Property("layer", &engine::GameObject::layer, &engine::GameObject::set_layer)
      .Method("SetActive", &engine::GameObject::SetActive)
      .EndClass();
}

void RegisterEngineComponent(bridge::Binder& b) {
  b.BeginClass<engine::Component, engine::Object>("Component")
      .Property("gameObject", &engine::Component::gameObject)
      .Property("transform", &engine::Component::transform)
      .EndClass();
}

void RegisterEngineTransform(bridge::Binder& b) {
  b.BeginClass<engine::Transform, engine::Component>("Transform")
      .Property("parent", &engine::Transform::parent, &engine::Transform::set_parent)
      .Property("childCount", &engine::Transform::childCount)
      .Method("GetChild", &engine::Transform::GetChild)
      .Method("Find", [](engine::Transform& t, std::string_view p) { return t.Find(p); })
      .Method(
          "SetParent", [](engine::Transform& t, engine::Transform* p) { t.SetParent(p); },
          [](engine::Transform& t, engine::Transform* p, bool stays) { t.SetParent(p, stays); })
      .Method("GetSiblingIndex", &engine::Transform::GetSiblingIndex)
      .Method("SetSiblingIndex", &engine::Transform::SetSiblingIndex)
      .Method("SetAsFirstSibling", &engine::Transform::SetAsFirstSibling)
      .Method("SetAsLastSibling", &engine::Transform::SetAsLastSibling)
      .EndClass();
}

void RegisterEngineBehaviour(bridge::Binder& b) {
  b.BeginClass<engine::Behaviour, engine::Component>("Behaviour")
      .Property("enabled", &engine::Behaviour::enabled, &engine::Behaviour::set_enabled)
      .Property("isActiveAndEnabled", &engine::Behaviour::isActiveAndEnabled)
      .EndClass();
}

void RegisterEngineMonoBehaviour(bridge::Binder& b) {
  b.BeginClass<engine::MonoBehaviour, engine::Behaviour>("MonoBehaviour")
      .Method("StopAllCoroutines", &engine::MonoBehaviour::StopAllCoroutines)
      .EndClass();
}

void RegisterEngineAsyncOperation(bridge::Binder& b) {
  b.BeginClass<engine::AsyncOperation>("AsyncOperation")
      .Property("isDone", &engine::AsyncOperation::isDone)
      .Property("progress", &engine::AsyncOperation::progress)
      .EndClass();
}

void RegisterEngineTime(bridge::Binder& b) {
  b.BeginStaticLib("Time")
      .StaticProperty("frameCount", &engine::Time::frameCount)
      .StaticProperty("time", &engine::Time::time)
      .StaticProperty("deltaTime", &engine::Time::deltaTime)
      .StaticProperty("unscaledTime", &engine::Time::unscaledTime)
      .StaticProperty("unscaledDeltaTime", &engine::Time::unscaledDeltaTime)
      .StaticProperty("realtimeSinceStartup", &engine::Time::realtimeSinceStartup)
      .StaticProperty("timeScale", &engine::Time::timeScale, &engine::Time::set_timeScale)
      .StaticProperty("fixedDeltaTime", &engine::Time::fixedDeltaTime,
                      &engine::Time::set_fixedDeltaTime)
      .StaticProperty("fixedTime", &engine::Time::fixedTime)
      .EndStaticLib();
}

void RegisterEngineApplication(bridge::Binder& b) {
  b.BeginStaticLib("Application")
      .StaticProperty("platform", [] { return static_cast<int>(engine::Application::platform()); })
      .StaticProperty("isEditor", &engine::Application::isEditor)
      .StaticProperty("isMobilePlatform", &engine::Application::isMobilePlatform)
      .StaticProperty("dataPath", &engine::Application::dataPath)
      .StaticProperty("streamingAssetsPath", &engine::Application::streamingAssetsPath)
      .StaticProperty("persistentDataPath", &engine::Application::persistentDataPath)
      .StaticProperty("temporaryCachePath", &engine::Application::temporaryCachePath)
      .StaticProperty("version", &engine::Application::version)
      .StaticProperty("identifier", &engine::Application::identifier)
      .StaticProperty("productName", &engine::Application::productName)
      .StaticProperty("systemLanguage", &engine::Application::systemLanguage)
      .StaticProperty("targetFrameRate", &engine::Application::targetFrameRate,
                      &engine::Application::set_targetFrameRate)
      .StaticProperty("runInBackground", &engine::Application::runInBackground,
                      &engine::Application::set_runInBackground)
      .Function("Quit", &engine::Application::Quit)
      .EndStaticLib();
}

void RegisterEngineDebug(bridge::Binder& b) {
  b.BeginStaticLib("Debug")
      .Function("Log", [](std::string_view m) { engine::Debug::Log(m); })
      .Function("LogWarning", [](std::string_view m) { engine::Debug::LogWarning(m); })
      .Function("LogError", [](std::string_view m) { engine::Debug::LogError(m); })
      .EndStaticLib();
}

// The Lua host as the scripts see it.
void RegisterLuaManager(bridge::Binder& b) {
  b.BeginClass<LuaManager, engine::MonoBehaviour>("LuaManager")
      .Method("InitStart",
              [](LuaManager& m, bool loadFromLocal) {
                // Refused while the state runs this very call (see LuaManager::InitStart).
                m.StartCoroutine(m.InitStart(loadFromLocal));
              })
      .Method("InitDebugLib", &LuaManager::InitDebugLib)
      .Method("OpenZbsDebugger", &LuaManager::OpenZbsDebugger)
      .Method("DoFile", [](LuaManager& m, std::string_view file) { m.DoFile(file); })
      .Method("RequireFile", [](LuaManager& m, std::string_view file) { m.RequireFile(file); })
      .Method("GetTable", [](LuaManager& m, std::string_view name) { return m.GetTable(name); })
      .Method("LuaGC", &LuaManager::LuaGC)
      .Method("Close", &LuaManager::Close)
      .Method("CallLuaFunc", [](LuaManager& m, std::string_view name) { m.CallLuaFunc(name); })
      .StaticField("OutLog", &LuaManager::OutLog)
      .EndClass();
}

// The bus's handler type under its place in the tree, ClientEventManager.EventDelegate(fn [,
// self]): the same host type that RegisterClientEventManager registers as
// ClientEventManager_EventDelegate (in the classes of the enclosing module, so registered before
// this slot runs), so handlers made under either name are equal.
void RegisterClientEventManagerEventDelegate(bridge::Binder& b) {
  using Sig = void(std::shared_ptr<ClientEvent>);
  b.Function("EventDelegate", [](bridge::LuaFunction fn, std::optional<bridge::LuaTable> self) {
    return bridge::detail::DelegateFactory<Sig>::Make(std::move(fn), std::move(self));
  });
}

template <class Sig>
LuaRegisterFn Delegate(const char* name) {
  return [name](bridge::Binder& b) { b.RegisterDelegate<Sig>(name); };
}

LuaBindSlot Slot(std::string name, LuaRegisterFn fn = {}) {
  return {std::move(name), std::move(fn)};
}

std::vector<LuaBindSlot> Slots(std::initializer_list<const char*> names) {
  std::vector<LuaBindSlot> out;
  for (const char* n : names) out.push_back(Slot(n));
  return out;
}

// ---- the tree ----

LuaBindModule BuildTree() {
  LuaBindModule global;
  global.name = "";
  global.classes = {
      Slot("Debugger", RegisterDebugger),
      Slot("LuaProfiler"),
  };
  for (LuaBindSlot& s : Slots({"NetManagertoLua",
                               "LocalDatabaseManager",
                               "GoldParticleSystem",
                               "FaceUnityManager",
                               "AgoraManager",
                               "SpinArrow",
                               "SpinRoot",
                               "NumberScrollTx",
                               "ChipConverter",
                               "TextSP",
                               "AniFinishCallBack",
                               "UIMeshHelper",
                               "UISceneObjectHelper",
                               "PigIcon",
                               "PigVedio",
                               "UIListView",
                               "UIPageDotMgr",
                               "Vibration",
                               "UIScrollViewAssister",
                               "QGradBlurAnim",
                               "GoldFlyInManager",
                               "PassCardScrollView",
                               "UIPageView",
                               "UIAnimEvent",
                               "PressAndDrag",
                               "FrameUtil",
                               "IronSourceManager",
                               "PermissionManager",
                               "RobotVideo",
                               "BatteryManager",
                               "HttpRequestManager",
                               "AppTrackingTransparencyRequest",
                               "VideoCtrl",
                               "SpineAtlasFont",
                               "SystemShareManager",
                               "UISort",
                               "CdnDownLoadManager",
                               "UIDrag",
                               "PlatformManager",
                               "CMSManager",
                               "ServiceManager",
                               "CdnDataListInfo",
                               "CdnDataInfo",
                               "ParticleSystemPlayer",
                               "LoadWebVideoMgr",
                               "YLSDK_facebook",
                               "IAPManager",
                               "CustomProduct",
                               "ZendeskManager",
                               "GoogleCmpManager",
                               "SingletonBase_SystemShareManager",
                               "SingletonBase_CMSManager"})) {
    if (s.name == "LocalDatabaseManager") s.fn = RegisterLocalDatabaseManager;
    if (s.name == "HttpRequestManager") s.fn = RegisterHttpRequestManager;
    if (s.name == "PlatformManager") s.fn = RegisterPlatformManager;
    global.classes.push_back(std::move(s));
  }

  // The tweening library: its classes and delegates, then the core types.
  LuaBindModule tween{"Tweening.Lib", Slots({"TweenClasses"}), Slots({"TweenDelegates"}), {}};
  tween.modules.push_back({"Core", Slots({"CoreClasses"}), Slots({"CoreDelegates"}), {}});
  global.modules.push_back(std::move(tween));

  // The engine.
  LuaBindModule eng{"Engine", {}, {}, {}};
  eng.classes = {
      Slot("Object", RegisterEngineObject),
      Slot("GameObject", RegisterEngineGameObject),
      Slot("Component", RegisterEngineComponent),
      Slot("Transform", RegisterEngineTransform),
      Slot("Behaviour", RegisterEngineBehaviour),
      Slot("MonoBehaviour", RegisterEngineMonoBehaviour),
      Slot("AsyncOperation", RegisterEngineAsyncOperation),
      Slot("Time", RegisterEngineTime),
      Slot("Application", RegisterEngineApplication),
      Slot("Debug", RegisterEngineDebug),
      Slot("EngineClasses"),  // the engine's other classes, as they come
  };
  eng.modules = {
      {"Networking", Slots({"WebRequest"}), {}, {}},
      {"UI", Slots({"UIClasses"}), {}, {}},
      {"Video", Slots({"VideoPlayer"}), {}, {}},
      {"EventSystems", Slots({"EventSystem", "PointerEventData"}), {}, {}},
      {"Purchasing", Slots({"PurchasingClasses"}), {}, {}},
      {"VideoPlayer",
       {},
       Slots({"EventHandler", "ErrorEventHandler", "FrameReadyEventHandler", "TimeEventHandler"}),
       {}},
      {"Camera", {}, Slots({"CameraCallback"}), {}},
      {"Application",
       {},
       Slots({"LogCallback", "AdvertisingIdentifierCallback", "LowMemoryCallback",
              "MemoryUsageChangedCallback"}),
       {}},
      {"Events", {}, Slots({"EngineAction"}), {}},
      {"Physics", {}, Slots({"ContactEventHandler"}), {}},
      {"AudioClip", {}, Slots({"ReaderCallback", "SetPositionCallback"}), {}},
      {"RectTransform", {}, Slots({"ReapplyDriven"}), {}},
  };
  global.modules.push_back(std::move(eng));

  global.modules.push_back({"LuaFramework",
                            {Slot("Util"), Slot("LuaHelper"), Slot("LuaBehaviour"),
                             Slot("GameManager"), Slot("LuaManager", RegisterLuaManager),
                             Slot("PanelManager"), Slot("AppConst", RegisterAppConst)},
                            {},
                            {}});
  global.modules.push_back(
      {"QNNetwork",
       Slots({"NetManager"}),
       {},
       {{"NetManager",
         {},
         Slots({"MsgStreamCallbackDelegate", "MsgLuaCallbackDelegate", "MsgCallbackDelegate"}),
         {}}}});
  // ClientEventHelper's registration also brings the handler type's factory
  // ClientEventManager_EventDelegate into this module.
  global.modules.push_back({"Velotra.Engine.ClientEvents",
                            {Slot("ClientEvent", RegisterClientEvent),
                             Slot("ClientEventHelper", RegisterClientEventManager)},
                            {},
                            {{"ClientEventManager",
                              {},
                              {Slot("EventDelegate", RegisterClientEventManagerEventDelegate)},
                              {}}}});
  global.modules.push_back({"Velotra.Engine.Http",
                            Slots({"HttpAccessorManager"}),
                            {},
                            {{"HttpAccessor", {}, Slots({"ResponseDelegate"}), {}}}});
  global.modules.push_back(
      {"Velotra.Engine.Utility",
       Slots({"ComponentSingleton_PanelManager", "ComponentSingleton_FaceUnityManager",
              "ComponentSingleton_AgoraManager", "ComponentSingleton_ObjectManager",
              "ComponentSingleton_IronSourceManager", "ComponentSingleton_PermissionManager",
              "ComponentSingleton_CdnDownLoadManager", "ComponentSingleton_LoadWebImageMgr",
              "ComponentSingleton_LoadWebVideoMgr", "ComponentSingleton_IAPManager"}),
       {},
       {}});
  global.modules.push_back({"Velotra.Engine.QNNetwork", Slots({"GameSocketClient"}), {}, {}});
  global.modules.push_back({"Velotra.Common",
                            Slots({"ObjectInstance", "ObjectManager"}),
                            {},
                            {{"Resource", Slots({"LoadWebImageMgr"}), {}, {}},
                             {"ObjectInstance", {}, Slots({"ObjectLoadedComplete"}), {}}}});
  global.modules.push_back({"LuaDebugger", Slots({"DebuggerClasses"}), {}, {}});
  global.modules.push_back({"Solkrat.Utils", Slots({"LogUtils"}), {}, {}});
  global.modules.push_back(
      {"Agora", Slots({"VideoSurface", "VideoSurfaceType"}), Slots({"OnTextureSizeModify"}), {}});
  global.modules.push_back(
      {"com.yurtel.sdk",
       Slots({"YLSDK", "YLPassportResult", "YLUser", "YLSocialUser", "YLCustomerServiceType",
              "YLSDK_Utils", "YLSDK_Passport", "YLPlayer", "YLKVObject", "YLResult", "YLSDK_Push",
              "YLSDK_Event"}),
       {},
       {}});
  global.modules.push_back({"com.yurtel.plugin.tools", Slots({"NativePluginTools"}), {}, {}});

  LuaBindModule system{"System", {}, {}, {}};
  system.delegates = {
      Slot("Action_bool", Delegate<void(bool)>("Action_bool")),
      Slot("Action_string", Delegate<void(std::string)>("Action_string")),
      Slot("Func_bool", Delegate<bool()>("Func_bool")),
      Slot("Action", Delegate<void()>("Action")),
      Slot("Action_PhysicsScene_ContactPairs"),
      Slot("Action_AsyncOperation",
           Delegate<void(engine::AsyncOperation*)>("Action_AsyncOperation")),
      Slot("Action_int_int", Delegate<void(int, int)>("Action_int_int")),
      Slot("Action_int_string", Delegate<void(int, std::string)>("Action_int_string")),
      Slot("Action_int", Delegate<void(int)>("Action_int")),
      Slot("Action_float", Delegate<void(float)>("Action_float")),
      Slot("Action_string_bool", Delegate<void(std::string, bool)>("Action_string_bool")),
      Slot("Func_float", Delegate<float()>("Func_float")),
      Slot("Func_uint_Vector3"),
      Slot("Action_float_float", Delegate<void(float, float)>("Action_float_float")),
      Slot("Action_int_int_int", Delegate<void(int, int, int)>("Action_int_int_int")),
      Slot("Action_int_bytes", Delegate<void(int, bridge::Bytes)>("Action_int_bytes")),
      Slot("Action_YLResult"),
      Slot("Action_YLSize"),
      Slot("Action_PassportHandler_YLPassportResult"),
      Slot("Predicate_string", Delegate<bool(std::string)>("Predicate_string")),
      Slot("Comparison_string", Delegate<int(std::string, std::string)>("Comparison_string")),
      Slot("Func_LoopListView_int_LoopListViewItem"),
      Slot("Action_LoopListViewItem"),
      Slot("Action_LoopListView_LoopListViewItem"),
      Slot("Action_GameObject", Delegate<void(engine::GameObject*)>("Action_GameObject")),
      Slot("Action_Texture"),
      Slot("Predicate_CdnDataInfo"),
      Slot("Action_CdnDataInfo"),
      Slot("Comparison_CdnDataInfo"),
      Slot("Action_Texture2D"),
      Slot("Predicate_CustomProduct"),
      Slot("Action_CustomProduct"),
      Slot("Comparison_CustomProduct"),
  };
  global.modules.push_back(std::move(system));

  global.modules.push_back(
      {"System.Collections.Generic",
       Slots({"List_string", "Dictionary_string_object", "List_CdnDataInfo", "List_CustomProduct"}),
       {},
       {}});
  global.modules.push_back({"VideoPlayerPackage", Slots({"DisplayUI"}), {}, {}});
  global.modules.push_back({"LoopListView",
                            Slots({"LoopListView", "LoopListViewItem", "ItemPrefabConfData",
                                   "LoopListViewInitParam", "ClickEventListener"}),
                            {},
                            {}});
  global.modules.push_back({"UIWarpContent", {}, Slots({"OnInitializeItem"}), {}});
  global.modules.push_back({"UIWarpMultiContent", {}, Slots({"OnInitializeItem"}), {}});
  global.modules.push_back(
      {"UIWarpLoopContent", {}, Slots({"OnInitializeItem", "OnSelectIndex"}), {}});
  global.modules.push_back({"SpinRoot", {}, Slots({"OnFinishCallback"}), {}});
  global.modules.push_back({"AniFinishCallBack", {}, Slots({"OnFinishCallback"}), {}});
  global.modules.push_back({"PressAndDrag", {}, Slots({"OnDragEventHandler"}), {}});
  // ResponseDelegate stays empty: its signature is the one of a System delegate, which the bridge
  // registers once per signature; scripts pass plain functions to the HTTP helper.
  global.modules.push_back(
      {"HttpRequestManager", {}, Slots({"ResponseDelegate", "ResponseIconDelegate"}), {}});
  global.modules.push_back({"ServiceManager", {}, Slots({"ServiceDelegate"}), {}});
  return global;
}

void Walk(bridge::Binder& b, const LuaBindModule& m) {
  b.BeginModule(m.name);
  for (const LuaBindSlot& s : m.classes)
    if (s.fn) s.fn(b);
  for (const LuaBindSlot& s : m.delegates)
    if (s.fn) s.fn(b);
  for (const LuaBindModule& sub : m.modules) Walk(b, sub);
  b.EndModule();
}

LuaBindSlot* FindSlot(LuaBindModule& m, std::string_view prefix, std::string_view path) {
  std::string here(prefix);
  if (!m.name.empty()) here = here.empty() ? m.name : here + "." + m.name;
  for (auto* list : {&m.classes, &m.delegates})
    for (LuaBindSlot& s : *list)
      if ((here.empty() ? s.name : here + "." + s.name) == path) return &s;
  for (LuaBindModule& sub : m.modules)
    if (LuaBindSlot* s = FindSlot(sub, here, path)) return s;
  return nullptr;
}

void Count(const LuaBindModule& m, int& filled, int& empty) {
  for (auto* list : {&m.classes, &m.delegates})
    for (const LuaBindSlot& s : *list) (s.fn ? filled : empty)++;
  for (const LuaBindModule& sub : m.modules) Count(sub, filled, empty);
}

}  // namespace

LuaBindModule& LuaBinder::Tree() {
  static LuaBindModule tree = BuildTree();
  return tree;
}

void LuaBinder::BindTree(bridge::Binder& binder, const LuaBindModule& tree) { Walk(binder, tree); }

void LuaBinder::Bind(bridge::LuaState& state) {
  auto start = std::chrono::steady_clock::now();
  bridge::Binder binder(state);
  BindTree(binder, Tree());
  float seconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
  char text[32];
  std::snprintf(text, sizeof text, "%.7g", static_cast<double>(seconds));
  engine::Debug::Log(std::string("Register lua type cost time: ") + text);
}

bool LuaBinder::Provide(std::string_view path, LuaRegisterFn fn) {
  LuaBindSlot* slot = FindSlot(Tree(), "", path);
  if (!slot) return false;
  slot->fn = std::move(fn);
  return true;
}

int LuaBinder::FilledSlots() {
  int filled = 0, empty = 0;
  Count(Tree(), filled, empty);
  return filled;
}

int LuaBinder::EmptySlots() {
  int filled = 0, empty = 0;
  Count(Tree(), filled, empty);
  return empty;
}

}  // namespace app
