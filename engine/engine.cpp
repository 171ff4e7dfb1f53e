/*
 * Runs the frame loop of a component-based engine and owns the life cycle of its scenes, game
 * objects, components and coroutines. Step drives a frame in a fixed order: time, tasks, scene
 * builds, Start, fixed steps, Update, coroutines, LateUpdate, GUI, then the deferred destroys,
 * unloads and quit. Creation, cloning and activation changes funnel into SyncComponent, which
 * delivers Awake, OnEnable and OnDisable and queues Start; once started, a component joins the
 * CallLists that the frame runs. Destruction marks objects dead at once but parks their memory in
 * m_graveyard until Reclaim, so pointers held by running loops stay valid. User callbacks can
 * re-enter almost any method here, which is why flags are set before callbacks and lists are
 * copied or swapped before being walked.
 */
#include "engine/engine.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/gui.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/routine.h"
#include "engine/transform.h"

namespace engine {
namespace {

// Tolerance of time comparisons (fixed steps, timed waits and destroys), so that sums of
// stepped frame times that are equal on paper compare equal.
constexpr double kTimeEpsilon = 1e-9;

// Sleeps until the steady clock (the monotonic clock) reaches `deadline`: one call that wakes at
// the deadline, with no reading of the clock before or after.
void SleepUntil(std::chrono::steady_clock::time_point deadline) {
  const auto nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
  timespec at{};
  at.tv_sec = static_cast<time_t>(nanos / 1000000000);
  at.tv_nsec = static_cast<long>(nanos % 1000000000);
  // The deadline is absolute, so sleeping again after a signal doesn't lengthen the wait.
  // clock_nanosleep returns its error number directly and doesn't set errno; any result other than
  // EINTR ends the loop.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

std::int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Builds the label used in log lines, such as 'Player' (Mover) for a Mover component on an object
// named Player. A component without a game object gets an empty name.
std::string Describe(const Component* c) {
  std::string s = "'";
  s += c->gameObject() ? c->gameObject()->name() : std::string();
  s += "' (";
  s += c->componentType().name;
  s += ")";
  return s;
}

// Calls one lifecycle callback; an exception escaping it is logged.
template <class F>
void Guard(Component* c, const char* what, F&& f) {
  // The exception stops here, so one failing callback can't cut short the loop or the state change
  // that its caller is in the middle of.
  try {
    f();
  } catch (...) {
    detail::LogCallbackException(std::string(what) + " of " + Describe(c));
  }
}

// Removes the first match and keeps the order of the rest, which matters for sibling and root
// order. An item that isn't in the list is ignored.
template <class T>
void EraseOne(std::vector<T*>& v, T* item) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it != v.end()) v.erase(it);
}

}  // namespace

namespace detail {

// Must be called from inside a catch block: the bare throw re-raises the exception being handled
// so that its type can be examined. With no exception in flight it would end the program through
// std::terminate.
void LogCallbackException(std::string_view where) {
  std::string context = "in ";
  context += where;
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::Write(LogType::Exception, e.what(), context);
  } catch (...) {
    Debug::Write(LogType::Exception, "unknown exception", context);
  }
}

// The component stores its own position per list, so lookup needs no search: -1 is absent, 0 and
// up is an index into m_items, and -2 and below is an index into m_pending. Pending index 0 is
// stored as -2 and index 3 as -5; -2 - slot turns it back. A second Add is a no-op.
void CallList::Add(Component* c, bool idle) {
  int& slot = c->m_slots[m_slot];
  if (slot != -1) return;
  // While Run is walking m_items the new entry waits in m_pending, because growing m_items could
  // move the entries under the loop.
  if (m_iterating) {
    slot = -2 - static_cast<int>(m_pending.size());
    m_pending.push_back({c, idle});
  } else {
    slot = static_cast<int>(m_items.size());
    m_items.push_back({c, idle});
  }
}

// Leaves a hole instead of erasing, so the stored slots of the other components and the index of a
// running loop stay right. Settle closes the holes later. Removing an absent component does
// nothing.
void CallList::Remove(Component* c) {
  int& slot = c->m_slots[m_slot];
  if (slot >= 0) {
    m_items[static_cast<std::size_t>(slot)].component = nullptr;
    ++m_holes;
  } else if (slot <= -2) {
    m_pending[static_cast<std::size_t>(-2 - slot)].component = nullptr;
  }
  slot = -1;
}

// An idle entry keeps its place in the call order and is merely skipped by Run, so toggling it
// costs no list change.
void CallList::SetIdle(Component* c, bool idle) {
  const int slot = c->m_slots[m_slot];
  if (slot >= 0) {
    m_items[static_cast<std::size_t>(slot)].idle = idle;
  } else if (slot <= -2) {
    m_pending[static_cast<std::size_t>(-2 - slot)].idle = idle;
  }
}

// Closes holes in place, then appends what was added during the run, rewriting each moved
// component's slot. Order is kept: with items A, hole, C and pending D, the result is A, C, D with
// slots 0, 1, 2. The write position can't pass the read position, so no unread entry is
// overwritten.
void CallList::Settle() {
  if (m_holes > 0) {
    std::size_t out = 0;
    for (const Entry& e : m_items) {
      if (!e.component) continue;
      e.component->m_slots[m_slot] = static_cast<int>(out);
      m_items[out++] = e;
    }
    m_items.resize(out);
    m_holes = 0;
  }
  for (const Entry& e : m_pending) {
    // Added and removed again within the same run; its slot is already -1.
    if (!e.component) continue;
    e.component->m_slots[m_slot] = static_cast<int>(m_items.size());
    m_items.push_back(e);
  }
  m_pending.clear();
}

// Calls the entries present when the run begins; those added meanwhile wait for the next run.
// Holes, idle entries and components that are currently disabled are skipped, so a component
// disabled by an earlier callback in this run isn't called.
template <class F>
void CallList::Run(F&& call) {
  m_iterating = true;
  const std::size_t n = m_items.size();
  std::size_t i = 0;
  Component* current = nullptr;
  while (i < n) {
    // The try block encloses the inner loop rather than each call. After an exception the outer
    // loop enters it again at the next index.
    try {
      for (; i < n; ++i) {
        const Entry& e = m_items[i];
        if (e.idle) continue;
        current = e.component;
        if (current && current->m_enabledCalled) call(current);
      }
    } catch (...) {
      LogCallbackException(std::string(F::kName) + " of " + Describe(current));
      // Steps past the component that threw; without this it would be called again without end.
      ++i;
    }
  }
  m_iterating = false;
  Settle();
}

}  // namespace detail

