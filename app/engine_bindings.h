// Lua bindings of the engine's classes as the scripts see them (module "Engine": objects, scene
// objects and components, operations, clock, application and device facts, value types, textures
// and other assets, content packages, scenes, settings, layers, the copy buffer; "Engine.
// Networking": web requests; the delegate types of the engine's callbacks) and of the bridge's
// debug logger (global "Debugger"), each registered into the binder's current module.
//
// Engine objects are checked handles: a destroyed one raises a Lua error. Value types (Vector2,
// Vector3, Quaternion, Color32, Rect, Hash128) reach scripts as copies the script owns, compare by
// value and have the arithmetic operators of their host type. Objects a script makes (textures,
// sprites, web requests, forms) are owned by the script; the operation of a sent web request
// keeps its request alive while the script holds it. Main thread only.
#pragma once

namespace bridge {
class Binder;
}

namespace app {

// Debugger.Log / LogWarning / LogError, written to the engine's log.
void RegisterDebugger(bridge::Binder& b);
void RegisterEngineObject(bridge::Binder& b);
void RegisterEngineGameObject(bridge::Binder& b);
void RegisterEngineComponent(bridge::Binder& b);
void RegisterEngineTransform(bridge::Binder& b);
void RegisterEngineBehaviour(bridge::Binder& b);
void RegisterEngineMonoBehaviour(bridge::Binder& b);
void RegisterEngineAsyncOperation(bridge::Binder& b);
void RegisterEngineTime(bridge::Binder& b);
void RegisterEngineApplication(bridge::Binder& b);
void RegisterEngineDebug(bridge::Binder& b);

// Value types.
void RegisterEngineVector2(bridge::Binder& b);
void RegisterEngineVector3(bridge::Binder& b);
void RegisterEngineQuaternion(bridge::Binder& b);
void RegisterEngineColor32(bridge::Binder& b);
void RegisterEngineRect(bridge::Binder& b);
void RegisterEngineHash128(bridge::Binder& b);
// Enumerations.
void RegisterEngineLogType(bridge::Binder& b);
void RegisterEngineRuntimePlatform(bridge::Binder& b);
void RegisterEngineNetworkReachability(bridge::Binder& b);
void RegisterEngineLoadSceneMode(bridge::Binder& b);
// Assets and content packages.
void RegisterEngineTexture(bridge::Binder& b);
void RegisterEngineTexture2D(bridge::Binder& b);
void RegisterEngineSprite(bridge::Binder& b);
// The legacy animation component (its states stay on the host side).
void RegisterEngineAnimation(bridge::Binder& b);
void RegisterEngineTextAsset(bridge::Binder& b);
void RegisterEngineShader(bridge::Binder& b);
void RegisterEngineAssetBundle(bridge::Binder& b);
void RegisterEngineAssetBundleCreateRequest(bridge::Binder& b);
void RegisterEngineAssetBundleRequest(bridge::Binder& b);
void RegisterEngineAssetBundleManifest(bridge::Binder& b);
void RegisterEngineResources(bridge::Binder& b);
// Scenes, settings, device, layers, copy buffer.
void RegisterEngineScene(bridge::Binder& b);
void RegisterEngineSceneManager(bridge::Binder& b);
void RegisterEnginePlayerPrefs(bridge::Binder& b);
void RegisterEngineSystemInfo(bridge::Binder& b);
void RegisterEngineLayerMask(bridge::Binder& b);
void RegisterEngineGUIUtility(bridge::Binder& b);
// Web requests: the form (module "Engine") and the request (module "Engine.Networking").
void RegisterEngineWWWForm(bridge::Binder& b);
void RegisterEngineWebRequest(bridge::Binder& b);

// Delegate types of the engine's callbacks: Application's "LogCallback" (message, stack trace,
// log type), "AdvertisingIdentifierCallback" (identifier, tracking enabled, error text) and
// "LowMemoryCallback" (), and the events' "EngineAction" ().
void RegisterEngineLogCallback(bridge::Binder& b);
void RegisterEngineAdvertisingIdentifierCallback(bridge::Binder& b);
void RegisterEngineLowMemoryCallback(bridge::Binder& b);
void RegisterEngineEngineAction(bridge::Binder& b);

}  // namespace app
