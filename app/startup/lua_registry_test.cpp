// The script registry as the start-up composes it: every filled slot is reachable from Lua under
// its dotted name, and every slot that is not is listed below with the subsystem that fills it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/lua_binder.h"
#include "app/startup/host_seams.h"
#include "app/startup/startup_fixture_test.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "testing/lua_fixture.h"

namespace app {
namespace {

// The slots that stay empty, one row each, with what fills them. When a change fills a slot, its
// row goes; when a slot empties, the test names it.
struct EmptySlot {
  const char* path;
  const char* reason;
};

const EmptySlot kEmptySlots[] = {
    {"", ""},
};

struct Slot {
  std::string path;
  bool delegate;
  bool filled;
};

void Collect(const LuaBindModule& m, const std::string& prefix, std::vector<Slot>& out) {
  std::string here = prefix;
  if (!m.name.empty()) here = here.empty() ? m.name : here + "." + m.name;
  auto add = [&](const std::vector<LuaBindSlot>& slots, bool delegate) {
    for (const LuaBindSlot& s : slots)
      out.push_back({here.empty() ? s.name : here + "." + s.name, delegate, bool(s.fn)});
  };
  add(m.classes, false);
  add(m.delegates, true);
  for (const LuaBindModule& sub : m.modules) Collect(sub, here, out);
}

using LuaRegistryTest = StartupTest;

TEST_F(LuaRegistryTest, EveryFilledSlotIsReachableAndEveryEmptyOneIsKnown) {
  InstallSeams();
  bridge::ScriptLoader loader{false};
  bridge::LuaState state{&loader};
  LuaBinder::Bind(state);
  state.DoString(R"(
    function RegistryType(path)
      local v = _G
      for part in path:gmatch('[^.]+') do
        if type(v) ~= 'table' then return 'nil' end
        v = rawget(v, part)
      end
      return type(v)
    end
  )");

  std::vector<Slot> slots;
  Collect(LuaBinder::Tree(), "", slots);
  std::map<std::string, std::string> known;
  for (const EmptySlot& e : kEmptySlots)
    if (*e.path) EXPECT_TRUE(known.emplace(e.path, e.reason).second) << "listed twice: " << e.path;

  std::set<std::string> paths;
  std::string missingRows;
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.path);
    EXPECT_TRUE(paths.insert(s.path).second) << "two slots share the path";
    const std::string type =
        testing_support::LuaReturn(state.L(), "return RegistryType('" + s.path + "')");
    const bool reachable = type != "nil";
    if (s.filled) {
      // A class is a table, a delegate type its factory function.
      EXPECT_EQ(type, s.delegate ? "function" : "table") << "a filled slot must be reachable";
      EXPECT_EQ(known.count(s.path), 0u) << "filled now: remove its row from kEmptySlots";
    } else {
      EXPECT_FALSE(reachable) << "an empty slot reads " << type;
      if (!known.count(s.path)) missingRows += "    {\"" + s.path + "\", \"\"},\n";
    }
  }
  EXPECT_TRUE(missingRows.empty()) << "empty slots without a row in kEmptySlots:\n" << missingRows;
  for (const auto& [path, reason] : known) {
    EXPECT_EQ(paths.count(path), 1u) << "kEmptySlots names no slot of the tree: " << path;
    EXPECT_FALSE(reason.empty()) << path << ": give the subsystem that fills it";
  }
}

}  // namespace
}  // namespace app
