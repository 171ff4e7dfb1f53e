// Scenes and scene loading: Scene (a set of root game objects), the scene sources that build a
// scene's objects, and the SceneManager facade over the current engine.
//
// Main thread only. Scene records belong to the engine and live as long as it does (also after
// they are unloaded), so Scene pointers never dangle while the engine exists. Scene sources are
// borrowed.
//
// Loading: LoadScene(name, Single) destroys, at the end of the current frame, every object that
// is not kept by DontDestroyOnLoad and unloads the loaded scenes; the new scene's objects are
// built at the start of the next frame (before the Start calls of that frame) and it becomes the
// active scene. Additive loading builds the scene the same way and leaves the others alone.
// Objects created while a scene is built belong to it and get their Awake/OnEnable once the
// build is over, in hierarchy order, like objects loaded with a scene. Loads run in the order
// they were asked for. Between the unloading and the build of a Single load, the active scene is
// the one being loaded (not loaded yet): objects created meanwhile become part of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/async_operation.h"
#include "engine/event.h"

namespace engine {

class Engine;
class GameObject;

enum class LoadSceneMode { Single, Additive };

// Something that can build scenes by name (the registered scenes; content packages later).
class ISceneSource {
 public:
  virtual ~ISceneSource() = default;
  virtual bool HasScene(std::string_view name) const = 0;
  // Creates the scene's objects (with GameObject::Create and friends; they land in the scene
  // being loaded).
  virtual void BuildScene(std::string_view name) = 0;
};

class Scene {
 public:
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return m_name; }
  // Place among the registered scenes; -1 for scenes of other sources and the kept scene.
  int buildIndex() const { return m_buildIndex; }
  bool isLoaded() const { return m_loaded; }
  // Unique per scene record.
  int handle() const { return m_handle; }
  int rootCount() const { return static_cast<int>(m_roots.size()); }
  const std::vector<GameObject*>& GetRootGameObjects() const { return m_roots; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  Scene(std::string name, int buildIndex, int handle)
      : m_name(std::move(name)), m_buildIndex(buildIndex), m_handle(handle) {}

  std::string m_name;
  int m_buildIndex;
  int m_handle;
  bool m_loaded = false;
  bool m_building = false;
  std::vector<GameObject*> m_roots;
};

class SceneManager {
 public:
  // Adds a scene that `build` creates when it is loaded; its build index is the number of scenes
  // registered before it. Registering a name again replaces its builder and keeps its index.
  static int RegisterScene(std::string name, std::function<void()> build);
  // Further sources, asked in the order added, after the registered scenes.
  static void AddSceneSource(ISceneSource* source);
  static void RemoveSceneSource(ISceneSource* source);

  // False (error line) for a scene no source knows.
  static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  // Progress 0.9 the frame after the call; with allowSceneActivation (the default) the scene is
  // then activated in that frame like LoadScene does (a Single load destroys the other scenes'
  // objects at that point) and the operation completes. Null (error line) for an unknown scene.
  static AsyncOperation* LoadSceneAsync(std::string_view name,
                                        LoadSceneMode mode = LoadSceneMode::Single);
  static AsyncOperation* LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);

  // How many frames an asynchronous load takes to reach 0.9 (evenly, from 0); 1 by default (0.9
  // the frame after the call). Values below 1 count as 1. For the engine in use.
  static void SetAsyncLoadFrames(int frames);

  // The application's scene list: the registered scenes, by build index. A scene's path is
  // "Assets/Scenes/<name>.scene"; empty for an index outside the list.
  static int sceneCountInBuildSettings();
  static std::string GetScenePathByBuildIndex(int buildIndex);

  // Where new root objects go; a fresh engine has an empty loaded scene named "Untitled".
  static Scene* GetActiveScene();
  // False for a scene that is not loaded.
  static bool SetActiveScene(Scene* scene);
  // Loaded scenes (the "DontDestroyOnLoad" scene does not count), in load order.
  static int sceneCount();
  static Scene* GetSceneAt(int index);
  // A loaded scene by name, or null.
  static Scene* GetSceneByName(std::string_view name);

  // (scene, mode) after a scene has been built and activated.
  static Event<Scene*, LoadSceneMode>& sceneLoaded();
  // (scene) after a scene's objects have been destroyed.
  static Event<Scene*>& sceneUnloaded();
};

}  // namespace engine
