#include "app/lua_binder.h"

#include <chrono>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "app/app_const_bindings.h"
#include "app/client_event_bindings.h"
#include "app/client_event_manager_bindings.h"
#include "app/engine_bindings.h"
#include "app/engine_component_bindings.h"
#include "app/http_request_manager_bindings.h"
#include "app/local_database_manager_bindings.h"
#include "app/lua_manager_bindings.h"
#include "app/platform_manager_bindings.h"
#include "app/system_collections_bindings.h"
#include "app/util_bindings.h"
#include "bridge/delegate.h"
#include "engine/async_operation.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/seam.h"
#include "engine/texture.h"
#include "foundation/log_utils_bindings.h"

namespace app {
namespace {

// ---- the table's vocabulary ----

using Names = std::initializer_list<const char*>;

std::vector<LuaBindSlot> Slots(Names names) {
  std::vector<LuaBindSlot> out;
  out.reserve(names.size());
  for (const char* n : names) out.push_back({n, {}});
  return out;
}

// A module: its classes, its delegate types and its sub-modules, in registration order.
LuaBindModule Module(std::string name, Names classes, Names delegates = {},
                     std::vector<LuaBindModule> modules = {}) {
  return {std::move(name), Slots(classes), Slots(delegates), std::move(modules)};
}

// The registration of a System delegate type under its slot's name.
template <class Sig>
LuaRegisterFn Delegate(const char* name) {
  return [name](bridge::Binder& b) { b.RegisterDelegate<Sig>(name); };
}

// ---- the tree ----

// Every module and slot the scripts know, in the order they are registered. Slots are filled by
// ThisLayer() below or, for the classes of higher layers, by Provide().
LuaBindModule Layout() {
  return Module(
      "",
      {"Debugger",
       "LuaProfiler",
       "NetManagertoLua",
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
       "SingletonBase_CMSManager"},
      {},
      {
          // The tweening library: its classes and delegates, then the core types.
          Module("Tweening.Lib",
                 {"Tweens",
                  "Tween",
                  "Tweener",
                  "Sequence",
                  "TweenParams",
                  "TweenExtensions",
                  "TweenSettingsExtensions",
                  "ShortcutExtensions",
                  "ShortcutExtensionsUI",
                  "TweenAnimation",
                  "TweenPath",
                  "TweenAnimationType",
                  "Ease",
                  "LoopType",
                  "RotateMode",
                  "PathType",
                  "PathMode",
                  "ScrambleMode",
                  "AxisConstraint",
                  "UpdateType",
                  "LogBehaviour"},
                 {"TweenCallback", "TweenCallback_int", "TweenCallback_float", "EaseFunction"},
                 {Module("Core", {"TweenerCore", "SequenceCore", "PathCore"},
                         {"Getter_float",      "Setter_float",   "Getter_double",
                          "Setter_double",     "Getter_int",     "Setter_int",
                          "Getter_uint",       "Setter_uint",    "Getter_long",
                          "Setter_long",       "Getter_ulong",   "Setter_ulong",
                          "Getter_string",     "Setter_string",  "Getter_Vector2",
                          "Setter_Vector2",    "Getter_Vector3", "Setter_Vector3",
                          "Getter_Vector4",    "Setter_Vector4", "Getter_Quaternion",
                          "Setter_Quaternion", "Getter_Color",   "Setter_Color",
                          "Getter_Rect",       "Setter_Rect",    "Getter_RectOffset",
                          "Setter_RectOffset"})}),
          Module("Engine",
                 {"Object",
                  "GameObject",
                  "Component",
                  "Transform",
                  "Behaviour",
                  "MonoBehaviour",
                  "AsyncOperation",
                  "Time",
                  "Application",
                  "Debug",
                  "LogType",
                  "RuntimePlatform",
                  "NetworkReachability",
                  "SystemInfo",
                  "Vector2",
                  "Vector3",
                  "Quaternion",
                  "Color32",
                  "Rect",
                  "LayerMask",
                  "Texture",
                  "Texture2D",
                  "Sprite",
                  "Animation",
                  "TextAsset",
                  "Shader",
                  "Hash128",
                  "AssetBundle",
                  "AssetBundleCreateRequest",
                  "AssetBundleRequest",
                  "AssetBundleManifest",
                  "Resources",
                  "Scene",
                  "LoadSceneMode",
                  "SceneManager",
                  "PlayerPrefs",
                  "GUIUtility",
                  "WWWForm",
                  "Camera",
                  "RectTransform",
                  "AudioClip",
                  "Physics",
                  "Animator",
                  "AnimationClip",
                  "AnimatorController",
                  "Renderer",
                  "MeshRenderer",
                  "ParticleSystem",
                  "Material",
                  "RenderTexture",
                  "SpriteAtlas",
                  "Screen",
                  "Canvas",
                  "CanvasGroup",
                  "BoxCollider",
                  "RaycastHit"},
                 {},
                 {
                     Module("Networking", {"WebRequest"}),
                     Module("UI", {"Graphic", "Image", "RawImage", "Text", "Outline", "Selectable",
                                   "Button", "Toggle", "Dropdown", "Slider", "InputField",
                                   "ScrollRect", "GridLayoutGroup", "Mask"}),
                     Module("Video", {"VideoPlayer"}),
                     Module("EventSystems", {"EventSystem", "PointerEventData"}),
                     Module("Purchasing",
                            {"Product", "ProductDefinition", "ProductMetadata", "ProductType"}),
                     Module("VideoPlayer", {},
                            {"EventHandler", "ErrorEventHandler", "FrameReadyEventHandler",
                             "TimeEventHandler"}),
                     Module("Camera", {}, {"CameraCallback"}),
                     Module("Application", {},
                            {"LogCallback", "AdvertisingIdentifierCallback", "LowMemoryCallback",
                             "MemoryUsageChangedCallback"}),
                     Module("Events", {}, {"EngineAction"}),
                     Module("Physics", {}, {"ContactEventHandler"}),
                     Module("AudioClip", {}, {"ReaderCallback", "SetPositionCallback"}),
                     Module("RectTransform", {}, {"ReapplyDriven"}),
                 }),
          Module("LuaFramework", {"Util", "LuaHelper", "LuaBehaviour", "GameManager", "LuaManager",
                                  "PanelManager", "AppConst"}),
          Module("QNNetwork", {"NetManager"}, {},
                 {Module("NetManager", {},
                         {"MsgStreamCallbackDelegate", "MsgLuaCallbackDelegate",
                          "MsgCallbackDelegate"})}),
          // ClientEventHelper's registration also brings the handler type's factory
          // ClientEventManager_EventDelegate into this module, before the sub-module's slot.
          Module("Velotra.Engine.ClientEvents", {"ClientEvent", "ClientEventHelper"}, {},
                 {Module("ClientEventManager", {}, {"EventDelegate"})}),
          Module("Velotra.Engine.Http", {"HttpAccessorManager"}, {},
                 {Module("HttpAccessor", {}, {"ResponseDelegate"})}),
          Module("Velotra.Engine.Utility",
                 {"ComponentSingleton_PanelManager", "ComponentSingleton_FaceUnityManager",
                  "ComponentSingleton_AgoraManager", "ComponentSingleton_ObjectManager",
                  "ComponentSingleton_IronSourceManager", "ComponentSingleton_PermissionManager",
                  "ComponentSingleton_CdnDownLoadManager", "ComponentSingleton_LoadWebImageMgr",
                  "ComponentSingleton_LoadWebVideoMgr", "ComponentSingleton_IAPManager"}),
          Module("Velotra.Engine.QNNetwork", {"GameSocketClient"}),
          Module("Velotra.Common", {"ObjectInstance", "ObjectManager"}, {},
                 {Module("Resource", {"LoadWebImageMgr"}),
                  Module("ObjectInstance", {}, {"ObjectLoadedComplete"})}),
          Module("LuaDebugger", {"ObjectInspector", "InspectedField", "InspectedValue"}),
          Module("Solkrat.Utils", {"LogUtils"}),
          Module("Agora", {"VideoSurface", "VideoSurfaceType"}, {"OnTextureSizeModify"}),
          Module("com.yurtel.sdk",
                 {"YLSDK", "YLPassportResult", "YLUser", "YLSocialUser", "YLCustomerServiceType",
                  "YLSDK_Utils", "YLSDK_Passport", "YLPlayer", "YLKVObject", "YLResult",
                  "YLSDK_Push", "YLSDK_Event"}),
          Module("com.yurtel.plugin.tools", {"NativePluginTools"}),
          Module("System", {},
                 {"Action_bool",
                  "Action_string",
                  "Func_bool",
                  "Action",
                  "Action_PhysicsScene_ContactPairs",
                  "Action_AsyncOperation",
                  "Action_int_int",
                  "Action_int_string",
                  "Action_int",
                  "Action_float",
                  "Action_string_bool",
                  "Func_float",
                  "Func_uint_Vector3",
                  "Action_float_float",
                  "Action_int_int_int",
                  "Action_int_bytes",
                  "Action_YLResult",
                  "Action_YLSize",
                  "Action_PassportHandler_YLPassportResult",
                  "Predicate_string",
                  "Comparison_string",
                  "Func_LoopListView_int_LoopListViewItem",
                  "Action_LoopListViewItem",
                  "Action_LoopListView_LoopListViewItem",
                  "Action_GameObject",
                  "Action_Texture",
                  "Predicate_CdnDataInfo",
                  "Action_CdnDataInfo",
                  "Comparison_CdnDataInfo",
                  "Action_Texture2D",
                  "Predicate_CustomProduct",
                  "Action_CustomProduct",
                  "Comparison_CustomProduct"}),
          Module("System.Collections.Generic", {"List_string", "Dictionary_string_object",
                                                "List_CdnDataInfo", "List_CustomProduct"}),
          Module("VideoPlayerPackage", {"DisplayUI"}),
          Module("LoopListView", {"LoopListView", "LoopListViewItem", "ItemPrefabConfData",
                                  "LoopListViewInitParam", "ClickEventListener"}),
          Module("UIWarpContent", {}, {"OnInitializeItem"}),
          Module("UIWarpMultiContent", {}, {"OnInitializeItem"}),
          Module("UIWarpLoopContent", {}, {"OnInitializeItem", "OnSelectIndex"}),
          Module("SpinRoot", {}, {"OnFinishCallback"}),
          Module("AniFinishCallBack", {}, {"OnFinishCallback"}),
          Module("PressAndDrag", {}, {"OnDragEventHandler"}),
          Module("HttpRequestManager", {}, {"ResponseDelegate", "ResponseIconDelegate"}),
          Module("ServiceManager", {}, {"ServiceDelegate"}),
      });
}

// The slots this layer fills, by path (as Provide() takes it).
struct Filled {
  const char* path;
  LuaRegisterFn fn;
};

std::vector<Filled> ThisLayer() {
  return {
      {"Debugger", RegisterDebugger},
      {"LocalDatabaseManager", RegisterLocalDatabaseManager},
      {"HttpRequestManager", RegisterHttpRequestManager},
      {"PlatformManager", RegisterPlatformManager},
      {"Engine.Object", RegisterEngineObject},
      {"Engine.GameObject", RegisterEngineGameObject},
      {"Engine.Component", RegisterEngineComponent},
      {"Engine.Transform", RegisterEngineTransform},
      {"Engine.Behaviour", RegisterEngineBehaviour},
      {"Engine.MonoBehaviour", RegisterEngineMonoBehaviour},
      {"Engine.AsyncOperation", RegisterEngineAsyncOperation},
      {"Engine.Time", RegisterEngineTime},
      {"Engine.Application", RegisterEngineApplication},
      {"Engine.Debug", RegisterEngineDebug},
      {"LuaFramework.Util", RegisterUtil},
      {"Engine.LogType", RegisterEngineLogType},
      {"Engine.RuntimePlatform", RegisterEngineRuntimePlatform},
      {"Engine.NetworkReachability", RegisterEngineNetworkReachability},
      {"Engine.SystemInfo", RegisterEngineSystemInfo},
      {"Engine.Vector2", RegisterEngineVector2},
      {"Engine.Vector3", RegisterEngineVector3},
      {"Engine.Quaternion", RegisterEngineQuaternion},
      {"Engine.Color32", RegisterEngineColor32},
      {"Engine.Rect", RegisterEngineRect},
      {"Engine.LayerMask", RegisterEngineLayerMask},
      {"Engine.Texture", RegisterEngineTexture},
      {"Engine.Texture2D", RegisterEngineTexture2D},
      {"Engine.Sprite", RegisterEngineSprite},
      {"Engine.Animation", RegisterEngineAnimation},
      {"Engine.TextAsset", RegisterEngineTextAsset},
      {"Engine.Shader", RegisterEngineShader},
      {"Engine.Hash128", RegisterEngineHash128},
      {"Engine.AssetBundle", RegisterEngineAssetBundle},
      {"Engine.AssetBundleCreateRequest", RegisterEngineAssetBundleCreateRequest},
      {"Engine.AssetBundleRequest", RegisterEngineAssetBundleRequest},
      {"Engine.AssetBundleManifest", RegisterEngineAssetBundleManifest},
      {"Engine.Resources", RegisterEngineResources},
      {"Engine.Scene", RegisterEngineScene},
      {"Engine.LoadSceneMode", RegisterEngineLoadSceneMode},
      {"Engine.SceneManager", RegisterEngineSceneManager},
      {"Engine.PlayerPrefs", RegisterEnginePlayerPrefs},
      {"Engine.GUIUtility", RegisterEngineGUIUtility},
      {"Engine.WWWForm", RegisterEngineWWWForm},
      {"Engine.Networking.WebRequest", RegisterEngineWebRequest},
      {"Engine.Camera", RegisterEngineCamera},
      {"Engine.AudioClip", RegisterEngineAudioClip},
      {"Engine.Physics", RegisterEnginePhysics},
      {"Engine.Animator", RegisterEngineAnimator},
      {"Engine.AnimationClip", RegisterEngineAnimationClip},
      {"Engine.AnimatorController", RegisterEngineAnimatorController},
      {"Engine.Renderer", RegisterEngineRenderer},
      {"Engine.MeshRenderer", RegisterEngineMeshRenderer},
      {"Engine.ParticleSystem", RegisterEngineParticleSystem},
      {"Engine.Material", RegisterEngineMaterial},
      {"Engine.RenderTexture", RegisterEngineRenderTexture},
      {"Engine.SpriteAtlas", RegisterEngineSpriteAtlas},
      {"Engine.Screen", RegisterEngineScreen},
      {"Engine.Canvas", RegisterEngineCanvas},
      {"Engine.CanvasGroup", RegisterEngineCanvasGroup},
      {"Engine.BoxCollider", RegisterEngineBoxCollider},
      {"Engine.RaycastHit", RegisterEngineRaycastHit},
      {"Engine.UI.Graphic", RegisterEngineUIGraphic},
      {"Engine.UI.Image", RegisterEngineUIImage},
      {"Engine.UI.RawImage", RegisterEngineUIRawImage},
      {"Engine.UI.Text", RegisterEngineUIText},
      {"Engine.UI.Outline", RegisterEngineUIOutline},
      {"Engine.UI.Selectable", RegisterEngineUISelectable},
      {"Engine.UI.Button", RegisterEngineUIButton},
      {"Engine.UI.Toggle", RegisterEngineUIToggle},
      {"Engine.UI.Dropdown", RegisterEngineUIDropdown},
      {"Engine.UI.Slider", RegisterEngineUISlider},
      {"Engine.UI.InputField", RegisterEngineUIInputField},
      {"Engine.UI.ScrollRect", RegisterEngineUIScrollRect},
      {"Engine.UI.GridLayoutGroup", RegisterEngineUIGridLayoutGroup},
      {"Engine.UI.Mask", RegisterEngineUIMask},
      {"Engine.EventSystems.PointerEventData", RegisterEnginePointerEventData},
      {"Engine.Application.LogCallback", RegisterEngineLogCallback},
      {"Engine.Application.AdvertisingIdentifierCallback",
       RegisterEngineAdvertisingIdentifierCallback},
      {"Engine.Application.LowMemoryCallback", RegisterEngineLowMemoryCallback},
      {"Engine.Events.EngineAction", RegisterEngineEngineAction},
      {"LuaFramework.LuaManager", RegisterLuaManager},
      {"LuaFramework.AppConst", RegisterAppConst},
      {"Solkrat.Utils.LogUtils", foundation::RegisterLogUtils},
      {"Velotra.Engine.ClientEvents.ClientEvent", RegisterClientEvent},
      {"Velotra.Engine.ClientEvents.ClientEventHelper", RegisterClientEventManager},
      {"Velotra.Engine.ClientEvents.ClientEventManager.EventDelegate",
       RegisterClientEventManagerEventDelegate},
      {"System.Action_bool", Delegate<void(bool)>("Action_bool")},
      {"System.Action_string", Delegate<void(std::string)>("Action_string")},
      {"System.Func_bool", Delegate<bool()>("Func_bool")},
      {"System.Action", Delegate<void()>("Action")},
      {"System.Action_AsyncOperation",
       Delegate<void(engine::AsyncOperation*)>("Action_AsyncOperation")},
      {"System.Action_int_int", Delegate<void(int, int)>("Action_int_int")},
      {"System.Action_int_string", Delegate<void(int, std::string)>("Action_int_string")},
      {"System.Action_int", Delegate<void(int)>("Action_int")},
      {"System.Action_float", Delegate<void(float)>("Action_float")},
      {"System.Action_string_bool", Delegate<void(std::string, bool)>("Action_string_bool")},
      {"System.Func_float", Delegate<float()>("Func_float")},
      {"System.Action_float_float", Delegate<void(float, float)>("Action_float_float")},
      {"System.Action_int_int_int", Delegate<void(int, int, int)>("Action_int_int_int")},
      {"System.Action_int_bytes", Delegate<void(int, bridge::Bytes)>("Action_int_bytes")},
      {"System.Predicate_string", Delegate<bool(std::string)>("Predicate_string")},
      {"System.Comparison_string", Delegate<int(std::string, std::string)>("Comparison_string")},
      {"System.Func_uint_Vector3",
       Delegate<std::optional<engine::Vector3>(unsigned)>("Func_uint_Vector3")},
      {"System.Action_GameObject", Delegate<void(engine::GameObject*)>("Action_GameObject")},
      {"System.Action_Texture", Delegate<void(engine::Texture*)>("Action_Texture")},
      {"System.Action_Texture2D", Delegate<void(engine::Texture2D*)>("Action_Texture2D")},
      {"System.Collections.Generic.List_string", RegisterListString},
      {"System.Collections.Generic.Dictionary_string_object", RegisterDictionaryStringObject},
      {"HttpRequestManager.ResponseDelegate", RegisterHttpRequestManagerResponseDelegate},
      {"HttpRequestManager.ResponseIconDelegate", RegisterHttpRequestManagerResponseIconDelegate},
  };
}

void Walk(bridge::Binder& b, const LuaBindModule& m) {
  b.BeginModule(m.name);
  // A class is registered when a script or the host first needs it.
  for (const LuaBindSlot& s : m.classes)
    if (s.fn) b.DeferClass(s.fn);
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

// The layout with this layer's slots filled; a path of ThisLayer() that the layout lacks is a
// programming error.
LuaBindModule BuildTree() {
  LuaBindModule tree = Layout();
  for (Filled& f : ThisLayer()) {
    LuaBindSlot* slot = FindSlot(tree, "", f.path);
    if (!slot) throw std::logic_error(std::string("LuaBinder: no slot ") + f.path);
    slot->fn = std::move(f.fn);
  }
  return tree;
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

void LuaBinder::ResetForTesting() { Tree() = BuildTree(); }

int LuaBinder::EmptySlots() {
  int filled = 0, empty = 0;
  Count(Tree(), filled, empty);
  return empty;
}

}  // namespace app

namespace app {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"app.LuaBinder slots", engine::ResetLayer::App,
                                         [] { LuaBinder::ResetForTesting(); }};

}  // namespace
}  // namespace app
