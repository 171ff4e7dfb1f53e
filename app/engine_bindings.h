// Lua bindings of the engine's classes as the scripts see them (module "Engine": Object,
// GameObject, Component, Transform, Behaviour, MonoBehaviour, AsyncOperation, Time, Application,
// Debug) and of the bridge's debug logger (global "Debugger"), each registered into the binder's
// current module. Engine objects are checked handles: a destroyed one raises a Lua error.
// Main thread only.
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

}  // namespace app
