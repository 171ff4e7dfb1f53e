#include "app/engine_bindings.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/binder.h"
#include "engine/application.h"
#include "engine/asset_bundle.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/asset_type.h"
#include "engine/async_operation.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/gui_utility.h"
#include "engine/layer_mask.h"
#include "engine/legacy_animation.h"
#include "engine/log.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/player_prefs.h"
#include "engine/scene_manager.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "engine/web_request.h"

namespace app {

namespace {

using bridge::Bytes;

// Makes the instances' operators call the class's static functions of those names ("__add" ->
// "op_Addition"), and gives the class value equality.
template <class T>
void ValueClass(bridge::Binder& b, bridge::ClassInfo* info,
                std::initializer_list<std::pair<const char*, const char*>> operators) {
  info->equals = [](const void* x, const void* y) {
    return *static_cast<const T*>(x) == *static_cast<const T*>(y);
  };
  lua_State* L = b.L();
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->metaRef);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->classRef);
  for (const auto& [metamethod, function] : operators) {
    lua_getfield(L, -1, function);
    if (!lua_isfunction(L, -1)) throw std::logic_error(info->name + " has no " + function);
    lua_setfield(L, -3, metamethod);
  }
  lua_pop(L, 2);
}

// The type of an asset load by its name ("Texture2D", "Sprite", ...); none for every object.
const engine::AssetType* AssetTypeNamed(const std::optional<std::string>& name) {
  if (!name) return nullptr;
  const engine::AssetType* type = engine::FindAssetType(*name);
  if (!type) throw bridge::ScriptError("unknown asset type '" + *name + "'");
  return type;
}

template <class T>
std::shared_ptr<T> Shared(std::unique_ptr<T> p) {
  return std::shared_ptr<T>(std::move(p));
}

}  // namespace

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
  using engine::Transform;
  b.BeginClass<engine::Transform, engine::Component>("Transform")
      .Property("parent", &engine::Transform::parent, &engine::Transform::set_parent)
      .Property("root", &Transform::root)
      .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
      .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
      .Property("localScale", &Transform::localScale, &Transform::set_localScale)
      .Property("position", &Transform::position, &Transform::set_position)
      .Property("rotation", &Transform::rotation, &Transform::set_rotation)
      .Property("lossyScale", &Transform::lossyScale)
      .Method("IsChildOf", &Transform::IsChildOf)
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
      .StaticProperty("internetReachability", &engine::Application::internetReachability)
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

// ---- value types ----

void RegisterEngineVector2(bridge::Binder& b) {
  using engine::Vector2;
  auto c = b.BeginClass<Vector2>("Vector2");
  c.Function("New",
             [](float x, float y) {
               return Vector2{x, y};
             })
      .Field("x", &Vector2::x)
      .Field("y", &Vector2::y)
      .Property("magnitude", &Vector2::magnitude)
      .StaticProperty("zero", [] { return Vector2::zero(); })
      .StaticProperty("one", [] { return Vector2::one(); })
      .Function("op_Addition", [](Vector2 a, Vector2 v) { return a + v; })
      .Function("op_Subtraction", [](Vector2 a, Vector2 v) { return a - v; })
      .Function(
          "op_Multiply", [](Vector2 a, float s) { return a * s; },
          [](float s, Vector2 a) { return s * a; })
      .Function("op_Division", [](Vector2 a, float s) { return a / s; })
      .ToString([](const Vector2& v) {
        return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ")";
      });
  ValueClass<Vector2>(b, c.info(),
                      {{"__add", "op_Addition"},
                       {"__sub", "op_Subtraction"},
                       {"__mul", "op_Multiply"},
                       {"__div", "op_Division"}});
  c.EndClass();
}