namespace {
// The callbacks are passed to CallList::Run as types, so that Run can read kName for its log line
// when one throws.
struct CallFixedUpdate {
  static constexpr const char* kName = "FixedUpdate";
  void operator()(Component* c) const { c->FixedUpdate(); }
};
struct CallUpdate {
  static constexpr const char* kName = "Update";
  void operator()(Component* c) const { c->Update(); }
};
struct CallOnGUI {
  static constexpr const char* kName = "OnGUI";
  void operator()(Component* c) const {
    GUI::BeginComponent();
    c->OnGUI();
  }
};
struct CallLateUpdate {
  static constexpr const char* kName = "LateUpdate";
  void operator()(Component* c) const { c->LateUpdate(); }
};
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the frame.

Engine::Engine() : m_previous(s_current) {
  // The thread that constructs the engine becomes the main thread that the asserts in the other
  // methods check against.
  SetMainThread();
  s_current = this;
  m_startTicks = SteadyNanos();
  // This scene is left out of m_loadedScenes, and that is what keeps its objects alive when
  // UnloadAllBut clears the loaded scenes.
  m_keptScene = NewScene("DontDestroyOnLoad", -1);
  m_keptScene->m_loaded = true;
  // Gives root objects a scene to live in before any scene has been loaded.
  m_activeScene = NewScene("Untitled", -1);
  m_activeScene->m_loaded = true;
  m_loadedScenes.push_back(m_activeScene);
  m_layerNames[0] = "Default";
  m_layerNames[1] = "TransparentFX";
  m_layerNames[2] = "Ignore Raycast";
  m_layerNames[4] = "Water";
  m_layerNames[5] = "UI";
}

Engine::~Engine() {
  HOST_ASSERT_MAIN_THREAD("Engine::~Engine");
  // Closed before any object is torn down.
  m_tasks->Close();
  Engine* outer = s_current;
  // Destroy callbacks run below and may use Engine::Current, so this engine has to be the current
  // one during teardown even if another one was.
  s_current = this;
  if (!m_hasQuit) DestroyEverything();
  // Each entry in these lists holds a reference to its coroutine. The list is emptied before the
  // releases, so nothing that a release triggers finds stale entries in it.
  for (auto* list : {&m_waiting, &m_endOfFrame}) {
    std::vector<Coroutine*> entries = std::move(*list);
    list->clear();
    for (Coroutine* c : entries) c->Release();
  }
  m_destroyQueue.clear();
  m_delayedDestroys.clear();
  Reclaim();
  // If this engine was the current one, the one it displaced at construction comes back; otherwise
  // the engine that was current stays so.
  s_current = outer == this ? m_previous : outer;
  if (s_current == nullptr) ClearMainThread();
}

// Ends the process when there is no engine, so callers get a valid reference and need no null
// check.
Engine& Engine::Current() {
  if (!s_current) {
    std::fprintf(stderr, "engine: no Engine exists; create one before using engine objects\n");
    std::abort();
  }
  return *s_current;
}

void Engine::AdvanceTime(double dt) {
  if (!(dt >= 0)) dt = 0;  // negative or NaN
  ++m_frameCount;
  m_unscaledDeltaTime = dt;
  m_unscaledTime += dt;
  if (m_liveClock) {
    // RunRealtime supplies the frame's start time, which keeps the real time in step with the
    // frame's delta and saves a second clock reading. The value is -1 outside its call to Step,
    // and then the clock is read.
    const std::int64_t now = m_frameStartTicks >= 0 ? m_frameStartTicks : SteadyNanos();
    m_realtime = static_cast<double>(now - m_startTicks) * 1e-9;
  } else {
    m_realtime += dt;
  }
  // The cap applies before the scale: with a maximum of 0.1 and a time scale of 2, a 0.5 second
  // hitch gives a delta of 0.2. The unscaled times above keep the full 0.5.
  m_deltaTime = std::min(dt, m_maximumDeltaTime) * m_timeScale;
  m_time += m_deltaTime;
}

void Engine::Step(double dt) {
  HOST_ASSERT_MAIN_THREAD("Engine::Step");
  if (m_hasQuit) return;
  if (m_inFrame) {
    Debug::LogError("Engine::Step called from inside a frame; ignored");
    return;
  }
  // Makes this engine current for all callbacks of the frame; the last line puts the earlier one
  // back, so engines can be stepped in turn.
  Engine* outer = std::exchange(s_current, this);
  m_inFrame = true;
  // Comes first because it raises m_frameCount, which makes scene loads requested in the previous
  // frame due in BuildPendingScenes.
  AdvanceTime(dt);
  m_tasks->RunPending();
  BuildPendingScenes();

  // Runs after the scene builds, so objects of a scene built in this frame get Start before their
  // first FixedUpdate or Update.
  RunPendingStarts();
  // Catches up in whole steps and carries the remainder over. With a step of 0.02 and m_time going
  // from 0 to 0.05 it runs twice, at 0.02 and 0.04, and leaves 0.01 for later frames. A frame
  // shorter than a step may run none.
  while (m_fixedTime + m_fixedDeltaTime <= m_time + kTimeEpsilon) {
    // Advanced before the callbacks, so they see the time of the step they are in.
    m_fixedTime += m_fixedDeltaTime;
    m_inFixedStep = true;
    m_fixedList.Run(CallFixedUpdate{});
    m_inFixedStep = false;
  }
  // Fixed steps may have enabled or created components; they get Start here, before Update.
  RunPendingStarts();
  m_updateList.Run(CallUpdate{});
  RunWaitingRoutines();
  m_lateList.Run(CallLateUpdate{});
  GUI::BeginPass();
  m_guiList.Run(CallOnGUI{});
  GUI::EndPass();
  RunEndOfFrameRoutines();

  // Objects queued for destruction during the frame stay alive through all its callbacks up to
  // this point.
  RunEndOfFrameDestroys();
  UnloadScenesForSingleLoads();
  if (m_quitRequested) DoQuit();
  m_inFrame = false;
  // Memory is freed last, when the loops of this frame no longer hold pointers to destroyed
  // objects.
  Reclaim();
  s_current = outer;
}

void Engine::StepFrames(int frames, double dt) {
  HOST_ASSERT_MAIN_THREAD("Engine::StepFrames");
  for (int i = 0; i < frames && !m_hasQuit; ++i) Step(dt);
}

// Returns the number of frames run. Each of the three limits is optional, and reaching one
// requests a quit ahead of the frame, so one more full frame runs and ends with the quit callbacks
// and teardown inside Step. A targetFps of 0 or less runs without sleeping.
std::int64_t Engine::RunRealtime(int targetFps, std::optional<std::int64_t> frames,
                                 std::optional<double> seconds, std::atomic<bool>* stop) {
  HOST_ASSERT_MAIN_THREAD("Engine::RunRealtime");
  if (m_inFrame) {
    Debug::LogError("Engine::RunRealtime called from inside a frame; ignored");
    return 0;
  }
  using Clock = std::chrono::steady_clock;
  m_liveClock = true;
  const auto frameLength = targetFps > 0 ? std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(1.0 / targetFps))
                                         : Clock::duration::zero();
  const auto start = Clock::now();
  // Makes the first frame's delta one frame length, about 0.0167 at 60 fps, or 0 when there is no
  // target rate.
  auto lastFrame = start - frameLength;
  std::int64_t count = 0;
  while (!m_hasQuit) {
    const auto frameStart = Clock::now();
    const double elapsed = std::chrono::duration<double>(frameStart - start).count();
    // With frames = 3 the test holds when count is 2, so the third frame is the last one. At least
    // one frame runs even if a limit is already met at the start.
    if ((frames && count + 1 >= *frames) || (seconds && elapsed >= *seconds) ||
        (stop && stop->load())) {
      RequestQuit();
    }
    m_frameStartTicks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(frameStart.time_since_epoch()).count();
    Step(std::chrono::duration<double>(frameStart - lastFrame).count());
    m_frameStartTicks = -1;
    lastFrame = frameStart;
    ++count;
    if (m_hasQuit) break;
    // The deadline counts from this frame's actual start, so a slow frame delays the later ones
    // and isn't made up by a burst of short frames.
    if (targetFps > 0) SleepUntil(frameStart + frameLength);
  }
  return count;
}

