// LuaBinder: the script registry. Bind() registers the host classes and delegate types that the
// scripts can see, in nested modules and in a fixed order, and logs how long it took
// ("Register lua type cost time: {0}", in seconds).
//
// The order is a tree of modules; each module holds slots for its classes, then slots for its
// delegate types, then its sub-modules. A slot is filled with the function that registers its
// class (void Register<Class>(bridge::Binder&), registering into the module the binder is in);
// an empty slot is skipped. The tree itself is data (lua_binder.cpp: the layout of modules and
// slots, and the slots this layer fills); the registration functions live in the binding files of
// their classes (<class>_bindings.h, e.g. engine_bindings.h). Subsystems of higher layers fill
// their slots with Provide() before the Lua host starts (the start-up composition does it).
//
// Main thread only. Registration errors (std::logic_error from the binder) propagate to the
// caller: they stop the Lua host's start-up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/binder.h"
#include "bridge/lua_state.h"

namespace app {

using LuaRegisterFn = std::function<void(bridge::Binder&)>;

struct LuaBindSlot {
  std::string name;  // class or delegate registration name ("NetManager", "Action_int")
  LuaRegisterFn fn;  // empty: not provided yet
};

struct LuaBindModule {
  std::string name;  // may be dotted ("Velotra.Engine.ClientEvents"); "" is the global module
  std::vector<LuaBindSlot> classes;
  std::vector<LuaBindSlot> delegates;
  std::vector<LuaBindModule> modules;
};

class LuaBinder {
 public:
  // Registers the whole tree into the state's global module and logs the time it took.
  static void Bind(bridge::LuaState& state);
  // Registers `tree` (the same walk, without the timing line).
  static void BindTree(bridge::Binder& binder, const LuaBindModule& tree);

  // The registration tree, global module first.
  static LuaBindModule& Tree();
  // Fills the slot at `path` (the module path and the slot name, joined by dots:
  // "QNNetwork.NetManager", "System.Action_bool", "NetManagertoLua" for the global module).
  // False when there is no such slot (nothing changes).
  static bool Provide(std::string_view path, LuaRegisterFn fn);
  // How many slots are filled and how many wait for their classes.
  static int FilledSlots();
  static int EmptySlots();
  // Tests only: the tree as it is built, every slot that Provide() filled empty again.
  static void ResetForTesting();
};

}  // namespace app