void RegisterEngineVector3(bridge::Binder& b) {
  using engine::Vector3;
  auto c = b.BeginClass<Vector3>("Vector3");
  c.Function("New",
             [](float x, float y, float z) {
               return Vector3{x, y, z};
             })
      .Field("x", &Vector3::x)
      .Field("y", &Vector3::y)
      .Field("z", &Vector3::z)
      .Property("magnitude", &Vector3::magnitude)
      .Property("sqrMagnitude", &Vector3::sqrMagnitude)
      .Property("normalized", &Vector3::normalized)
      .StaticProperty("zero", [] { return Vector3::zero(); })
      .StaticProperty("one", [] { return Vector3::one(); })
      .StaticProperty("up", [] { return Vector3::up(); })
      .StaticProperty("forward", [] { return Vector3::forward(); })
      .StaticProperty("right", [] { return Vector3::right(); })
      .Function("Dot", &Vector3::Dot)
      .Function("Cross", &Vector3::Cross)
      .Function("Distance", &Vector3::Distance)
      .Function("Scale", &Vector3::Scale)
      .Function("op_Addition", [](Vector3 a, Vector3 v) { return a + v; })
      .Function("op_Subtraction", [](Vector3 a, Vector3 v) { return a - v; })
      // Lua calls the negation with the operand twice.
      .Function("op_UnaryNegation", [](Vector3 a, std::optional<Vector3>) { return -a; })
      .Function(
          "op_Multiply", [](Vector3 a, float s) { return a * s; },
          [](float s, Vector3 a) { return s * a; })
      .Function("op_Division", [](Vector3 a, float s) { return a / s; })
      .ToString([](const Vector3& v) {
        return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) +
               ")";
      });
  ValueClass<Vector3>(b, c.info(),
                      {{"__add", "op_Addition"},
                       {"__sub", "op_Subtraction"},
                       {"__unm", "op_UnaryNegation"},
                       {"__mul", "op_Multiply"},
                       {"__div", "op_Division"}});
  c.EndClass();
}

void RegisterEngineQuaternion(bridge::Binder& b) {
  using engine::Quaternion;
  using engine::Vector3;
  auto c = b.BeginClass<Quaternion>("Quaternion");
  c.Function("New",
             [](float x, float y, float z, float w) {
               return Quaternion{x, y, z, w};
             })
      .Field("x", &Quaternion::x)
      .Field("y", &Quaternion::y)
      .Field("z", &Quaternion::z)
      .Field("w", &Quaternion::w)
      .StaticProperty("identity", [] { return Quaternion::identity(); })
      .Function(
          "Euler", [](float x, float y, float z) { return Quaternion::Euler(x, y, z); },
          [](Vector3 degrees) { return Quaternion::Euler(degrees); })
      .Function("AngleAxis", &Quaternion::AngleAxis)
      .Function("LookRotation",
                [](Vector3 forward, std::optional<Vector3> up) {
                  return Quaternion::LookRotation(forward, up.value_or(Vector3::up()));
                })
      .Function("Inverse", &Quaternion::Inverse)
      .Function("Dot", &Quaternion::Dot)
      .Function("Angle", &Quaternion::Angle)
      .Function(
          "op_Multiply", [](Quaternion a, Quaternion q) { return a * q; },
          [](Quaternion q, Vector3 v) { return q * v; });
  ValueClass<Quaternion>(b, c.info(), {{"__mul", "op_Multiply"}});
  c.EndClass();
}

void RegisterEngineColor32(bridge::Binder& b) {
  using engine::Color32;
  auto c = b.BeginClass<Color32>("Color32");
  c.Function("New",
             [](std::uint8_t r, std::uint8_t g, std::uint8_t bl, std::uint8_t a) {
               return Color32{r, g, bl, a};
             })
      .Field("r", &Color32::r)
      .Field("g", &Color32::g)
      .Field("b", &Color32::b)
      .Field("a", &Color32::a);
  ValueClass<Color32>(b, c.info(), {});
  c.EndClass();
}

