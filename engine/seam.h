// Process-wide seams: the named slots through which a lower layer reaches a higher one, and the
// one registry that lists them and empties them.
//
// A lower layer that must call up declares a seam where its callers look for it, usually as a
// static member or a namespace-scope variable:
//
//   static inline engine::Seam<std::function<float()>>
//   getCameraScale{"PanelManager.getCameraScale"};
//
// The start-up fills it (`getCameraScale.Fill(...)`); the lower layer asks `if (getCameraScale)`
// and calls it (`getCameraScale()`) or reads it (`*getCameraScale`). A seam that is not filled
// holds the value it was declared with (empty unless given), so a caller that does not check
// reads the same default as before. Every seam registers itself when it is constructed and leaves
// the registry when it is destroyed, so the registry always knows every seam of the process:
// `ListSeams()` names each with whether it is filled, and `ResetSeams()` empties all of them at
// once (the tests' reset between scenarios).
//
// Main thread: seams are filled and reset on the main thread before or between the frames that
// read them, like the statics they replace. The registry itself is guarded, so a seam may be
// constructed or destroyed on any thread (a function-local static, say).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class SeamBase {
 public:
  SeamBase(const SeamBase&) = delete;
  SeamBase& operator=(const SeamBase&) = delete;

  std::string_view Name() const { return m_name; }
  virtual bool Filled() const = 0;
  // Back to the value the seam was declared with, not filled.
  virtual void Reset() = 0;

 protected:
  explicit SeamBase(std::string_view name);
  virtual ~SeamBase();

 private:
  std::string_view m_name;
};

template <class T>
class Seam final : public SeamBase {
 public:
  // `name` must outlive the seam (a literal); `initial` is what the seam holds while not filled.
  explicit Seam(std::string_view name, T initial = T())
      : SeamBase(name), m_initial(initial), m_value(std::move(initial)) {}

  void Fill(T value) {
    m_value = std::move(value);
    m_filled = true;
  }
  bool Filled() const override { return m_filled; }
  void Reset() override {
    m_value = m_initial;
    m_filled = false;
  }

  explicit operator bool() const { return m_filled; }
  const T& Get() const { return m_value; }
  T& Get() { return m_value; }
  const T& operator*() const { return m_value; }
  T& operator*() { return m_value; }
  const T* operator->() const { return &m_value; }
  T* operator->() { return &m_value; }

  // Calls the held function; only for a seam of a callable, and only when it is filled (an empty
  // std::function throws).
  template <class... Args>
  requires std::is_invocable_v<const T&, Args...>
  decltype(auto) operator()(Args&&... args) const {
    return std::invoke(m_value, std::forward<Args>(args)...);
  }

 private:
  T m_initial;
  T m_value;
  bool m_filled = false;
};

struct SeamState {
  std::string name;
  bool filled = false;
};

// Every seam of the process, by name (names repeat only if two seams were declared with one).
std::vector<SeamState> ListSeams();
// The seam of this name (the first registered, when two share it), or null when there is none.
const SeamBase* FindSeam(std::string_view name);
// Every seam back to its declared value, not filled.
void ResetSeams();

// Process state that is not a seam (singletons, registries, event ids, values cached once): each
// holder registers, beside the state, how to put it back as the process started, with the layer
// it belongs to. `ResetProcess()` puts every registered state back, the highest layer first (the
// order of a quit: a higher layer's reset may still use a lower one), then empties every seam:
// one call returns the whole process to its start, the tests' reset between scenarios.
enum class ResetLayer : int {
  Composition,
  Rpc,
  GameData,
  Platform,
  Widgets,
  Update,
  Ui,
  Net,
  Schema,
  Assets,
  App,
  Foundation,
  StandIns,
};

class ProcessReset {
 public:
  // `name` must outlive the entry (a literal). Usually a namespace-scope constant in the file
  // that defines the state, so the entry exists exactly when the state is linked in.
  ProcessReset(std::string_view name, ResetLayer layer, void (*reset)());
  ~ProcessReset();
  ProcessReset(const ProcessReset&) = delete;
  ProcessReset& operator=(const ProcessReset&) = delete;

  std::string_view Name() const { return m_name; }
  ResetLayer Layer() const { return m_layer; }
  void Run() const { m_reset(); }

 private:
  std::string_view m_name;
  ResetLayer m_layer;
  void (*m_reset)();
};

// The registered process states, in the order ResetProcess() runs them.
std::vector<std::string> ListProcessResets();
// Every registered process state back to its start (highest layer first; within a layer in the
// order of registration), then ResetSeams().
void ResetProcess();

}  // namespace engine
