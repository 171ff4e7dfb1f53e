/*
 * Forwards static calls to whichever engine Engine::Current() returns; the scene lists, the active
 * scene and the load events live there, so nothing is stored here. Calls that register, load or
 * switch scenes first check that they run on the main thread. The four load calls end in
 * Engine::RequestSceneLoad, which takes a name or a build index, and the synchronous ones reduce
 * its operation pointer to a bool.
 */
#include "engine/scene_manager.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/main_thread.h"

namespace engine {

// A linear search by name keeps names unique. Entries are appended or changed in place, so a
// returned index stays valid: Menu then Game give 0 and 1, and registering Menu again still gives
// 0.
int SceneManager::RegisterScene(std::string name, std::function<void()> build) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::RegisterScene");
  Engine& e = Engine::Current();
  for (std::size_t i = 0; i < e.m_registeredScenes.size(); ++i) {
    if (e.m_registeredScenes[i].name == name) {
      e.m_registeredScenes[i].build = std::move(build);
      return static_cast<int>(i);
    }
  }
  e.m_registeredScenes.push_back({std::move(name), std::move(build)});
  return static_cast<int>(e.m_registeredScenes.size() - 1);
}

void SceneManager::AddSceneSource(ISceneSource* source) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::AddSceneSource");
  if (!source) return;
  Engine& e = Engine::Current();
  // Adding the same source twice keeps its first place in the asking order.
  if (std::find(e.m_sceneSources.begin(), e.m_sceneSources.end(), source) == e.m_sceneSources.end())
    e.m_sceneSources.push_back(source);
}

void SceneManager::RemoveSceneSource(ISceneSource* source) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::RemoveSceneSource");
  Engine& e = Engine::Current();
  // Does nothing for a source that was not added.
  std::erase(e.m_sceneSources, source);
}

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::LoadScene");
  // The index -1 marks a request by name. True means the request was accepted, not that the scene
  // is loaded yet.
  return Engine::Current().RequestSceneLoad(name, -1, mode, false) != nullptr;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::LoadScene");
  // Negative values stop here because -1 means "by name" to RequestSceneLoad. The upper bound is
  // not checked at this point.
  if (buildIndex < 0) {
    Debug::LogError("LoadScene: invalid build index " + std::to_string(buildIndex));
    return false;
  }
  return Engine::Current().RequestSceneLoad({}, buildIndex, mode, false) != nullptr;
}

AsyncOperation* SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::LoadSceneAsync");
  return Engine::Current().RequestSceneLoad(name, -1, mode, true);
}

AsyncOperation* SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::LoadSceneAsync");
  if (buildIndex < 0) {
    Debug::LogError("LoadSceneAsync: invalid build index " + std::to_string(buildIndex));
    return nullptr;
  }
  return Engine::Current().RequestSceneLoad({}, buildIndex, mode, true);
}

void SceneManager::SetAsyncLoadFrames(int frames) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::SetAsyncLoadFrames");
  Engine::Current().m_asyncLoadFrames = std::max(frames, 1);
}

int SceneManager::sceneCountInBuildSettings() {
  return static_cast<int>(Engine::Current().m_registeredScenes.size());
}

std::string SceneManager::GetScenePathByBuildIndex(int buildIndex) {
  const Engine& e = Engine::Current();
  if (buildIndex < 0 || static_cast<std::size_t>(buildIndex) >= e.m_registeredScenes.size())
    return {};
  return "Assets/Scenes/" + e.m_registeredScenes[static_cast<std::size_t>(buildIndex)].name +
         ".scene";
}

Scene* SceneManager::GetActiveScene() { return Engine::Current().m_activeScene; }

bool SceneManager::SetActiveScene(Scene* scene) {
  HOST_ASSERT_MAIN_THREAD("SceneManager::SetActiveScene");
  Engine& e = Engine::Current();
  // The null test must come first, since the next one reads the record.
  if (!scene || !scene->m_loaded ||
      std::find(e.m_loadedScenes.begin(), e.m_loadedScenes.end(), scene) == e.m_loadedScenes.end())
    return false;
  e.m_activeScene = scene;
  return true;
}

// Can be 0 between the unloading and the build of a Single load.
int SceneManager::sceneCount() { return static_cast<int>(Engine::Current().m_loadedScenes.size()); }

Scene* SceneManager::GetSceneAt(int index) {
  Engine& e = Engine::Current();
  if (index < 0 || static_cast<std::size_t>(index) >= e.m_loadedScenes.size()) {
    Debug::LogError("GetSceneAt: index " + std::to_string(index) + " out of range");
    return nullptr;
  }
  return e.m_loadedScenes[static_cast<std::size_t>(index)];
}

// With two loaded scenes of the same name, the one earlier in the list wins.
Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (Scene* s : Engine::Current().m_loadedScenes)
    if (s->name() == name) return s;
  return nullptr;
}

Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() {
  return Engine::Current().m_sceneLoaded;
}

Event<Scene*>& SceneManager::sceneUnloaded() { return Engine::Current().m_sceneUnloaded; }

}  // namespace engine
