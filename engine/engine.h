// Engine: the runtime that owns every scene, game object and component and runs the frames.
//
// Main thread only (the thread that constructs it; its entry points check it with
// HOST_ASSERT_MAIN_THREAD, engine/main_thread.h), except Post, which any thread may call. One
// engine is current at a time (the last one constructed that still exists); the program makes
// one in main, tests one per test (testing/engine_fixture.h). Static facades
// (GameObject::Create, Time, SceneManager, ...) work on the current engine.
//
// One frame (Step):
//   1. time advances (frame count, time, delta time);
//   2. posted tasks (Post, engine/task_queue.h) run, in posting order; tasks posted while they
//      run wait for the next frame;
//   3. scenes asked for in an earlier frame are built and activated;
//   4. pending Start calls;
//   5. FixedUpdate steps (as many fixed steps as fit into the time advanced);
//   6. pending Start calls again (components enabled during the fixed steps);
//   7. Update;
//   8. routines waiting for a frame, seconds, conditions, routines or asynchronous operations;
//   9. LateUpdate, then the GUI pass (OnGUI, see engine/gui.h);
//  10. routines waiting for the end of the frame;
//  11. end-of-frame and due delayed destroys, then the unloading of Single scene loads;
//  12. when quit was asked for: OnApplicationQuit to every active and enabled component, then
//      every object is destroyed (see below) and the engine stops running frames;
//  13. the memory of destroyed objects is reclaimed.
// Components added during a callback pass are first called in the next pass; destroyed ones are
// skipped at once.
//
// Destroying an object tree goes object by object, children before their parents; for each
// object OnDisable on its components (routines end), then OnDestroy on them, both in the order
// the components were added. OnDestroy only reaches components that were ever awoken. When the
// engine quits (or is destroyed) it destroys the loaded scenes in load order, then the
// "DontDestroyOnLoad" scene, each root tree in order. The engine's destructor does the same
// without OnApplicationQuit.
//
// Posted tasks are how other threads reach the engine: a worker posts a task and the main thread
// runs it at step 2. A worker that may outlive the engine keeps the queue itself (tasks(), a
// std::shared_ptr) rather than the engine. The destructor closes the queue first: tasks still
// waiting are dropped without running, and later posts are refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/handle.h"
#include "engine/scene_manager.h"
#include "engine/task_queue.h"

namespace engine {

class Component;
class Coroutine;
class GameObject;
class Object;
class Transform;
class CloneMap;

namespace detail {

// A list of components for one per-frame callback, safe against changes while it is walked.
// An entry marked idle keeps its place but is passed over without touching its component.
class CallList {
 public:
  explicit CallList(int slot) : m_slot(slot) {}
  void Add(Component* c, bool idle = false);
  void Remove(Component* c);
  // Marks the component's entry idle or not; nothing when it has none.
  void SetIdle(Component* c, bool idle);
  template <class F>
  void Run(F&& call);
  std::size_t size() const { return m_items.size() + m_pending.size(); }

 private:
  struct Entry {
    Component* component;
    bool idle;
  };
  void Settle();
  int m_slot;
  bool m_iterating = false;
  std::size_t m_holes = 0;
  std::vector<Entry> m_items;
  std::vector<Entry> m_pending;
};

}  // namespace detail

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The current engine; aborts with a message when there is none.
  static Engine& Current();
  static Engine* CurrentOrNull() { return s_current; }

  // Runs one frame whose real duration is `dt` seconds (negative values count as 0). Does
  // nothing once the engine has quit; refused (error line) from inside a frame.
  void Step(double dt = 1.0 / 60);
  void StepFrames(int frames, double dt = 1.0 / 60);

  // Sends OnApplicationPause(paused) / OnApplicationFocus(focused) to every active and enabled
  // component now, in hierarchy order; repeated values are sent again.
  void Pause(bool paused);
  bool isPaused() const { return m_paused; }
  void Focus(bool focused);

  // Quits at the end of the current (or, between frames, the next) frame.
  void RequestQuit() { m_quitRequested = true; }
  bool quitRequested() const { return m_quitRequested; }
  // The quit has run: no more frames.
  bool hasQuit() const { return m_hasQuit; }
  bool inFrame() const { return m_inFrame; }

  // Runs frames in real time until the engine quits: at most `targetFps` frames per second
  // (sleeping in between; <= 0 for no limit). Asks for the quit in the frame that reaches
  // `frames` frames (a value below 1 counts as 1), in the first frame begun after `seconds`
  // seconds, or in the first frame begun after `*stop` became true (signal handlers set it).
  // Returns the number of frames run.
  std::int64_t RunRealtime(int targetFps, std::optional<std::int64_t> frames = std::nullopt,
                           std::optional<double> seconds = std::nullopt,
                           std::atomic<bool>* stop = nullptr);

  // Number of live game objects (for tests and diagnostics).
  int gameObjectCount() const { return m_gameObjectCount; }

  // Any thread while the engine exists: posts a task that the main thread runs at step 2 of a
  // frame. False when it is refused (the engine is being destroyed).
  bool Post(TaskQueue::Task task) { return m_tasks->Post(std::move(task)); }
  // The queue behind Post, for a thread that may outlive the engine; taken on the main thread.
  const std::shared_ptr<TaskQueue>& tasks() const { return m_tasks; }

 private:
  friend class Object;
  friend class GameObject;
  friend class Component;
  friend class Behaviour;
  friend class MonoBehaviour;
  friend class Transform;
  friend class Coroutine;
  friend class Time;
  friend class SceneManager;
  friend class LayerMask;
  friend void detail::SuspendOn(Coroutine*, std::coroutine_handle<>, const detail::WaitSpec&);