void Engine::Pause(bool paused) {
  HOST_ASSERT_MAIN_THREAD("Engine::Pause");
  m_paused = paused;
  for (Component* c : ActiveComponents()) {
    // ActiveComponents returned a snapshot, and an earlier callback in this loop may have
    // destroyed or disabled this component.
    if (c->IsAlive() && c->m_enabledCalled)
      Guard(c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
  }
}

void Engine::Focus(bool focused) {
  HOST_ASSERT_MAIN_THREAD("Engine::Focus");
  for (Component* c : ActiveComponents()) {
    if (c->IsAlive() && c->m_enabledCalled)
      Guard(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
  }
}

// The quit callbacks run while the whole world still exists; OnDisable and OnDestroy follow in
// DestroyEverything. m_hasQuit is set last, and from then on Step returns at once.
void Engine::DoQuit() {
  for (Component* c : ActiveComponents()) {
    if (c->IsAlive() && c->m_enabledCalled)
      Guard(c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
  }
  DestroyEverything();
  m_hasQuit = true;
}

// ---------------------------------------------------------------------------------------------
// Objects.

GameObject* Engine::NewGameObject(std::string name, Transform* parent) {
  // A parent in the middle of its destruction is refused too: its tree has already been collected,
  // so a child added now would be missed by it.
  if (parent && (!parent->IsAlive() || parent->m_gameObject->m_destroying)) {
    Debug::LogError("GameObject::Create: the parent of '" + name +
                    "' is destroyed; the object is made at the top of the scene");
    parent = nullptr;
  }
  GameObject* go = new GameObject(std::move(name));
  ++m_gameObjectCount;
  if (parent) {
    go->m_transform->m_parent = parent;
    parent->m_children.push_back(go->m_transform);
    go->m_scene = parent->m_gameObject->m_scene;
    go->m_activeInHierarchy = parent->m_gameObject->m_activeInHierarchy;
  } else {
    // While a scene is being built its new root objects belong to that scene, even though another
    // one may still be active.
    AttachRoot(go, m_buildingScene ? m_buildingScene : m_activeScene);
    go->m_activeInHierarchy = true;
  }
  return go;
}

// Sets the scene of the root itself; descendants need SetSceneOfTree.
void Engine::AttachRoot(GameObject* go, Scene* scene) {
  scene->m_roots.push_back(go);
  go->m_scene = scene;
}

// An object is listed either in its parent's children or in its scene's roots, not in both, so one
// removal is enough. m_scene isn't changed; a caller that moves the object sets it afterwards.
void Engine::DetachFromParentOrScene(GameObject* go) {
  Transform* t = go->m_transform;
  if (t->m_parent) {
    EraseOne(t->m_parent->m_children, t);
    t->m_parent = nullptr;
  } else if (go->m_scene) {
    EraseOne(go->m_scene->m_roots, go);
  }
}

void Engine::SetSceneOfTree(GameObject* go, Scene* scene) {
  go->m_scene = scene;
  for (Transform* child : go->m_transform->m_children) SetSceneOfTree(child->m_gameObject, scene);
}

Component* Engine::AddComponent(GameObject* go, const ComponentType& type) {
  Component* c = type.create();
  c->m_gameObject = go;
  c->m_type = &type;
  if (type.isTransform) return ReplaceTransform(go, static_cast<Transform*>(c));
  // Listed before SyncComponent, so that its Awake, which may run inside that call, finds it on
  // the object.
  go->m_components.push_back(c);
  SyncComponent(c);
  return c;
}

// Takes ownership of t and returns the transform now in force, or null when the object already has
// a different special kind. A plain transform can be swapped for a special one; the pose, parent
// and children carry over.
Component* Engine::ReplaceTransform(GameObject* go, Transform* t) {
  Transform* old = go->m_transform;
  if (old->m_type == t->m_type) {
    // Already this kind of transform: the object keeps it.
    delete t;
    return old;
  }
  if (old->m_type != &ComponentType::Of<Transform>()) {
    Debug::LogError("AddComponent<" + t->m_type->name + ">: '" + go->name() + "' already has a " +
                    old->m_type->name);
    delete t;
    return nullptr;
  }
  t->m_parent = old->m_parent;
  t->m_children = std::move(old->m_children);
  old->m_children.clear();
  t->m_localPosition = old->m_localPosition;
  t->m_localRotation = old->m_localRotation;
  t->m_localScale = old->m_localScale;
  for (Transform* child : t->m_children) child->m_parent = t;
  // Replacing in place keeps the object's position among its siblings.
  if (Transform* parent = t->m_parent)
    std::replace(parent->m_children.begin(), parent->m_children.end(), old, t);
  old->m_parent = nullptr;
  // The transform stays at index 0 of the component list; CloneTree relies on this when it copies
  // the other components from index 1.
  go->m_components.front() = t;
  go->m_transform = t;
  // The old transform gets no OnDisable or OnDestroy. It goes to the graveyard because pointers to
  // it may still be in use in this frame.
  old->m_destroying = true;
  old->MarkDestroyed();
  m_graveyard.emplace_back(old);
  SyncComponent(t);
  return t;
}

// Lists parents before children. Without includeInactive, an inactive object cuts off its whole
// subtree, since its descendants can't be active in the hierarchy either.
void Engine::CollectTree(GameObject* root, std::vector<GameObject*>& out, bool includeInactive) {
  if (!includeInactive && !root->m_activeInHierarchy) return;
  out.push_back(root);
  for (Transform* child : root->m_transform->m_children)
    CollectTree(child->m_gameObject, out, includeInactive);
}

// Lists children before their parent: a root A with children B and C gives B, C, A.
// DestroyGameObject delivers its callbacks in this order.
void Engine::CollectPostOrder(GameObject* root, std::vector<GameObject*>& out) {
  for (Transform* child : root->m_transform->m_children) {
    // A subtree already being destroyed (a destroy callback destroying an ancestor) is finished
    // by the call that started it.
    if (!child->m_gameObject->m_destroying) CollectPostOrder(child->m_gameObject, out);
  }
  out.push_back(root);
}

void Engine::DestroyGameObject(GameObject* go) {
  if (!go->IsAlive() || go->m_destroying) return;
  std::vector<GameObject*> tree;
  CollectPostOrder(go, tree);
  // The whole tree is marked before the first callback, so a callback that destroys part of it
  // again returns early, and SyncComponent no longer enables anything in it.
  for (GameObject* g : tree) {
    g->m_destroying = true;
    for (Component* c : g->m_components) c->m_destroying = true;
  }
  std::vector<Component*> components;
  for (GameObject* g : tree) {
    // A copy, because the callbacks may add components to the object.
    components.assign(g->m_components.begin(), g->m_components.end());
    for (Component* c : components) {
      if (c->m_enabledCalled) {
        // Cleared before the call, so OnDisable can't be delivered twice if the callback
        // re-enters.
        c->m_enabledCalled = false;
        Guard(c, "OnDisable", [&] { c->OnDisable(); });
      }
      if (c->m_type->isMonoBehaviour) static_cast<MonoBehaviour*>(c)->StopAllCoroutines();
    }
    // Every component of an object has had its OnDisable before the first one gets OnDestroy.
    for (Component* c : components) DeliverOnDestroy(c);
  }
  // Left until after the callbacks, which can therefore still reach the parent and the scene.
  DetachFromParentOrScene(go);
  for (GameObject* g : tree) {
    for (Component* c : g->m_components) {
      // Stopped a second time, because OnDestroy or a component added by a callback may have
      // started new ones.
      if (c->m_type->isMonoBehaviour) static_cast<MonoBehaviour*>(c)->StopAllCoroutines();
      m_fixedList.Remove(c);
      m_updateList.Remove(c);
      m_lateList.Remove(c);
      m_guiList.Remove(c);
      // Overwritten with null instead of erased; RunPendingStarts skips the nulls.
      if (c->m_startQueued)
        std::replace(m_pendingStart.begin(), m_pendingStart.end(), c,
                     static_cast<Component*>(nullptr));
      c->m_startQueued = false;
      c->MarkDestroyed();
    }
    g->m_transform->m_children.clear();
    g->m_transform->m_parent = nullptr;
    g->MarkDestroyed();
    --m_gameObjectCount;
    m_graveyard.emplace_back(g);
  }
}

// OnDestroy pairs with Awake: a component whose object was never active gets neither. The flag
// limits it to one delivery.
void Engine::DeliverOnDestroy(Component* c) {
  if (!c->m_awoken || c->m_destroyDelivered) return;
  c->m_destroyDelivered = true;
  Guard(c, "OnDestroy", [&] { c->OnDestroy(); });
}

void Engine::DestroyComponent(Component* c) {
  if (!c->IsAlive() || c->m_destroying) return;
  GameObject* go = c->m_gameObject;
  if (c == go->m_transform) {
    Debug::LogError("Destroying a transform is not permitted; destroy its game object '" +
                    go->name() + "' instead");
    return;
  }
  c->m_destroying = true;
  if (c->m_enabledCalled) {
    c->m_enabledCalled = false;
    Guard(c, "OnDisable", [&] { c->OnDisable(); });
  }
  auto* mb = dynamic_cast<MonoBehaviour*>(c);
  if (mb) mb->StopAllCoroutines();
  DeliverOnDestroy(c);
  // Catches coroutines started by the OnDestroy just delivered.
  if (mb) mb->StopAllCoroutines();
  m_fixedList.Remove(c);
  m_updateList.Remove(c);
  m_lateList.Remove(c);
  m_guiList.Remove(c);
  if (c->m_startQueued)
    std::replace(m_pendingStart.begin(), m_pendingStart.end(), c, static_cast<Component*>(nullptr));
  c->m_startQueued = false;
  // The game object may already be dead if a callback destroyed it meanwhile; then the component
  // goes with it.
  if (!go->m_destroying) {
    EraseOne(go->m_components, c);
    c->MarkDestroyed();
    m_graveyard.emplace_back(c);
  } else {
    c->MarkDestroyed();
  }
}

void Engine::QueueDestroy(Object* obj, float delay) {
  if (!obj || !obj->IsAlive()) return;
  if (obj->m_kind == Object::Kind::Component) {
    auto* c = static_cast<Component*>(obj);
    if (c == c->m_gameObject->m_transform) {
      Debug::LogError("Destroying a transform is not permitted; destroy its game object '" +
                      c->m_gameObject->name() + "' instead");
      return;
    }
  }
  if (delay > 0) {
    // Kept as a handle, since the object may be destroyed before the delay is over. The deadline
    // is in scaled game time: a delay of 0.5 requested at 2.0 falls due at the end of the first
    // frame whose time reaches 2.5.
    m_delayedDestroys.emplace_back(m_time + delay, Handle<Object>(obj));
    return;
  }
  // Keeps an object from being queued twice.
  if (obj->m_destroyQueued) return;
  obj->m_destroyQueued = true;
  m_destroyQueue.push_back(obj);
}

void Engine::RunEndOfFrameDestroys() {
  for (std::size_t i = 0; i < m_delayedDestroys.size();) {
    if (m_delayedDestroys[i].first <= m_time + kTimeEpsilon) {
      Object* o = m_delayedDestroys[i].second.get();
      // The index isn't advanced after the erase, because the next entry has moved into this
      // position.
      m_delayedDestroys.erase(m_delayedDestroys.begin() + static_cast<std::ptrdiff_t>(i));
      if (o && !o->m_destroyQueued) {
        o->m_destroyQueued = true;
        m_destroyQueue.push_back(o);
      }
    } else {
      ++i;
    }
  }
  // Destroy callbacks may queue more; they are destroyed in this pass too.
  for (std::size_t i = 0; i < m_destroyQueue.size(); ++i) {
    // Read by index and copied out, because callbacks may append to the queue and move its
    // storage.
    Object* o = m_destroyQueue[i];
    o->m_destroyQueued = false;
    if (!o->IsAlive()) continue;
    switch (o->m_kind) {
      case Object::Kind::GameObject:
        DestroyGameObject(static_cast<GameObject*>(o));
        break;
      case Object::Kind::Component:
        DestroyComponent(static_cast<Component*>(o));
        break;
      case Object::Kind::Plain:
        o->MarkDestroyed();
        break;
    }
  }
  m_destroyQueue.clear();
}

void Engine::DontDestroyOnLoad(GameObject* go) {
  if (!go->IsAlive() || go->m_destroying) return;
  // The whole tree moves, not just the object passed in, because only roots are listed in a scene.
  GameObject* root = go->m_transform->root()->m_gameObject;
  Scene* from = root->m_scene;
  if (from == m_keptScene) return;
  const bool wasBuilding = from && from->m_building;
  DetachFromParentOrScene(root);
  AttachRoot(root, m_keptScene);
  SetSceneOfTree(root, m_keptScene);
  // During a build SyncComponent holds back all callbacks, and BuildScene later activates just the
  // roots still in its scene. This tree has left it, so it must be activated here.
  if (wasBuilding) ActivateTree(root);
}

// Works in phases: copy all nodes and components, run CopyFrom, attach the result, compute the
// active flags, then activate. The map is complete before the first CopyFrom, so a component can
// look up the copy of any object in the tree, whatever its place.
GameObject* Engine::CloneTree(const GameObject* source, Transform* parent, CloneMap& map) {
  if (parent && (!parent->IsAlive() || parent->m_gameObject->m_destroying)) {
    Debug::LogError(
        "Instantiate: the parent is destroyed; the copy is made at the top of the scene");
    parent = nullptr;
  }
  std::vector<std::pair<const GameObject*, GameObject*>> pairs;
  // Copies the nodes and components; no callbacks run while m_constructing is set.
  struct Builder {
    Engine& e;
    CloneMap& map;
    std::vector<std::pair<const GameObject*, GameObject*>>& pairs;
    GameObject* Copy(const GameObject* src, Transform* parent) {
      auto* copy = new GameObject(src->m_name);
      ++e.m_gameObjectCount;
      copy->m_constructing = true;
      if (const ComponentType* kind = src->m_transform->m_type;
          kind != &ComponentType::Of<Transform>()) {
        // A transform of another kind (a rectangle) takes the plain one's place from the start.
        auto* t = static_cast<Transform*>(kind->create());
        t->m_gameObject = copy;
        t->m_type = kind;
        delete copy->m_transform;
        copy->m_transform = t;
        copy->m_components.front() = t;
      }
      copy->m_layer = src->m_layer;
      copy->m_activeSelf = src->m_activeSelf;
      if (parent) {
        copy->m_transform->m_parent = parent;
        parent->m_children.push_back(copy->m_transform);
      }
      map.Add(src, copy);
      map.Add(src->m_transform, copy->m_transform);
      pairs.emplace_back(src, copy);
      // Index 0 is the transform, which has been created and mapped above.
      for (std::size_t i = 1; i < src->m_components.size(); ++i) {
        Component* sc = src->m_components[i];
        if (!sc->IsAlive() || sc->m_destroying) continue;
        Component* cc = nullptr;
        try {
          // A component that can't be created is left out of both the copy and the map, so the
          // CopyFrom loop passes over it too.
          cc = sc->m_type->create();
        } catch (...) {
          detail::LogCallbackException("creating a copy of " + Describe(sc));
          continue;
        }
        cc->m_gameObject = copy;
        cc->m_type = sc->m_type;
        copy->m_components.push_back(cc);
        map.Add(sc, cc);
      }
      for (Transform* child : src->m_transform->m_children) {
        if (child->IsAlive() && !child->m_gameObject->m_destroying)
          Copy(child->m_gameObject, copy->m_transform);
      }
      return copy;
    }
  };
  // Copied with no parent and attached later. If the target parent lies inside the source tree,
  // attaching now would add the copy to children that are still being walked.
  GameObject* root = Builder{*this, map, pairs}.Copy(source, nullptr);
  root->m_name += "(Clone)";

  // CopyFrom in tree order: every source component that was copied, its copy.
  for (auto& [src, copy] : pairs) {
    // By index: a CopyFrom may change the source.
    for (std::size_t i = 0; i < src->m_components.size(); ++i) {
      const Component* sc = src->m_components[i];
      Object* mapped = map.Find(sc);
      // Not in the map: it was skipped above, or a CopyFrom added it to the source after the
      // copying.
      if (!mapped) continue;
      auto* cc = static_cast<Component*>(mapped);
      Guard(cc, "CopyFrom", [&] { cc->CopyFrom(*sc, map); });
    }
  }

  Scene* scene;
  if (parent) {
    root->m_transform->m_parent = parent;
    parent->m_children.push_back(root->m_transform);
    scene = parent->m_gameObject->m_scene;
  } else {
    scene = m_buildingScene ? m_buildingScene : m_activeScene;
    AttachRoot(root, scene);
  }
  SetSceneOfTree(root, scene);
  // Active flags of the copy, parents first (pairs are in pre-order).
  for (auto& [src, copy] : pairs) {
    Transform* p = copy->m_transform->m_parent;
    copy->m_activeInHierarchy = copy->m_activeSelf && (!p || p->m_gameObject->m_activeInHierarchy);
  }
  // Cleared for the whole tree before any callback, since the Awake of one object may activate or
  // change another whose components must then respond.
  for (auto& [src, copy] : pairs) copy->m_constructing = false;
  // Has no effect on callbacks while the target scene is being built; BuildScene activates the
  // copy afterwards with the rest of the scene.
  ActivateTree(root);
  return root;
}

void Engine::Reclaim() {
  // m_destroyQueue holds raw pointers, so dead entries must go before their memory does.
  std::erase_if(m_destroyQueue, [](Object* o) { return !o->IsAlive(); });
  // Repeats because the destructors run by dead.clear() may put more objects into the graveyard;
  // the batch is moved out first so that they don't change the vector being cleared.
  while (!m_graveyard.empty()) {
    std::vector<std::unique_ptr<Object>> dead = std::move(m_graveyard);
    m_graveyard.clear();
    dead.clear();
  }
}

// ---------------------------------------------------------------------------------------------
// Lifecycle.

void Engine::SyncComponent(Component* c) {
  // Compares what a component should be with what it has been told, and delivers the missing
  // callbacks. m_enabledCalled means OnEnable was delivered without a later OnDisable. Calling it
  // again with nothing changed delivers nothing, so callers may call it freely.
  if (!c->IsAlive() || c->m_destroying) return;
  GameObject* go = c->m_gameObject;
  // Callbacks wait until the clone or scene is complete; ActivateTree then calls this again.
  if (go->m_constructing || (go->m_scene && go->m_scene->m_building)) return;
  if (!go->m_activeInHierarchy) {
    if (c->m_enabledCalled) {
      c->m_enabledCalled = false;
      Guard(c, "OnDisable", [&] { c->OnDisable(); });
    }
    // Deactivating the object stops its coroutines; disabling just the component, at the end of
    // this method, doesn't.
    if (c->m_type->isMonoBehaviour) static_cast<MonoBehaviour*>(c)->StopAllCoroutines();
    return;
  }
  // Awake depends on the object being active and not on the component's own enabled flag, so a
  // disabled component gets Awake but not OnEnable.
  if (!c->m_awoken) {
    c->m_awoken = true;
    Guard(c, "Awake", [&] { c->Awake(); });
    if (!c->IsAlive() || c->m_destroying) return;
  }
  // Evaluated after Awake, which may have disabled the component or deactivated its object.
  const bool want = go->m_activeInHierarchy && c->m_enabled;
  if (want && !c->m_enabledCalled) {
    // Set before the call, so a nested sync from inside OnEnable doesn't deliver it again.
    c->m_enabledCalled = true;
    Guard(c, "OnEnable", [&] { c->OnEnable(); });
    if (c->IsAlive() && !c->m_destroying && !c->m_started && !c->m_startQueued &&
        c->m_type->callbacks != 0) {
      c->m_startQueued = true;
      m_pendingStart.push_back(c);
    }
  } else if (!want && c->m_enabledCalled) {
    c->m_enabledCalled = false;
    Guard(c, "OnDisable", [&] { c->OnDisable(); });
  }
}

// Updates the flags without callbacks and collects the changed objects, parents first. An object
// whose state stays the same ends the descent: when a parent is switched on, a child that is
// itself switched off stays inactive, and so does everything below it.
void Engine::RecomputeActive(GameObject* g, std::vector<GameObject*>& changed) {
  Transform* parent = g->m_transform->m_parent;
  const bool active = g->m_activeSelf && (!parent || parent->m_gameObject->m_activeInHierarchy);
  if (active == g->m_activeInHierarchy) return;
  g->m_activeInHierarchy = active;
  changed.push_back(g);
  for (Transform* child : g->m_transform->m_children) RecomputeActive(child->m_gameObject, changed);
}

void Engine::UpdateActivation(GameObject* go) {
  // A callback can change activation again and re-enter this method, so each nesting depth has its
  // own reusable buffers. They are held by pointer, so the references taken below survive when a
  // deeper call grows the outer vector.
  if (m_activationDepth == m_activationScratch.size())
    m_activationScratch.push_back(std::make_unique<ActivationScratch>());
  ActivationScratch& scratch = *m_activationScratch[m_activationDepth];
  struct Depth {
    std::size_t& depth;
    explicit Depth(std::size_t& d) : depth(d) { ++depth; }
    ~Depth() { --depth; }
  } depth(m_activationDepth);
  std::vector<GameObject*>& changed = scratch.changed;
  std::vector<Component*>& components = scratch.components;
  changed.clear();
  // All flags of the subtree are final before the first callback, so callbacks see a consistent
  // hierarchy.
  RecomputeActive(go, changed);
  for (GameObject* g : changed) {
    if (!g->IsAlive() || g->m_destroying) continue;
    components.assign(g->m_components.begin(), g->m_components.end());
    for (Component* c : components) SyncComponent(c);
  }
}

void Engine::ActivateTree(GameObject* root) {
  std::vector<GameObject*> tree;
  CollectTree(root, tree, false);
  std::vector<Component*> components;
  for (GameObject* g : tree) {
    if (!g->IsAlive() || g->m_destroying) continue;
    components.assign(g->m_components.begin(), g->m_components.end());
    for (Component* c : components) SyncComponent(c);
  }
}

void Engine::RunPendingStarts() {
  std::vector<Component*> batch;
  while (!m_pendingStart.empty()) {
    // Takes the current batch and leaves an empty queue. Components that a Start enables land in
    // that queue, and the while loop starts them in the same call.
    batch.swap(m_pendingStart);
    for (Component* c : batch) {
      if (!c) continue;
      c->m_startQueued = false;
      // A component disabled since it was queued is dropped with m_started still false, so
      // SyncComponent queues it again the next time it is enabled.
      if (!c->IsAlive() || c->m_destroying || c->m_started || !c->m_enabledCalled) continue;
      c->m_started = true;
      if (c->m_type->Overrides(ComponentType::kStart)) Guard(c, "Start", [&] { c->Start(); });
      if (c->IsAlive() && !c->m_destroying) OnStarted(c);
    }
    batch.clear();
  }
}

// Joining the lists here, after Start, is what guarantees that no per-frame callback precedes it.
// A component joins just the lists whose callback its type overrides, and stays there while
// disabled, since CallList::Run checks m_enabledCalled.
void Engine::OnStarted(Component* c) {
  const ComponentType& t = *c->m_type;
  if (t.Overrides(ComponentType::kFixedUpdate)) m_fixedList.Add(c);
  if (t.Overrides(ComponentType::kUpdate)) m_updateList.Add(c, c->m_updateIdle);
  if (t.Overrides(ComponentType::kLateUpdate)) m_lateList.Add(c);
  if (t.Overrides(ComponentType::kOnGUI)) m_guiList.Add(c);
}

// Returns the loaded scenes in load order, then others that already hold objects, such as one
// being built, and the kept scene last. No scene appears twice.
std::vector<Scene*> Engine::LiveScenes() const {
  std::vector<Scene*> out = m_loadedScenes;
  for (const auto& s : m_scenes) {
    if (s.get() == m_keptScene || s->rootCount() == 0) continue;
    if (std::find(out.begin(), out.end(), s.get()) == out.end()) out.push_back(s.get());
  }
  out.push_back(m_keptScene);
  return out;
}

std::vector<GameObject*> Engine::AllGameObjects() {
  std::vector<GameObject*> out;
  for (Scene* s : LiveScenes())
    for (GameObject* root : s->m_roots) CollectTree(root, out, true);
  return out;
}

std::vector<Component*> Engine::ActiveComponents() {
  std::vector<Component*> out;
  for (Scene* s : LiveScenes()) {
    std::vector<GameObject*> objects;
    for (GameObject* root : s->m_roots) CollectTree(root, objects, false);
    for (GameObject* g : objects)
      for (Component* c : g->m_components)
        if (c->m_enabledCalled) out.push_back(c);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Routines.

void Engine::RunWaitingRoutines() {
  // The swap means a coroutine that waits again during Resume goes into the emptied m_waiting and
  // is looked at in the next frame, not in this pass.
  std::swap(m_waiting, m_waitingScratch);
  for (Coroutine* c : m_waitingScratch) {
    if (c->m_done) {
      c->Release();
    } else if (c->IsReady()) {
      // Cleared before Resume, which may set the next wait.
      c->ClearWait();
      c->Resume();
      c->Release();
    } else {
      m_waiting.push_back(c);  // keeps its reference
    }
  }
  m_waitingScratch.clear();
}

// Each entry resumes without a readiness test, since reaching this point of the frame is what it
// waited for. One that waits for the end of frame again goes into the swapped list, for the next
// frame.
void Engine::RunEndOfFrameRoutines() {
  std::swap(m_endOfFrame, m_endOfFrameScratch);
  for (Coroutine* c : m_endOfFrameScratch) {
    if (!c->m_done) {
      c->ClearWait();
      c->Resume();
    }
    c->Release();
  }
  m_endOfFrameScratch.clear();
}

// ---------------------------------------------------------------------------------------------
// Scenes.

Scene* Engine::NewScene(std::string name, int buildIndex) {
  m_scenes.push_back(
      std::unique_ptr<Scene>(new Scene(std::move(name), buildIndex, m_nextSceneHandle++)));
  return m_scenes.back().get();
}

// Registered scenes win over scene sources, and the first match wins in each. An index of -1 marks
// a scene that comes from a source. The outputs are written on success and left alone otherwise.
bool Engine::FindSceneSource(std::string_view name, int* buildIndex, std::string* resolvedName) {
  for (std::size_t i = 0; i < m_registeredScenes.size(); ++i) {
    if (m_registeredScenes[i].name == name) {
      *buildIndex = static_cast<int>(i);
      *resolvedName = m_registeredScenes[i].name;
      return true;
    }
  }
  for (ISceneSource* source : m_sceneSources) {
    if (source->HasScene(name)) {
      *buildIndex = -1;
      *resolvedName = std::string(name);
      return true;
    }
  }
  return false;
}

// Queues a load and builds nothing yet. A buildIndex of 0 or more decides alone and the name is
// ignored; a negative one searches by name. Returns null if the scene isn't found.
AsyncOperation* Engine::RequestSceneLoad(std::string_view name, int buildIndex, LoadSceneMode mode,
                                         bool async) {
  std::string resolved;
  int index = -1;
  bool found = false;
  if (buildIndex >= 0) {
    if (static_cast<std::size_t>(buildIndex) < m_registeredScenes.size()) {
      index = buildIndex;
      resolved = m_registeredScenes[static_cast<std::size_t>(buildIndex)].name;
      found = true;
    }
  } else {
    found = FindSceneSource(name, &index, &resolved);
  }
  if (!found) {
    std::string what = buildIndex >= 0 ? "with build index " + std::to_string(buildIndex)
                                       : "'" + std::string(name) + "'";
    Debug::LogError("Scene " + what +
                    " couldn't be loaded: it is not registered and no scene source has it");
    return nullptr;
  }
  Scene* scene = NewScene(resolved, index);
  m_sceneOperations.push_back(std::make_unique<AsyncOperation>());
  AsyncOperation* op = m_sceneOperations.back().get();
  // The frame number keeps the load from being built before a later frame.
  m_sceneLoads.push_back(SceneLoad{resolved, index, mode, scene, op, async, m_frameCount});
  return op;
}

void Engine::UnloadAllBut(Scene* keep) {
  // A copy, because the loop removes scenes from m_loadedScenes and the callbacks may change it
  // too.
  std::vector<Scene*> scenes = m_loadedScenes;
  for (Scene* s : scenes) {
    if (s == keep) continue;
    DestroySceneObjects(s);
    s->m_loaded = false;
    EraseOne(m_loadedScenes, s);
    m_sceneUnloaded.Invoke(s);
  }
}

// A non-async Single load clears the old scenes at the end of the frame that requested it,
// although the new one is built in a later frame. The unloaded flag keeps this from repeating if
// the load has to wait longer. Root objects made in between go into the new scene.
void Engine::UnloadScenesForSingleLoads() {
  for (SceneLoad& load : m_sceneLoads) {
    if (load.async || load.mode != LoadSceneMode::Single || load.unloaded) continue;
    UnloadAllBut(nullptr);
    load.unloaded = true;
    m_activeScene = load.scene;
  }
}

// Loads are built strictly in request order, so an async load held at the front also holds up
// those behind it.
void Engine::BuildPendingScenes() {
  while (!m_sceneLoads.empty()) {
    SceneLoad& front = m_sceneLoads.front();
    // A load requested while another is being built carries the current frame number and stops the
    // loop here, so scenes that load each other can't keep it spinning.
    if (front.requestFrame >= m_frameCount) break;
    if (front.async) {
      // Progress rises evenly to 0.9: with m_asyncLoadFrames at 3 it is 0.3, 0.6 and 0.9 after
      // one, two and three frames. There it waits until activation is allowed.
      const int elapsed = m_frameCount - front.requestFrame;
      const float reached =
          elapsed >= m_asyncLoadFrames
              ? 0.9f
              : 0.9f * static_cast<float>(elapsed) / static_cast<float>(m_asyncLoadFrames);
      if (front.op->progress() < reached) front.op->SetProgress(reached);
      if (reached < 0.9f || !front.op->allowSceneActivation()) break;
    }
    // Moved out of the queue before building, because the build may queue further loads.
    SceneLoad load = std::move(front);
    m_sceneLoads.pop_front();
    BuildScene(load);
  }
}

void Engine::BuildScene(SceneLoad& load) {
  Scene* scene = load.scene;
  std::function<void()> build;
  if (load.buildIndex >= 0 &&
      static_cast<std::size_t>(load.buildIndex) < m_registeredScenes.size()) {
    build = m_registeredScenes[static_cast<std::size_t>(load.buildIndex)].build;
  } else {
    for (ISceneSource* source : m_sceneSources) {
      if (source->HasScene(load.name)) {
        build = [source, name = load.name] { source->BuildScene(name); };
        break;
      }
    }
  }
  if (load.mode == LoadSceneMode::Single) {
    // Also needed after UnloadScenesForSingleLoads, since other scenes may have been loaded in the
    // meantime.
    UnloadAllBut(nullptr);
    m_activeScene = scene;
  }
  if (!build) {
    Debug::LogError("Scene '" + load.name + "' couldn't be built: its source is gone");
    // Completed even on failure, so that nothing waits on the operation for good. For a Single
    // load the old scenes are already gone.
    load.op->Complete();
    return;
  }
  Scene* outer = m_buildingScene;
  // While this is set SyncComponent delivers nothing, so Awake and OnEnable run after the whole
  // scene exists and can find any object in it.
  scene->m_building = true;
  m_buildingScene = scene;
  try {
    build();
  } catch (...) {
    // What was built before the exception is kept, and the scene is activated and reported as
    // loaded like any other.
    detail::LogCallbackException("building scene '" + load.name + "'");
  }
  scene->m_building = false;
  m_buildingScene = outer;
  scene->m_loaded = true;
  m_loadedScenes.push_back(scene);
  if (load.mode == LoadSceneMode::Single || !m_activeScene || !m_activeScene->m_loaded)
    m_activeScene = scene;
  // Walks a copy, since callbacks may add or remove roots. The check below skips those destroyed
  // or moved to another scene by then.
  std::vector<GameObject*> roots = scene->m_roots;
  for (GameObject* root : roots)
    if (root->IsAlive() && root->m_scene == scene) ActivateTree(root);
  // Handlers find the objects awake and enabled; their Start comes later, from RunPendingStarts.
  m_sceneLoaded.Invoke(scene, load.mode);
  load.op->Complete();
  // The scene it replaced is gone and its build's scratch is freed: give the allocator's free
  // pages back to the system, of every thread's heap.
  if (load.mode == LoadSceneMode::Single) malloc_trim(0);
}

void Engine::DestroySceneObjects(Scene* scene) {
  // Destroy callbacks may create new root objects, so the scene is emptied in rounds. The limit of
  // 64 ends the case where each round creates more.
  for (int round = 0; round < 64 && !scene->m_roots.empty(); ++round) {
    std::vector<GameObject*> roots = scene->m_roots;
    for (GameObject* g : roots) DestroyGameObject(g);
  }
  if (!scene->m_roots.empty())
    Debug::LogError("Scene '" + scene->m_name +
                    "': objects keep being created while it is destroyed; left in place");
}

// The kept scene goes after the others, so objects in those can still use the persistent ones in
// their destroy callbacks.
void Engine::DestroyEverything() {
  std::vector<Scene*> loaded = m_loadedScenes;
  for (Scene* s : loaded) DestroySceneObjects(s);
  // Catches scenes that hold objects without being in m_loadedScenes, such as one whose build is
  // still pending.
  for (auto& s : m_scenes)
    if (s.get() != m_keptScene) DestroySceneObjects(s.get());
  DestroySceneObjects(m_keptScene);
  // Objects that callbacks made meanwhile in scenes already emptied.
  for (auto& s : m_scenes) DestroySceneObjects(s.get());
}

}  // namespace engine