void RegisterEngineRect(bridge::Binder& b) {
  using engine::Rect;
  auto c = b.BeginClass<Rect>("Rect");
  c.Function("New",
             [](float x, float y, float w, float h) {
               return Rect{x, y, w, h};
             })
      .Field("x", &Rect::x)
      .Field("y", &Rect::y)
      .Field("width", &Rect::width)
      .Field("height", &Rect::height);
  ValueClass<Rect>(b, c.info(), {});
  c.EndClass();
}

void RegisterEngineHash128(bridge::Binder& b) {
  using engine::Hash128;
  auto c = b.BeginClass<Hash128>("Hash128");
  c.Function("Parse", [](std::string_view text) { return Hash128::Parse(text); })
      .Property("isValid", &Hash128::isValid)
      .Method("ToString", &Hash128::ToString)
      .ToString([](const Hash128& h) { return h.ToString(); });
  ValueClass<Hash128>(b, c.info(), {});
  c.EndClass();
}

// ---- enumerations ----

void RegisterEngineLogType(bridge::Binder& b) {
  using engine::LogType;
  b.BeginEnum("LogType")
      .Value("Error", static_cast<int>(LogType::Error))
      .Value("Assert", static_cast<int>(LogType::Assert))
      .Value("Warning", static_cast<int>(LogType::Warning))
      .Value("Log", static_cast<int>(LogType::Log))
      .Value("Exception", static_cast<int>(LogType::Exception))
      .EndEnum();
}

void RegisterEngineRuntimePlatform(bridge::Binder& b) {
  using engine::RuntimePlatform;
  auto e = b.BeginEnum("RuntimePlatform");
  for (RuntimePlatform p :
       {RuntimePlatform::OSXEditor, RuntimePlatform::OSXPlayer, RuntimePlatform::WindowsPlayer,
        RuntimePlatform::WindowsEditor, RuntimePlatform::IPhonePlayer, RuntimePlatform::Android,
        RuntimePlatform::LinuxPlayer, RuntimePlatform::LinuxEditor, RuntimePlatform::WebGLPlayer})
    e.Value(engine::RuntimePlatformName(p), static_cast<int>(p));
  e.EndEnum();
}

void RegisterEngineNetworkReachability(bridge::Binder& b) {
  using engine::NetworkReachability;
  auto e = b.BeginEnum("NetworkReachability");
  for (NetworkReachability r :
       {NetworkReachability::NotReachable, NetworkReachability::ReachableViaCarrierDataNetwork,
        NetworkReachability::ReachableViaLocalAreaNetwork})
    e.Value(engine::NetworkReachabilityName(r), static_cast<int>(r));
  e.EndEnum();
}

void RegisterEngineLoadSceneMode(bridge::Binder& b) {
  b.BeginEnum("LoadSceneMode")
      .Value("Single", static_cast<int>(engine::LoadSceneMode::Single))
      .Value("Additive", static_cast<int>(engine::LoadSceneMode::Additive))
      .EndEnum();
}

// ---- assets and content packages ----

void RegisterEngineTexture(bridge::Binder& b) {
  b.BeginClass<engine::Texture, engine::Object>("Texture")
      .Property("width", &engine::Texture::width)
      .Property("height", &engine::Texture::height)
      .EndClass();
}

void RegisterEngineTexture2D(bridge::Binder& b) {
  using engine::Texture2D;
  b.BeginClass<Texture2D, engine::Texture>("Texture2D")
      .Constructor<int, int>()
      .Constructor<int, int, std::string>()
      .StaticProperty("whiteTexture", &Texture2D::whiteTexture)
      .Method("LoadImage", [](Texture2D& t, const Bytes& bytes) { return t.LoadImage(bytes); })
      .Method("EncodeToPNG", &Texture2D::EncodeToPNG)
      .Method("GetPixel", &Texture2D::GetPixel)
      .Method("SetPixel", &Texture2D::SetPixel)
      .Method("GetRawTextureData", [](const Texture2D& t) { return t.GetRawTextureData(); })
      .EndClass();
}

