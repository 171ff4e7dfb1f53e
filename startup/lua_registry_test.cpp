// The script registry as the start-up composes it: every filled slot is reachable from Lua under
// its dotted name, and every slot that is not is listed below with the subsystem that fills it.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "app/lua_binder.h"
#include "assets/object_manager.h"
#include "bridge/lua_stack.h"
#include "bridge/lua_state.h"
#include "bridge/script_loader.h"
#include "platform/agora_manager.h"
#include "platform/cms_manager.h"
#include "platform/face_unity_manager.h"
#include "platform/iap_manager.h"
#include "platform/permission_manager.h"
#include "platform/system_share_manager.h"
#include "startup/host_seams.h"
#include "startup/startup_fixture_test.h"
#include "testing/lua_fixture.h"
#include "ui/cdn_down_load_manager.h"
#include "ui/load_web_image_mgr.h"
#include "ui/panel_manager.h"
#include "widgets/media/load_web_video_mgr.h"

namespace app {
namespace {

// The slots that stay empty, one row each, with what fills them. When a change fills a slot, its
// row goes; when a slot empties, the test names it.
struct EmptySlot {
  // Matched letter for letter against the paths Collect builds, so the module names come first,
  // joined by dots, and a slot of the global module stands bare, as LuaProfiler does.
  const char* path;
  // Only people read this text. The test asks no more of it than that it is not empty.
  const char* reason;
};

// Rows that stay empty for the same cause share one constant, so the wording changes in one place.
constexpr const char* kTweening =
    "the tweening library: our engine's tweens are reached through the panel manager";
constexpr const char* kStore = "our engine has no store module (purchases: platform services)";
constexpr const char* kDebugger = "the Lua debugger's inspection module (not in our bridge)";

// The order of the rows is free, since the test copies them into a map. The table is checked both
// ways: an empty slot without a row fails, and so does a row whose slot is filled or that names no
// slot.
const EmptySlot kEmptySlots[] = {
    {"LuaProfiler", "the bridge's Lua profiler (not in our bridge)"},
    {"CdnDataListInfo", "UI framework: CDN downloads"},
    {"CdnDataInfo", "UI framework: CDN downloads"},
    {"Tweening.Lib.Tweens", kTweening},
    {"Tweening.Lib.Tween", kTweening},
    {"Tweening.Lib.Tweener", kTweening},
    {"Tweening.Lib.Sequence", kTweening},
    {"Tweening.Lib.TweenParams", kTweening},
    {"Tweening.Lib.TweenExtensions", kTweening},
    {"Tweening.Lib.TweenSettingsExtensions", kTweening},
    {"Tweening.Lib.ShortcutExtensions", kTweening},
    {"Tweening.Lib.ShortcutExtensionsUI", kTweening},
    {"Tweening.Lib.TweenAnimation", kTweening},
    {"Tweening.Lib.TweenPath", kTweening},
    {"Tweening.Lib.TweenAnimationType", kTweening},
    {"Tweening.Lib.Ease", kTweening},
    {"Tweening.Lib.LoopType", kTweening},
    {"Tweening.Lib.RotateMode", kTweening},
    {"Tweening.Lib.PathType", kTweening},
    {"Tweening.Lib.PathMode", kTweening},
    {"Tweening.Lib.ScrambleMode", kTweening},
    {"Tweening.Lib.AxisConstraint", kTweening},
    {"Tweening.Lib.UpdateType", kTweening},
    {"Tweening.Lib.LogBehaviour", kTweening},
    {"Tweening.Lib.TweenCallback", kTweening},
    {"Tweening.Lib.TweenCallback_int", kTweening},
    {"Tweening.Lib.TweenCallback_float", kTweening},
    {"Tweening.Lib.EaseFunction", kTweening},
    {"Tweening.Lib.Core.TweenerCore", kTweening},
    {"Tweening.Lib.Core.SequenceCore", kTweening},
    {"Tweening.Lib.Core.PathCore", kTweening},
    {"Tweening.Lib.Core.Getter_float", kTweening},
    {"Tweening.Lib.Core.Setter_float", kTweening},
    {"Tweening.Lib.Core.Getter_double", kTweening},
    {"Tweening.Lib.Core.Setter_double", kTweening},
    {"Tweening.Lib.Core.Getter_int", kTweening},
    {"Tweening.Lib.Core.Setter_int", kTweening},
    {"Tweening.Lib.Core.Getter_uint", kTweening},
    {"Tweening.Lib.Core.Setter_uint", kTweening},
    {"Tweening.Lib.Core.Getter_long", kTweening},
    {"Tweening.Lib.Core.Setter_long", kTweening},
    {"Tweening.Lib.Core.Getter_ulong", kTweening},
    {"Tweening.Lib.Core.Setter_ulong", kTweening},
    {"Tweening.Lib.Core.Getter_string", kTweening},
    {"Tweening.Lib.Core.Setter_string", kTweening},
    {"Tweening.Lib.Core.Getter_Vector2", kTweening},
    {"Tweening.Lib.Core.Setter_Vector2", kTweening},
    {"Tweening.Lib.Core.Getter_Vector3", kTweening},
    {"Tweening.Lib.Core.Setter_Vector3", kTweening},
    {"Tweening.Lib.Core.Getter_Vector4", kTweening},
    {"Tweening.Lib.Core.Setter_Vector4", kTweening},
    {"Tweening.Lib.Core.Getter_Quaternion", kTweening},
    {"Tweening.Lib.Core.Setter_Quaternion", kTweening},
    {"Tweening.Lib.Core.Getter_Color", kTweening},
    {"Tweening.Lib.Core.Setter_Color", kTweening},
    {"Tweening.Lib.Core.Getter_Rect", kTweening},
    {"Tweening.Lib.Core.Setter_Rect", kTweening},
    {"Tweening.Lib.Core.Getter_RectOffset", kTweening},
    {"Tweening.Lib.Core.Setter_RectOffset", kTweening},
    {"Engine.RectTransform",
     "UI framework: the rect transform's bindings (it becomes a Transform)"},
    {"Engine.Video.VideoPlayer", "our engine has no video player"},
    {"Engine.EventSystems.EventSystem",
     "our engine delivers pointer input without an event system"},
    {"Engine.Purchasing.Product", kStore},
    {"Engine.Purchasing.ProductDefinition", kStore},
    {"Engine.Purchasing.ProductMetadata", kStore},
    {"Engine.Purchasing.ProductType", kStore},
    {"Engine.VideoPlayer.EventHandler", "our engine has no video player"},
    {"Engine.VideoPlayer.ErrorEventHandler", "our engine has no video player"},
    {"Engine.VideoPlayer.FrameReadyEventHandler", "our engine has no video player"},
    {"Engine.VideoPlayer.TimeEventHandler", "our engine has no video player"},
    {"Engine.Camera.CameraCallback", "our engine's cameras call nothing around rendering"},
    {"Engine.Application.MemoryUsageChangedCallback", "our engine reports no memory usage changes"},
    {"Engine.Physics.ContactEventHandler", "our engine's physics casts rays only: no contacts"},
    {"Engine.AudioClip.ReaderCallback", "our engine's audio clips stream no samples"},
    {"Engine.AudioClip.SetPositionCallback", "our engine's audio clips stream no samples"},
    {"Engine.RectTransform.ReapplyDriven", "our engine's layout drives no rect transforms"},
    {"LuaDebugger.ObjectInspector", kDebugger},
    {"LuaDebugger.InspectedField", kDebugger},
    {"LuaDebugger.InspectedValue", kDebugger},
    {"System.Action_PhysicsScene_ContactPairs",
     "our engine's physics casts rays only: no contacts"},
    {"System.Predicate_CdnDataInfo", "UI framework: CDN downloads"},
    {"System.Action_CdnDataInfo", "UI framework: CDN downloads"},
    {"System.Comparison_CdnDataInfo", "UI framework: CDN downloads"},
    {"System.Predicate_CustomProduct", "platform services: in-app purchases"},
    {"System.Action_CustomProduct", "platform services: in-app purchases"},
    {"System.Comparison_CustomProduct", "platform services: in-app purchases"},
    {"System.Collections.Generic.List_CdnDataInfo", "UI framework: CDN downloads"},
    {"System.Collections.Generic.List_CustomProduct", "platform services: in-app purchases"},
    {"VideoPlayerPackage.DisplayUI", "UI components, effects and media: video players"},
};

// One binder slot taken out of the module tree, with its full path in place of its position. It
// holds copies, so it does not depend on the tree once it is collected.
struct Slot {
  std::string path;
  // Decides what a filled slot must read as in Lua: a factory function for a delegate type, a
  // class table otherwise.
  bool delegate;
  // Whether the slot has a function set. Collecting only tests the function and does not call it.
  bool filled;
};

// Walks the tree depth first and appends to out without clearing it. With the prefix "Engine" and
// a module named "UI", here becomes "Engine.UI", and a slot "X" in it is written as "Engine.UI.X".
void Collect(const LuaBindModule& m, const std::string& prefix, std::vector<Slot>& out) {
  std::string here = prefix;
  // A module without a name adds no segment. The root is entered with an empty prefix, so if it is
  // unnamed its slots keep their bare names instead of starting with a dot.
  if (!m.name.empty()) here = here.empty() ? m.name : here + "." + m.name;
  // Classes and delegate types go through the same path building and differ only in the flag. A
  // class and a delegate type of one name in one module therefore get equal paths, which the test
  // reports as a clash.
  auto add = [&](const std::vector<LuaBindSlot>& slots, bool delegate) {
    for (const LuaBindSlot& s : slots)
      out.push_back({here.empty() ? s.name : here + "." + s.name, delegate, bool(s.fn)});
  };
  add(m.classes, false);
  add(m.delegates, true);
  // Passes the extended path down, not the prefix this call received; otherwise nested modules
  // would lose their parent's segment.
  for (const LuaBindModule& sub : m.modules) Collect(sub, here, out);
}

using LuaRegistryTest = StartupTest;

TEST_F(LuaRegistryTest, EveryFilledSlotIsReachableAndEveryEmptyOneIsKnown) {
  InstallSeams();
  // Declared before the state that is given its address, so it is destroyed after the state.
  bridge::ScriptLoader loader{false};
  bridge::LuaState state{&loader};
  // Has to run before any path is looked up: without it the globals hold none of the registry and
  // every filled slot would read as missing.
  LuaBinder::Bind(state);
  // What a dotted name holds: "class" (a class table: it has the binder's metatable), "module"
  // (a plain table: a module, also one named like a class whose slot is empty), "function" (a
  // delegate type's factory) or another Lua type.
  state.DoString(R"(
    function RegistryType(path)
      local v = _G
      for part in path:gmatch('[^.]+') do
        if type(v) ~= 'table' then return 'nil' end
        v = rawget(v, part)
      end
      if type(v) == 'table' then return getmetatable(v) and 'class' or 'module' end
      return type(v)
    end
  )");

  std::vector<Slot> slots;
  Collect(LuaBinder::Tree(), "", slots);
  std::map<std::string, std::string> known;
  // A row with an empty path is skipped. emplace refuses a path that is already there, so a
  // repeated row fails by name and the first row's reason is the one kept.
  for (const EmptySlot& e : kEmptySlots)
    if (*e.path) EXPECT_TRUE(known.emplace(e.path, e.reason).second) << "listed twice: " << e.path;

  // Serves two checks: a failed insert shows two slots with one path, and the finished set later
  // tells which table rows name a real slot. The loop over the rows must therefore come after this
  // one.
  std::set<std::string> paths;
  // Gathers every unlisted empty slot, so that one failure prints them all as table rows ready to
  // paste.
  std::string missingRows;
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.path);
    EXPECT_TRUE(paths.insert(s.path).second) << "two slots share the path";
    // RegistryType walks from _G one dotted part at a time. It uses rawget, so a name that only a
    // metatable would answer does not count as reachable, and it gives 'nil' when a part before
    // the last is no table. The path is pasted into a quoted Lua string, so slot names must hold
    // no quote or backslash.
    const std::string type =
        testing_support::LuaReturn(state.L(), "return RegistryType('" + s.path + "')");
    // "module" and "nil" both count as not reachable. An empty class slot may share its name with
    // a module that holds nested types, and the plain table found there is not the class.
    const bool reachable = type == "class" || type == "function";
    if (s.filled) {
      // The exact kind is compared, not just reachability: a filled class slot hidden by a plain
      // module table reads "module" and fails here.
      EXPECT_EQ(type, s.delegate ? "function" : "class") << "a filled slot must be reachable";
      EXPECT_EQ(known.count(s.path), 0u) << "filled now: remove its row from kEmptySlots";
    } else {
      EXPECT_FALSE(reachable) << "an empty slot reads " << type;
      // The reason is left blank on purpose: a row pasted without one passes this check but fails
      // the reason check below.
      if (!known.count(s.path)) missingRows += "    {\"" + s.path + "\", \"\"},\n";
    }
  }
  EXPECT_TRUE(missingRows.empty()) << "empty slots without a row in kEmptySlots:\n" << missingRows;
  // The opposite direction: a row left behind after its slot was renamed or removed from the tree
  // is found here, as the loop over the slots cannot see it.
  for (const auto& [path, reason] : known) {
    EXPECT_EQ(paths.count(path), 1u) << "kEmptySlots names no slot of the tree: " << path;
    EXPECT_FALSE(reason.empty()) << path << ": give the subsystem that fills it";
  }
}

