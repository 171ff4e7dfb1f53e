#include "app/engine_bindings.h"

#include <string>
#include <string_view>
#include <utility>

#include "bridge/binder.h"
#include "engine/application.h"
#include "engine/async_operation.h"
#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/time.h"
#include "engine/transform.h"

namespace app {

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

}  // namespace app