void RegisterEngineSprite(bridge::Binder& b) {
  using engine::Sprite;
  b.BeginClass<Sprite, engine::Object>("Sprite")
      .Function("Create",
                [](engine::Texture2D* texture, engine::Rect rect, std::optional<float> pivotX,
                   std::optional<float> pivotY) {
                  if (!texture) throw bridge::BadArgument(1, "Texture2D expected, got nil");
                  return Shared(
                      Sprite::Create(texture, rect, pivotX.value_or(0.5f), pivotY.value_or(0.5f)));
                })
      .Property("texture", &Sprite::texture)
      .Property("rect", [](const Sprite& s) { return s.rect(); })
      .Property("pivotX", &Sprite::pivotX)
      .Property("pivotY", &Sprite::pivotY)
      .EndClass();
}

void RegisterEngineAnimation(bridge::Binder& b) {
  using engine::Animation;
  b.BeginClass<Animation, engine::Behaviour>("Animation")
      .Method("Play", [](Animation& a, const std::string& name) { return a.Play(name); })
      .Method("Stop", [](Animation& a) { a.Stop(); })
      .Method("Sample", [](Animation& a) { a.Sample(); })
      .Property("isPlaying", &Animation::isPlaying)
      .EndClass();
}

void RegisterEngineTextAsset(bridge::Binder& b) {
  using engine::TextAsset;
  b.BeginClass<TextAsset, engine::Object>("TextAsset")
      .Property("text", [](const TextAsset& t) { return std::string(t.text()); })
      .Property("bytes",
                [](const TextAsset& t) { return Bytes(t.bytes().begin(), t.bytes().end()); })
      .EndClass();
}

void RegisterEngineShader(bridge::Binder& b) {
  b.BeginClass<engine::Shader, engine::Object>("Shader").EndClass();
}

void RegisterEngineAssetBundle(bridge::Binder& b) {
  using engine::AssetBundle;
  using OptType = std::optional<std::string>;
  b.BeginClass<AssetBundle, engine::Object>("AssetBundle")
      .Function("LoadFromFile", &AssetBundle::LoadFromFile)
      .Function("LoadFromMemory",
                [](Bytes bytes) { return AssetBundle::LoadFromMemory(std::move(bytes)); })
      .Function("LoadFromFileAsync", &AssetBundle::LoadFromFileAsync)
      .Function("LoadFromMemoryAsync",
                [](Bytes bytes) { return AssetBundle::LoadFromMemoryAsync(std::move(bytes)); })
      .Function("GetAllLoadedAssetBundles", &AssetBundle::GetAllLoadedAssetBundles)
      .Function("UnloadAllAssetBundles", &AssetBundle::UnloadAllAssetBundles)
      .Property("isStreamedSceneAssetBundle", &AssetBundle::isStreamedSceneAssetBundle)
      .Method("Contains", &AssetBundle::Contains)
      .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
      .Method("GetAllScenePaths", &AssetBundle::GetAllScenePaths)
      .Method("LoadAsset",
              [](AssetBundle& a, std::string_view name, const OptType& type) {
                return a.LoadAsset(name, AssetTypeNamed(type));
              })
      .Method(
          "LoadAllAssets",
          [](AssetBundle& a, const OptType& type) { return a.LoadAllAssets(AssetTypeNamed(type)); })
      .Method("LoadAssetAsync",
              [](AssetBundle& a, std::string_view name, const OptType& type) {
                return a.LoadAssetAsync(name, AssetTypeNamed(type));
              })
      .Method("LoadAllAssetsAsync",
              [](AssetBundle& a, const OptType& type) {
                return a.LoadAllAssetsAsync(AssetTypeNamed(type));
              })
      .Method("Unload", &AssetBundle::Unload)
      .EndClass();
}

void RegisterEngineAssetBundleCreateRequest(bridge::Binder& b) {
  b.BeginClass<engine::AssetBundleCreateRequest, engine::AsyncOperation>("AssetBundleCreateRequest")
      .Property("assetBundle", [](engine::AssetBundleCreateRequest& r) { return r.assetBundle(); })
      .EndClass();
}