// How many classes and delegate types each module registers (the scripts rely on these counts):
// 210 classes and 96 delegate types in all.
TEST_F(LuaRegistryTest, EveryModuleHoldsTheClassesAndDelegateTypesScriptsCount) {
  // The zero defaults matter: the map below creates entries on first use, and the walk adds to
  // them.
  struct Counts {
    int classes = 0;
    int delegates = 0;
  };
  // Keyed by dotted module path, with the empty key for the global module. Slots are counted
  // whether filled or empty: the 21 classes and 4 delegate types of Tweening.Lib all have rows in
  // kEmptySlots and still count here. A module with no slots of its own gets no row.
  const std::map<std::string, Counts> expected = {
      {"", {54, 0}},
      {"Tweening.Lib", {21, 4}},
      {"Tweening.Lib.Core", {3, 28}},
      {"Engine", {56, 0}},
      {"Engine.Networking", {1, 0}},
      {"Engine.UI", {14, 0}},
      {"Engine.Video", {1, 0}},
      {"Engine.EventSystems", {2, 0}},
      {"Engine.Purchasing", {4, 0}},
      {"Engine.VideoPlayer", {0, 4}},
      {"Engine.Camera", {0, 1}},
      {"Engine.Application", {0, 4}},
      {"Engine.Events", {0, 1}},
      {"Engine.Physics", {0, 1}},
      {"Engine.AudioClip", {0, 2}},
      {"Engine.RectTransform", {0, 1}},
      {"LuaFramework", {7, 0}},
      {"QNNetwork", {1, 0}},
      {"QNNetwork.NetManager", {0, 3}},
      {"Velotra.Engine.ClientEvents", {2, 0}},
      {"Velotra.Engine.ClientEvents.ClientEventManager", {0, 1}},
      {"Velotra.Engine.Http", {1, 0}},
      {"Velotra.Engine.Http.HttpAccessor", {0, 1}},
      {"Velotra.Engine.Utility", {10, 0}},
      {"Velotra.Engine.QNNetwork", {1, 0}},
      {"Velotra.Common", {2, 0}},
      {"Velotra.Common.Resource", {1, 0}},
      {"Velotra.Common.ObjectInstance", {0, 1}},
      {"LuaDebugger", {3, 0}},
      {"Solkrat.Utils", {1, 0}},
      {"Agora", {2, 1}},
      {"com.yurtel.sdk", {12, 0}},
      {"com.yurtel.plugin.tools", {1, 0}},
      {"System", {0, 33}},
      {"System.Collections.Generic", {4, 0}},
      {"VideoPlayerPackage", {1, 0}},
      {"LoopListView", {5, 0}},
      {"UIWarpContent", {0, 1}},
      {"UIWarpMultiContent", {0, 1}},
      {"UIWarpLoopContent", {0, 2}},
      {"SpinRoot", {0, 1}},
      {"AniFinishCallBack", {0, 1}},
      {"PressAndDrag", {0, 1}},
      {"HttpRequestManager", {0, 2}},
      {"ServiceManager", {0, 1}},
  };
  std::map<std::string, Counts> actual;
  // A std::function, because a lambda cannot call itself by name. It builds paths by the same rule
  // as Collect, and it reads only the binder's tree, so this test needs neither the seams nor a
  // Lua state.
  std::function<void(const LuaBindModule&, const std::string&)> walk =
      [&](const LuaBindModule& m, const std::string& prefix) {
        std::string here = prefix;
        if (!m.name.empty()) here = here.empty() ? m.name : here + "." + m.name;
        // Creates an entry for a module without slots too. Counts are added, not assigned, so two
        // tree nodes with the same path are summed.
        Counts& c = actual[here];
        c.classes += static_cast<int>(m.classes.size());
        c.delegates += static_cast<int>(m.delegates.size());
        for (const LuaBindModule& sub : m.modules) walk(sub, here);
      };
  walk(LuaBinder::Tree(), "");
  int classes = 0, delegates = 0;
  for (const auto& [module, counts] : actual) {
    SCOPED_TRACE(module.empty() ? "the global module" : module);
    classes += counts.classes;
    delegates += counts.delegates;
    // Without this, a module that has only submodules would fail the lookup below, since the table
    // has no row for it.
    if (counts.classes == 0 && counts.delegates == 0) continue;  // a module that only nests
    auto it = expected.find(module);
    // Stops the test instead of going on, because the next lines read through the iterator.
    ASSERT_NE(it, expected.end()) << "a module scripts do not know";
    EXPECT_EQ(counts.classes, it->second.classes);
    EXPECT_EQ(counts.delegates, it->second.delegates);
  }
  // Finds a table row whose module has vanished from the tree; the loop above goes over the
  // modules that exist and would miss it.
  for (const auto& [module, counts] : expected) EXPECT_EQ(actual.count(module), 1u) << module;
  // The totals are summed from the tree, not from the table, so editing a module's row to match a
  // changed tree is not enough: these two numbers must be changed as well.
  EXPECT_EQ(classes, 210);
  EXPECT_EQ(delegates, 96);
}