  struct SceneLoad {
    std::string name;
    int buildIndex;
    LoadSceneMode mode;
    Scene* scene;
    AsyncOperation* op;
    bool async;
    int requestFrame;
    bool unloaded = false;
  };
  struct RegisteredScene {
    std::string name;
    std::function<void()> build;
  };

  // Objects.
  GameObject* NewGameObject(std::string name, Transform* parent);
  void AttachRoot(GameObject* go, Scene* scene);
  void DetachFromParentOrScene(GameObject* go);
  void SetSceneOfTree(GameObject* go, Scene* scene);
  Component* AddComponent(GameObject* go, const struct ComponentType& type);
  // Puts a transform of another kind (a rectangle) in the place of the object's plain one.
  Component* ReplaceTransform(GameObject* go, Transform* t);
  void DestroyGameObject(GameObject* go);
  void DestroyComponent(Component* c);
  void DeliverOnDestroy(Component* c);
  void CollectPostOrder(GameObject* root, std::vector<GameObject*>& out);
  void QueueDestroy(Object* obj, float delay);
  void RunEndOfFrameDestroys();
  void DontDestroyOnLoad(GameObject* go);
  GameObject* CloneTree(const GameObject* source, Transform* parent, CloneMap& map);
  void Reclaim();

  // Lifecycle.
  void SyncComponent(Component* c);
  void UpdateActivation(GameObject* go);
  void RecomputeActive(GameObject* g, std::vector<GameObject*>& changed);
  void ActivateTree(GameObject* root);
  void CollectTree(GameObject* root, std::vector<GameObject*>& out, bool includeInactive);
  void RunPendingStarts();
  void OnStarted(Component* c);
  std::vector<Component*> ActiveComponents();
  std::vector<GameObject*> AllGameObjects();
  // Scenes that hold objects, in search order: loaded scenes in load order, other scene records
  // with objects (a scene waiting to be built), then the kept scene.
  std::vector<Scene*> LiveScenes() const;

  // Routines.
  void RunWaitingRoutines();
  void RunEndOfFrameRoutines();

  // Scenes.
  Scene* NewScene(std::string name, int buildIndex);
  bool FindSceneSource(std::string_view name, int* buildIndex, std::string* resolvedName);
  AsyncOperation* RequestSceneLoad(std::string_view name, int buildIndex, LoadSceneMode mode,
                                   bool async);
  void UnloadScenesForSingleLoads();
  void BuildPendingScenes();
  void UnloadAllBut(Scene* keep);
  void BuildScene(SceneLoad& load);
  void DestroySceneObjects(Scene* scene);
  void DestroyEverything();
  void DoQuit();

  void AdvanceTime(double dt);

  static inline Engine* s_current = nullptr;
  Engine* m_previous = nullptr;

  // Posted tasks; made before and closed before anything else.
  std::shared_ptr<TaskQueue> m_tasks = std::make_shared<TaskQueue>();

  // Time.
  int m_frameCount = 0;
  double m_time = 0;
  double m_deltaTime = 0;
  double m_unscaledTime = 0;
  double m_unscaledDeltaTime = 0;
  double m_realtime = 0;
  double m_timeScale = 1;
  double m_fixedDeltaTime = 0.02;
  double m_fixedTime = 0;
  double m_maximumDeltaTime = 0.3333;
  bool m_inFixedStep = false;
  bool m_liveClock = false;
  std::int64_t m_startTicks = 0;
  std::int64_t m_frameStartTicks = -1;  // the live loop's reading of the clock for this frame

  // Frame state.
  bool m_inFrame = false;
  bool m_paused = false;
  bool m_quitRequested = false;
  bool m_hasQuit = false;

  // Lifecycle lists.
  std::vector<Component*> m_pendingStart;
  // Buffers of the activation passes, kept between passes; a pass started from a callback of
  // another (OnEnable activating something) takes the next one.
  struct ActivationScratch {
    std::vector<GameObject*> changed;
    std::vector<Component*> components;
  };
  std::vector<std::unique_ptr<ActivationScratch>> m_activationScratch;
  std::size_t m_activationDepth = 0;
  detail::CallList m_fixedList{0};
  detail::CallList m_updateList{1};
  detail::CallList m_lateList{2};
  detail::CallList m_guiList{3};

  // Routines (each entry holds a reference on its record).
  std::vector<Coroutine*> m_waiting;
  std::vector<Coroutine*> m_waitingScratch;
  std::vector<Coroutine*> m_endOfFrame;
  std::vector<Coroutine*> m_endOfFrameScratch;

  // Destruction.
  std::vector<Object*> m_destroyQueue;
  std::vector<std::pair<double, Handle<Object>>> m_delayedDestroys;
  std::vector<std::unique_ptr<Object>> m_graveyard;
  int m_gameObjectCount = 0;

  // Scenes.
  std::vector<std::unique_ptr<Scene>> m_scenes;  // every scene record, kept for the engine's life
  std::vector<Scene*> m_loadedScenes;            // in load order, without the kept scene
  Scene* m_keptScene = nullptr;
  Scene* m_activeScene = nullptr;
  Scene* m_buildingScene = nullptr;
  int m_nextSceneHandle = 1;
  std::vector<RegisteredScene> m_registeredScenes;
  std::vector<ISceneSource*> m_sceneSources;
  std::deque<SceneLoad> m_sceneLoads;
  int m_asyncLoadFrames = 1;  // frames an asynchronous load takes to reach 0.9
  std::vector<std::unique_ptr<AsyncOperation>> m_sceneOperations;
  Event<Scene*, LoadSceneMode> m_sceneLoaded;
  Event<Scene*> m_sceneUnloaded;

  // Layer names.
  std::string m_layerNames[32];
};

}  // namespace engine