void RegisterEngineAssetBundleRequest(bridge::Binder& b) {
  b.BeginClass<engine::AssetBundleRequest, engine::AsyncOperation>("AssetBundleRequest")
      .Property("asset", [](engine::AssetBundleRequest& r) { return r.asset(); })
      .Property("allAssets", [](engine::AssetBundleRequest& r) { return r.allAssets(); })
      .EndClass();
}

void RegisterEngineAssetBundleManifest(bridge::Binder& b) {
  using engine::AssetBundleManifest;
  b.BeginClass<AssetBundleManifest, engine::Object>("AssetBundleManifest")
      .Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles)
      .Method("GetDirectDependencies", &AssetBundleManifest::GetDirectDependencies)
      .Method("GetAllDependencies", &AssetBundleManifest::GetAllDependencies)
      .Method("GetAssetBundleHash", &AssetBundleManifest::GetAssetBundleHash)
      .EndClass();
}

void RegisterEngineResources(bridge::Binder& b) {
  b.BeginStaticLib("Resources")
      .Function("UnloadAsset", &engine::Resources::UnloadAsset)
      .EndStaticLib();
}

// ---- scenes, settings, device, layers, copy buffer ----

void RegisterEngineScene(bridge::Binder& b) {
  using engine::Scene;
  b.BeginClass<Scene>("Scene")
      .Property("name", &Scene::name)
      .Property("buildIndex", &Scene::buildIndex)
      .Property("isLoaded", &Scene::isLoaded)
      .Property("handle", &Scene::handle)
      .Property("rootCount", &Scene::rootCount)
      .Method("GetRootGameObjects", &Scene::GetRootGameObjects)
      .EndClass();
}

void RegisterEngineSceneManager(bridge::Binder& b) {
  using engine::LoadSceneMode;
  using engine::SceneManager;
  using OptMode = std::optional<LoadSceneMode>;
  b.BeginStaticLib("SceneManager")
      .Function(
          "LoadScene",
          [](std::string_view name, OptMode mode) {
            return SceneManager::LoadScene(name, mode.value_or(LoadSceneMode::Single));
          },
          [](int buildIndex, OptMode mode) {
            return SceneManager::LoadScene(buildIndex, mode.value_or(LoadSceneMode::Single));
          })
      .Function(
          "LoadSceneAsync",
          [](std::string_view name, OptMode mode) {
            return SceneManager::LoadSceneAsync(name, mode.value_or(LoadSceneMode::Single));
          },
          [](int buildIndex, OptMode mode) {
            return SceneManager::LoadSceneAsync(buildIndex, mode.value_or(LoadSceneMode::Single));
          })
      .Function("GetActiveScene", &SceneManager::GetActiveScene)
      .Function("SetActiveScene", &SceneManager::SetActiveScene)
      .StaticProperty("sceneCount", &SceneManager::sceneCount)
      .Function("GetSceneAt", &SceneManager::GetSceneAt)
      .Function("GetSceneByName", &SceneManager::GetSceneByName)
      .EndStaticLib();
}

void RegisterEnginePlayerPrefs(bridge::Binder& b) {
  using engine::PlayerPrefs;
  b.BeginStaticLib("PlayerPrefs")
      .Function("SetInt", &PlayerPrefs::SetInt)
      .Function("GetInt",
                [](std::string_view key, std::optional<int> fallback) {
                  return PlayerPrefs::GetInt(key, fallback.value_or(0));
                })
      .Function("SetFloat", &PlayerPrefs::SetFloat)
      .Function("GetFloat",
                [](std::string_view key, std::optional<float> fallback) {
                  return PlayerPrefs::GetFloat(key, fallback.value_or(0.0f));
                })
      .Function("SetString", &PlayerPrefs::SetString)
      .Function("GetString",
                [](std::string_view key, std::optional<std::string> fallback) {
                  return PlayerPrefs::GetString(key, fallback.value_or(std::string()));
                })
      .Function("HasKey", &PlayerPrefs::HasKey)
      .Function("DeleteKey", &PlayerPrefs::DeleteKey)
      .Function("DeleteAll", &PlayerPrefs::DeleteAll)
      .Function("Save", &PlayerPrefs::Save)
      .EndStaticLib();
}

