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
    {"LuaProfiler", "the bridge's Lua profiler (not in our bridge)"},
    {"GoldParticleSystem", "UI components, effects and media: coin fly-in and particle paths"},
    {"FaceUnityManager", "platform services: face effects"},
    {"AgoraManager", "platform services: voice and video chat"},
    {"SpinArrow", "UI components, effects and media: prize wheel"},
    {"SpinRoot", "UI components, effects and media: prize wheel"},
    {"NumberScrollTx", "UI components, effects and media: rolling numbers"},
    {"ChipConverter", "UI components, effects and media: rolling numbers"},
    {"TextSP", "UI components, effects and media: rolling numbers"},
    {"AniFinishCallBack", "UI components, effects and media: buttons and pointer input"},
    {"UIMeshHelper", "UI components, effects and media: UI mesh"},
    {"UISceneObjectHelper", "UI components, effects and media: UI mesh"},
    {"PigIcon", "UI components, effects and media: video players"},
    {"PigVedio", "UI components, effects and media: video players"},
    {"UIListView", "UI components, effects and media: list view and page dots"},
    {"UIPageDotMgr", "UI components, effects and media: list view and page dots"},
    {"Vibration", "platform services: the device-vibration plugin"},
    {"UIScrollViewAssister", "UI components, effects and media: scroll lists"},
    {"QGradBlurAnim", "UI components, effects and media: material effects"},
    {"GoldFlyInManager", "UI components, effects and media: coin fly-in and particle paths"},
    {"PassCardScrollView", "UI components, effects and media: page views"},
    {"UIPageView", "UI components, effects and media: page views"},
    {"UIAnimEvent", "UI components, effects and media: buttons and pointer input"},
    {"PressAndDrag", "UI components, effects and media: buttons and pointer input"},
    {"FrameUtil", "UI components, effects and media: small utilities"},
    {"IronSourceManager", "platform services: ad mediation"},
    {"PermissionManager", "platform services: runtime permissions"},
    {"RobotVideo", "UI components, effects and media: video players"},
    {"BatteryManager", "platform services: small platform helpers"},
    {"VideoCtrl", "UI components, effects and media: video players"},
    {"SpineAtlasFont", "UI components, effects and media: atlas picture font"},
    {"SystemShareManager", "platform services: small platform helpers"},
    {"UISort", "UI components, effects and media: effect sorting"},
    {"UIDrag", "UI components, effects and media: buttons and pointer input"},
    {"CMSManager", "platform services: small platform helpers"},
    {"CdnDataListInfo", "UI framework: CDN downloads"},
    {"CdnDataInfo", "UI framework: CDN downloads"},
    {"ParticleSystemPlayer", "UI components, effects and media: coin fly-in and particle paths"},
    {"LoadWebVideoMgr", "UI components, effects and media: web video cache"},
    {"YLSDK_facebook", "platform services: social login"},
    {"ZendeskManager", "platform services: the support desk"},
    {"SingletonBase_SystemShareManager", "platform services: small platform helpers"},
    {"SingletonBase_CMSManager", "platform services: small platform helpers"},
    {"Tweening.Lib.TweenClasses", "the tweening library (not in our engine)"},
    {"Tweening.Lib.TweenDelegates", "the tweening library (not in our engine)"},
    {"Tweening.Lib.Core.CoreClasses", "the tweening library (not in our engine)"},
    {"Tweening.Lib.Core.CoreDelegates", "the tweening library (not in our engine)"},
    {"Engine.Camera", "cameras are not offered to the scripts"},
    {"Engine.RectTransform", "our engine has no UI layout"},
    {"Engine.AudioClip", "our engine has no audio"},
    {"Engine.Physics", "our engine has no physics"},
    {"Engine.UI.UIClasses", "our engine has no UI widgets"},
    {"Engine.Video.VideoPlayer", "our engine has no video player"},
    {"Engine.EventSystems.EventSystem", "our engine has no input events"},
    {"Engine.EventSystems.PointerEventData", "our engine has no input events"},
    {"Engine.Purchasing.PurchasingClasses", "our engine has no store module"},
    {"Engine.VideoPlayer.EventHandler", "our engine has no video player"},
    {"Engine.VideoPlayer.ErrorEventHandler", "our engine has no video player"},
    {"Engine.VideoPlayer.FrameReadyEventHandler", "our engine has no video player"},
    {"Engine.VideoPlayer.TimeEventHandler", "our engine has no video player"},
    {"Engine.Camera.CameraCallback", "our engine has no cameras"},
    {"Engine.Application.MemoryUsageChangedCallback", "our engine reports no memory usage changes"},
    {"Engine.Physics.ContactEventHandler", "our engine has no physics"},
    {"Engine.AudioClip.ReaderCallback", "our engine has no audio"},
    {"Engine.AudioClip.SetPositionCallback", "our engine has no audio"},
    {"Engine.RectTransform.ReapplyDriven", "our engine has no UI layout"},
    {"Velotra.Engine.Utility.ComponentSingleton_PanelManager",
     "UI framework: the panel manager's bindings"},
    {"Velotra.Engine.Utility.ComponentSingleton_FaceUnityManager",
     "platform services: face effects"},
    {"Velotra.Engine.Utility.ComponentSingleton_AgoraManager",
     "platform services: voice and video chat"},
    {"Velotra.Engine.Utility.ComponentSingleton_ObjectManager",
     "assets: the object manager's bindings"},
    {"Velotra.Engine.Utility.ComponentSingleton_IronSourceManager",
     "platform services: ad mediation"},
    {"Velotra.Engine.Utility.ComponentSingleton_PermissionManager",
     "platform services: runtime permissions"},
    {"Velotra.Engine.Utility.ComponentSingleton_LoadWebVideoMgr",
     "UI components, effects and media: web video cache"},
    {"LuaDebugger.DebuggerClasses", "the Lua debugger's inspection module (not in our bridge)"},
    {"Agora.VideoSurface", "platform services: voice and video chat"},
    {"Agora.VideoSurfaceType", "platform services: voice and video chat"},
    {"Agora.OnTextureSizeModify", "platform services: voice and video chat"},
    {"System.Action_PhysicsScene_ContactPairs", "our engine has no physics"},
    {"System.Func_LoopListView_int_LoopListViewItem",
     "UI components, effects and media: the loop-list view package"},
    {"System.Action_LoopListViewItem",
     "UI components, effects and media: the loop-list view package"},
    {"System.Action_LoopListView_LoopListViewItem",
     "UI components, effects and media: the loop-list view package"},
    {"System.Predicate_CdnDataInfo", "UI framework: CDN downloads"},
    {"System.Action_CdnDataInfo", "UI framework: CDN downloads"},
    {"System.Comparison_CdnDataInfo", "UI framework: CDN downloads"},
    {"System.Predicate_CustomProduct", "platform services: in-app purchases"},
    {"System.Action_CustomProduct", "platform services: in-app purchases"},
    {"System.Comparison_CustomProduct", "platform services: in-app purchases"},
    {"System.Collections.Generic.List_CdnDataInfo", "UI framework: CDN downloads"},
    {"System.Collections.Generic.List_CustomProduct", "platform services: in-app purchases"},
    {"VideoPlayerPackage.DisplayUI", "UI components, effects and media: video players"},
    {"LoopListView.LoopListView", "UI components, effects and media: the loop-list view package"},
    {"LoopListView.LoopListViewItem",
     "UI components, effects and media: the loop-list view package"},
    {"LoopListView.ItemPrefabConfData",
     "UI components, effects and media: the loop-list view package"},
    {"LoopListView.LoopListViewInitParam",
     "UI components, effects and media: the loop-list view package"},
    {"LoopListView.ClickEventListener",
     "UI components, effects and media: the loop-list view package"},
    {"UIWarpContent.OnInitializeItem", "UI components, effects and media: recycled grid list"},
    {"UIWarpMultiContent.OnInitializeItem",
     "UI components, effects and media: multi-template list"},
    {"UIWarpLoopContent.OnInitializeItem",
     "UI components, effects and media: looping centred list"},
    {"UIWarpLoopContent.OnSelectIndex", "UI components, effects and media: looping centred list"},
    {"SpinRoot.OnFinishCallback", "UI components, effects and media: prize wheel"},
    {"AniFinishCallBack.OnFinishCallback",
     "UI components, effects and media: buttons and pointer input"},
    {"PressAndDrag.OnDragEventHandler",
     "UI components, effects and media: buttons and pointer input"},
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
  for (const EmptySlot& e : kEmptySlots)
    if (*e.path) EXPECT_TRUE(known.emplace(e.path, e.reason).second) << "listed twice: " << e.path;

  std::set<std::string> paths;
  std::string missingRows;
  for (const Slot& s : slots) {
    SCOPED_TRACE(s.path);
    EXPECT_TRUE(paths.insert(s.path).second) << "two slots share the path";
    const std::string type =
        testing_support::LuaReturn(state.L(), "return RegistryType('" + s.path + "')");
    const bool reachable = type == "class" || type == "function";
    if (s.filled) {
      EXPECT_EQ(type, s.delegate ? "function" : "class") << "a filled slot must be reachable";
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