// The singleton services reach scripts with their singleton base as the Lua-side base.
TEST_F(LuaRegistryTest, SingletonServicesHaveTheirSingletonBase) {
  InstallSeams();
  bridge::ScriptLoader loader{false};
  bridge::LuaState state{&loader};
  // Registers the classes in this state; the lookups by C++ type below are made against the same
  // state.
  LuaBinder::Bind(state);
  struct Case {
    // The C++ type is the lookup key, so a case also proves that this type, and not just a class
    // of that name, is registered.
    std::type_index type;
    const char* fullName;
    const char* base;
  };
  // Two families of base appear: nine services have a ComponentSingleton_ base under
  // Velotra.Engine.Utility, while SystemShareManager and CMSManager have a global SingletonBase_
  // one. Each service has a base of its own, named after it.
  const Case cases[] = {
      {typeid(ui::PanelManager), "LuaFramework.PanelManager",
       "Velotra.Engine.Utility.ComponentSingleton_PanelManager"},
      {typeid(assets::ObjectManager), "Velotra.Common.ObjectManager",
       "Velotra.Engine.Utility.ComponentSingleton_ObjectManager"},
      {typeid(ui::CdnDownLoadManager), "CdnDownLoadManager",
       "Velotra.Engine.Utility.ComponentSingleton_CdnDownLoadManager"},
      {typeid(ui::LoadWebImageMgr), "Velotra.Common.Resource.LoadWebImageMgr",
       "Velotra.Engine.Utility.ComponentSingleton_LoadWebImageMgr"},
      {typeid(widgets::LoadWebVideoMgr), "LoadWebVideoMgr",
       "Velotra.Engine.Utility.ComponentSingleton_LoadWebVideoMgr"},
      {typeid(platform::IAPManager), "IAPManager",
       "Velotra.Engine.Utility.ComponentSingleton_IAPManager"},
      {typeid(platform::PermissionManager), "PermissionManager",
       "Velotra.Engine.Utility.ComponentSingleton_PermissionManager"},
      {typeid(platform::FaceUnityManager), "FaceUnityManager",
       "Velotra.Engine.Utility.ComponentSingleton_FaceUnityManager"},
      {typeid(platform::SystemShareManager), "SystemShareManager",
       "SingletonBase_SystemShareManager"},
      {typeid(platform::CMSManager), "CMSManager", "SingletonBase_CMSManager"},
      {typeid(platform::AgoraManager), "AgoraManager",
       "Velotra.Engine.Utility.ComponentSingleton_AgoraManager"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fullName);
    bridge::ClassInfo* info = bridge::FindClassByType(state.L(), c.type);
    // Ends the test at an unregistered type, since the checks after it read through the pointer.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->fullName, c.fullName);
    // A class registered without a base stops here, before its base's name is read.
    ASSERT_NE(info->Base(), nullptr);
    EXPECT_EQ(info->Base()->fullName, c.base);
  }
  // The base's statics are the class's: scripts ask either for the one instance.
  EXPECT_EQ(testing_support::LuaReturn(
                state.L(),
                "return tostring(Velotra.Common.ObjectManager.IsAlive == "
                "Velotra.Engine.Utility.ComponentSingleton_ObjectManager.IsAlive)"),
            "true");
}

}  // namespace
}  // namespace app