void RegisterEngineSystemInfo(bridge::Binder& b) {
  using engine::SystemInfo;
  b.BeginStaticLib("SystemInfo")
      .StaticProperty("deviceModel", &SystemInfo::deviceModel)
      .StaticProperty("deviceName", &SystemInfo::deviceName)
      .StaticProperty("deviceUniqueIdentifier", &SystemInfo::deviceUniqueIdentifier)
      .StaticProperty("operatingSystem", &SystemInfo::operatingSystem)
      .StaticProperty("processorType", &SystemInfo::processorType)
      .StaticProperty("processorCount", &SystemInfo::processorCount)
      .StaticProperty("processorFrequency", &SystemInfo::processorFrequency)
      .StaticProperty("systemMemorySize", &SystemInfo::systemMemorySize)
      .StaticProperty("graphicsDeviceName", &SystemInfo::graphicsDeviceName)
      .StaticProperty("graphicsDeviceID", &SystemInfo::graphicsDeviceID)
      .StaticProperty("graphicsDeviceType", &SystemInfo::graphicsDeviceType)
      .StaticProperty("graphicsDeviceVendor", &SystemInfo::graphicsDeviceVendor)
      .StaticProperty("graphicsDeviceVendorID", &SystemInfo::graphicsDeviceVendorID)
      .StaticProperty("graphicsDeviceVersion", &SystemInfo::graphicsDeviceVersion)
      .StaticProperty("graphicsMemorySize", &SystemInfo::graphicsMemorySize)
      .StaticProperty("graphicsMultiThreaded", &SystemInfo::graphicsMultiThreaded)
      .StaticProperty("graphicsShaderLevel", &SystemInfo::graphicsShaderLevel)
      .StaticProperty("maxTextureSize", &SystemInfo::maxTextureSize)
      .StaticProperty("npotSupport", &SystemInfo::npotSupport)
      .StaticProperty("supportsImageEffects", &SystemInfo::supportsImageEffects)
      .StaticProperty("supportsInstancing", &SystemInfo::supportsInstancing)
      .StaticProperty("supportsRawShadowDepthSampling", &SystemInfo::supportsRawShadowDepthSampling)
      .StaticProperty("supportsRenderTextures", &SystemInfo::supportsRenderTextures)
      .StaticProperty("supportsShadows", &SystemInfo::supportsShadows)
      .StaticProperty("batteryLevel", &SystemInfo::batteryLevel)
      .StaticProperty("batteryStatus", &SystemInfo::batteryStatus)
      .EndStaticLib();
}

void RegisterEngineLayerMask(bridge::Binder& b) {
  using engine::LayerMask;
  b.BeginStaticLib("LayerMask")
      .Function("NameToLayer", &LayerMask::NameToLayer)
      .Function("LayerToName", &LayerMask::LayerToName)
      .Function("GetMask",
                [](bridge::LuaVarArgs names) {
                  std::vector<std::string> held;
                  held.reserve(static_cast<std::size_t>(names.count));
                  for (int i = 0; i < names.count; ++i)
                    held.push_back(bridge::Stack<std::string>::Get(names.L, names.first + i));
                  int mask = 0;
                  for (const std::string& name : held)
                    mask |= LayerMask::GetMask({std::string_view(name)});
                  return mask;
                })
      .EndStaticLib();
}

void RegisterEngineGUIUtility(bridge::Binder& b) {
  b.BeginStaticLib("GUIUtility")
      .StaticProperty("systemCopyBuffer", &engine::GUIUtility::systemCopyBuffer,
                      &engine::GUIUtility::set_systemCopyBuffer)
      .EndStaticLib();
}

// ---- web requests ----

void RegisterEngineWWWForm(bridge::Binder& b) {
  using engine::WWWForm;
  b.BeginClass<WWWForm>("WWWForm")
      .Constructor<>()
      .Method(
          "AddField", [](WWWForm& f, std::string_view name, int value) { f.AddField(name, value); },
          [](WWWForm& f, std::string_view name, std::string_view value) {
            f.AddField(name, value);
          })
      .Property("data", &WWWForm::data)
      .EndClass();
}

void RegisterEngineWebRequest(bridge::Binder& b) {
  using engine::WebRequest;
  b.BeginClass<WebRequest>("WebRequest")
      .Function("New",
                [](std::string url, std::optional<std::string> method) {
                  return std::make_shared<WebRequest>(std::move(url),
                                                      method.value_or(std::string("GET")));
                })
      .Function("Get", [](std::string url) { return Shared(WebRequest::Get(std::move(url))); })
      .Function(
          "Post",
          [](std::string url, const engine::WWWForm& form) {
            return Shared(WebRequest::Post(std::move(url), form));
          },
          [](std::string url, std::string body, std::string_view contentType) {
            return Shared(WebRequest::Post(std::move(url), std::move(body), contentType));
          })
      .Function("UrlOf", &WebRequest::UrlOf)
      .Property("url", &WebRequest::url, &WebRequest::set_url)
      .Property("method", &WebRequest::method, &WebRequest::set_method)
      .Property("timeout", &WebRequest::timeout, &WebRequest::set_timeout)
      .Method("SetRequestHeader", &WebRequest::SetRequestHeader)
      .Method("GetRequestHeader", &WebRequest::GetRequestHeader)
      .Method("SetUploadData",
              [](WebRequest& r, std::string body, std::optional<std::string> contentType) {
                r.SetUploadData(std::move(body), contentType.value_or(std::string()));
              })
      // The operation belongs to the request: the script's handle on it shares the request, so
      // the request (and its operation) lives while the script holds either. `self` is the
      // request's own Lua value, which the script owns.
      .Method(
          "SendWebRequest",
          [](WebRequest& r, bridge::LuaVarArgs self) -> std::shared_ptr<engine::AsyncOperation> {
            std::shared_ptr<WebRequest> owner =
                bridge::Stack<std::shared_ptr<WebRequest>>::Get(self.L, 1);
            engine::AsyncOperation* op = r.SendWebRequest();
            return {owner, op};
          })
      .Method("Abort", &WebRequest::Abort)
      .Property("isDone", &WebRequest::isDone)
      .Property("result", [](const WebRequest& r) { return static_cast<int>(r.result()); })
      .Property("isNetworkError", &WebRequest::isNetworkError)
      .Property("isHttpError", &WebRequest::isHttpError)
      .Property("error", &WebRequest::error)
      .Property("responseCode",
                [](const WebRequest& r) { return static_cast<int>(r.responseCode()); })
      .Method("GetResponseHeader", &WebRequest::GetResponseHeader)
      .Property("text", &WebRequest::text)
      .Property("data", &WebRequest::data)
      .Property("downloadedBytes",
                [](const WebRequest& r) { return static_cast<double>(r.downloadedBytes()); })
      .Property("downloadProgress", &WebRequest::downloadProgress)
      .EndClass();
}

// ---- delegate types ----

void RegisterEngineLogCallback(bridge::Binder& b) {
  b.RegisterDelegate<void(std::string, std::string, engine::LogType)>("LogCallback");
}
void RegisterEngineAdvertisingIdentifierCallback(bridge::Binder& b) {
  b.RegisterDelegate<void(std::string, bool, std::string)>("AdvertisingIdentifierCallback");
}
void RegisterEngineLowMemoryCallback(bridge::Binder& b) {
  b.RegisterDelegate<void()>("LowMemoryCallback");
}
void RegisterEngineEngineAction(bridge::Binder& b) { b.RegisterDelegate<void()>("EngineAction"); }

}  // namespace app
