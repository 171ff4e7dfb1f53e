#include "update/update_ui_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "engine/object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_renderer.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"
#include "update/system_language.h"
#include "update/ui_update_info_panel.h"
#include "update/update_codes.h"

namespace update {
namespace {

namespace fs = std::filesystem;
using S = UpdateControlState;

constexpr double kFrame = 1.0 / 60;

class UpdateScreenTest : public testing_support::EngineTest {
 protected:
  UpdateScreenTest() {
    m_screen = CreateUpdateScreen();
    m_control = UpdateUIControl::Instance();
    m_control->mUpdateInfoUI = m_screen.get();
  }

  UIUpdateInfoPanel* screen() { return m_screen.get(); }
  UpdateUIControl* control() { return m_control.get(); }
  void Report(S state, const UpdateArgs& args = {}) { control()->UpdateCtrlState(state, args); }

  // Enough frames for the chips' dimming to end after a download or unpack state.
  void FinishDim() { StepFrames(12, kFrame); }

  std::string Notice() { return screen()->noticeText()->text; }
  std::string Progress() { return screen()->progressText()->text; }
  bool ProgressShown() { return screen()->progressObject()->activeSelf(); }
  bool BoxShown() { return screen()->msgBox()->activeInHierarchy(); }
  static bool Shown(engine::Button* b) { return b && b->gameObject()->activeInHierarchy(); }
  // Which buttons the box shows: "single", "ok+cancel", "" (no box).
  std::string Buttons() {
    if (!BoxShown()) return "";
    std::string out;
    if (Shown(screen()->singleButton())) out += "single";
    if (Shown(screen()->okButton())) out += out.empty() ? "ok" : "+ok";
    if (Shown(screen()->cancelButton())) out += out.empty() ? "cancel" : "+cancel";
    return out;
  }
  // The animator state of each chip: 'L' lit, 'd' dimmed, '-' none yet.
  std::string Chips() {
    std::string out;
    for (const auto& chip : screen()->chips) {
      std::string state =
          chip->GetComponent<engine::Animator>()->GetCurrentAnimatorStateInfo(0).name;
      out += state == UIUpdateInfoPanel::kChipLit      ? 'L'
             : state == UIUpdateInfoPanel::kChipDimmed ? 'd'
                                                       : '-';
    }
    return out;
  }

  engine::Handle<UIUpdateInfoPanel> m_screen;
  engine::Handle<UpdateUIControl> m_control;
};

UpdateArgs Dialog(int title, int code, UpdateAction first, UpdateAction second) {
  return {title, code, std::move(first), std::move(second)};
}

TEST_F(UpdateScreenTest, TheScreenIsBuiltWithItsPartsAndItsBoxHidden) {
  ASSERT_NE(screen(), nullptr);
  EXPECT_EQ(screen()->curState, S::CC_None);
  EXPECT_EQ(screen()->chips.size(), static_cast<std::size_t>(kUpdateScreenChipCount));
  EXPECT_NE(screen()->noticeText(), nullptr);
  EXPECT_NE(screen()->progressText(), nullptr);
  EXPECT_NE(screen()->messageText(), nullptr);
  EXPECT_NE(screen()->titleText(), nullptr);
  EXPECT_NE(screen()->singleButtonText(), nullptr);
  EXPECT_NE(screen()->okButton(), nullptr);
  EXPECT_NE(screen()->cancelButton(), nullptr);
  EXPECT_NE(screen()->singleButton(), nullptr);
  EXPECT_FALSE(BoxShown());
  EXPECT_FALSE(ProgressShown());
  ASSERT_NE(control(), nullptr);
  EXPECT_EQ(control()->gameObject()->name(), "UpdateUIControl");
}

// Every state code, each with the argument array the flow sends for it: what the screen shows.
TEST_F(UpdateScreenTest, EveryStateRunsItsHandler) {
  enum class Args { Message, Dialog, Download, Unzip };
  struct Case {
    int state;
    Args args;
    std::string notice;
    std::string buttons;
    std::string title;
    std::string progress;
  };
  const std::string loading = SystemLanguage::GetSystemLang(10001) + "\r\n";
  const std::string err = SystemLanguage::GetErrorMsg(-22512);
  const Case cases[] = {
      {1, Args::Dialog, "", "ok+cancel", "Error", ""},
      {2, Args::Message, loading, "", "", ""},
      {3, Args::Message, loading, "", "", ""},
      {4, Args::Message, loading, "", "", ""},
      {5, Args::Message, "", "", "", ""},
      {5, Args::Dialog, "", "", "", ""},
      {6, Args::Dialog, "", "single", "Error", ""},
      {7, Args::Dialog, "", "ok+cancel", "Error", ""},
      {8, Args::Message, loading, "", "", ""},
      {9, Args::Message, loading, "", "", ""},
      {10, Args::Dialog, "", "ok+cancel", "Error", ""},
      {11, Args::Dialog, "", "single", "Error", ""},
      {12, Args::Message, loading, "", "", ""},
      {13, Args::Download, "", "", "", "DownLoading...25.00%"},
      {14, Args::Unzip, "", "", "", "Loading...30.00%"},
      {15, Args::Dialog, "", "single", "Error", ""},
      {16, Args::Message, "", "", "", ""},
      {16, Args::Dialog, "", "", "", ""},
      {17, Args::Message, "", "", "", ""},
      {17, Args::Dialog, "", "", "", ""},
      {0, Args::Message, "", "", "", ""},
      {18, Args::Dialog, "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state));
    ResetEngine();
    m_screen = CreateUpdateScreen();
    m_control = UpdateUIControl::Instance();
    m_control->mUpdateInfoUI = m_screen.get();
    UpdateArgs args;
    switch (c.args) {
      case Args::Message:
        args = {CCommonMsgCode::MSG_LoadingConfig};
        break;
      case Args::Dialog:
        args = Dialog(
            0, -22512, [] {}, [] {});
        break;
      case Args::Download:
        args = {std::string("0.25:1:1MB:4MB")};
        break;
      case Args::Unzip:
        args = {std::string(" 3:10")};
        break;
    }
    const auto state = static_cast<S>(c.state);
    Report(state, args);
    EXPECT_EQ(screen()->curState, state);
    FinishDim();
    // Progress shows only once the chips are dimmed: the second report shows it.
    Report(state, args);
    EXPECT_EQ(Notice(), c.notice + (c.notice.empty() ? "" : c.notice));
    EXPECT_EQ(Buttons(), c.buttons);
    if (!c.buttons.empty()) {
      EXPECT_EQ(screen()->titleText()->text, c.title);
      EXPECT_EQ(screen()->messageText()->text, err);
    }
    EXPECT_EQ(Progress(), c.progress);
    EXPECT_EQ(ProgressShown(), !c.progress.empty());
  }
}

TEST_F(UpdateScreenTest, EveryMessageIdShowsItsTextAndOtherIdsNothing) {
  struct Case {
    int id;
    std::string text;
  };
  std::vector<Case> cases;
  for (int id = 10000; id <= 10010; ++id) cases.push_back({id, SystemLanguage::GetSystemLang(id)});
  cases.push_back({CCommonErrCode::ERR_VERSION_CHECKRES, ""});
  cases.push_back({CCommonMsgCode::MSG_CommonSuccess, ""});
  cases.push_back({10011, ""});
  for (const Case& c : cases) {
    SCOPED_TRACE("message id " + std::to_string(c.id));
    ASSERT_FALSE(c.id >= 10000 && c.id <= 10010 && c.text.empty());
    screen()->noticeText()->text.clear();
    Report(S::CC_CheckRes, {c.id});
    EXPECT_EQ(Notice(), c.text.empty() ? "" : c.text + "\r\n");
  }
  // Shown directly, without a state change.
  screen()->noticeText()->text.clear();
  Report(S::CC_UnzipFile, {});
  control()->ShowMessage({CCommonMsgCode::MSG_UnzipFile});
  EXPECT_EQ(Notice(), "Unziping file, please wait for a second\r\n");
  EXPECT_EQ(screen()->curState, S::CC_UnzipFile);
  // An empty array is message id 0.
  control()->ShowMessage({});
  EXPECT_EQ(Notice(), "Unziping file, please wait for a second\r\n");
}

TEST_F(UpdateScreenTest, TenMessagesLeaveTenLinesUnlessLinesReplaceEachOther) {
  std::string expected;
  for (int i = 0; i < 10; ++i) {
    Report(S::CC_CheckRes, {10000 + i});
    expected += SystemLanguage::GetSystemLang(10000 + i) + "\r\n";
  }
  EXPECT_EQ(Notice(), expected);
  screen()->isshowall = false;
  Report(S::CC_UpdateEnd, {CCommonMsgCode::MSG_ResUpdateSuccess});
  EXPECT_EQ(Notice(), "Resource update completed.");
}

TEST_F(UpdateScreenTest, OneButtonDialogLabelsAndItsActionOncePerPress) {
  struct Case {
    std::string name;
    UpdateArgs tail;  // entries after the action
    std::string label;
  };
  const Case cases[] = {
      {"four entries", {UpdateArg{}}, "OK"},
      {"three entries", {}, "OK"},
      {"a fifth text", {UpdateArg{}, std::string("Reconnect")}, "Reconnect"},
      {"an empty fifth text", {UpdateArg{}, std::string()}, "OK"},
      {"a fifth entry that is no text", {UpdateArg{}, 7}, "OK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int runs = 0;
    UpdateArgs args = {static_cast<int>(E_TitleType::E_NoConnect), -22530,
                       UpdateAction([&runs] { ++runs; })};
    args.insert(args.end(), c.tail.begin(), c.tail.end());
    Report(S::CC_NotNetwork, args);
    EXPECT_EQ(Buttons(), "single");
    EXPECT_EQ(screen()->titleText()->text, "DISCONNECTED");
    EXPECT_EQ(screen()->messageText()->text, SystemLanguage::GetErrorMsg(-22530));
    EXPECT_EQ(screen()->singleButtonText()->text, c.label);
    EXPECT_TRUE(engine::UIInput::Click(screen()->singleButton()->gameObject()));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(BoxShown());
    // The hidden button takes no further press.
    EXPECT_FALSE(engine::UIInput::Click(screen()->singleButton()->gameObject()));
    EXPECT_EQ(runs, 1);
  }
}

TEST_F(UpdateScreenTest, TwoButtonDialogRunsTheLeftOrTheRightActionOnce) {
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "OK" : "Cancel");
    int lefts = 0;
    int rights = 0;
    Report(S::CC_CanUpgrade, Dialog(
                                 static_cast<int>(E_TitleType::E_Update), -22526,
                                 [&lefts] { ++lefts; }, [&rights] { ++rights; }));
    EXPECT_EQ(Buttons(), "ok+cancel");
    EXPECT_EQ(screen()->titleText()->text, "Update");
    EXPECT_EQ(screen()->messageText()->text, SystemLanguage::GetErrorMsg(-22526));
    engine::Button* pressed = left ? screen()->okButton() : screen()->cancelButton();
    EXPECT_TRUE(engine::UIInput::Click(pressed->gameObject()));
    EXPECT_EQ(lefts, left ? 1 : 0);
    EXPECT_EQ(rights, left ? 0 : 1);
    EXPECT_FALSE(BoxShown());
  }
  // Without a right action (three entries) the cancel button only hides the box.
  Report(S::CC_ResSizeMore,
         {static_cast<int>(E_TitleType::E_Warning), -22529, UpdateAction([] {})});
  EXPECT_EQ(screen()->messageText()->text, "(-22529)-22529");
  EXPECT_TRUE(engine::UIInput::Click(screen()->cancelButton()->gameObject()));
  EXPECT_FALSE(BoxShown());
}

TEST_F(UpdateScreenTest, AOneButtonDialogReplacesATwoButtonOneAndDropsItsCancelAction) {
  int oldOk = 0;
  int oldCancel = 0;
  int fresh = 0;
  Report(S::CC_LoadConf, Dialog(
                             0, -22506, [&oldOk] { ++oldOk; }, [&oldCancel] { ++oldCancel; }));
  Report(S::CC_NotNetwork, Dialog(
                               0, -22512, [&fresh] { ++fresh; }, [&oldCancel] { ++oldCancel; }));
  EXPECT_EQ(Buttons(), "single");
  EXPECT_FALSE(screen()->mCancelCallBack);
  screen()->OnCancelClick();  // a stale press of the hidden button runs nothing
  Report(S::CC_NotNetwork, Dialog(
                               0, -22512, [&fresh] { ++fresh; }, [] {}));
  EXPECT_TRUE(engine::UIInput::Click(screen()->singleButton()->gameObject()));
  EXPECT_EQ(fresh, 1);
  EXPECT_EQ(oldOk, 0);
  EXPECT_EQ(oldCancel, 0);
}

// A retry that fails again raises the next dialog from inside the press: the new dialog is shown
// with its own action, and the press that raised it ran exactly once and to its end (its own
// state is still there after the next dialog replaced it).
TEST_F(UpdateScreenTest, AnActionThatRaisesTheNextDialogLeavesThatDialogShown) {
  std::vector<std::string> pressed;
  std::function<UpdateAction(std::string)> retry = [&](std::string name) -> UpdateAction {
    return [&, name] {
      Report(S::CC_LoadConf, Dialog(0, -22506, retry(name + " again"), [] {}));
      pressed.push_back(name);
    };
  };
  const std::string first = "the configuration retry that fails";
  Report(S::CC_LoadConf, Dialog(0, -22506, retry(first), [] {}));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_TRUE(engine::UIInput::Click(screen()->okButton()->gameObject()));
    ASSERT_EQ(pressed.size(), static_cast<std::size_t>(i));
    EXPECT_EQ(Buttons(), "ok+cancel");
  }
  EXPECT_EQ(pressed, (std::vector<std::string>{first, first + " again", first + " again again"}));
}

// The forced upgrade leaves no way on but the store: its button stays after a press, so the user
// coming back from the store can press it again.
TEST_F(UpdateScreenTest, TheForcedUpgradeDialogKeepsItsButton) {
  int upgrades = 0;
  Report(S::CC_ForceUpgrade,
         {static_cast<int>(E_TitleType::E_Update), CCommonErrCode::ERR_VERSION_FORCE_UPGRADE,
          UpdateAction([&upgrades] { ++upgrades; })});
  EXPECT_EQ(Buttons(), "single");
  EXPECT_EQ(screen()->titleText()->text, "Update");
  EXPECT_EQ(screen()->messageText()->text, SystemLanguage::GetErrorMsg(-22525));
  EXPECT_EQ(screen()->singleButtonText()->text, "OK");
  for (int i = 1; i <= 2; ++i) {
    EXPECT_TRUE(engine::UIInput::Click(screen()->singleButton()->gameObject()));
    EXPECT_EQ(upgrades, i);
    EXPECT_EQ(Buttons(), "single");
  }
  // Any later dialog behaves as usual again.
  int later = 0;
  Report(S::CC_NotNetwork, Dialog(
                               4, -22530, [&later] { ++later; }, nullptr));
  EXPECT_TRUE(engine::UIInput::Click(screen()->singleButton()->gameObject()));
  EXPECT_EQ(later, 1);
  EXPECT_FALSE(BoxShown());
}

TEST_F(UpdateScreenTest, DirectDialogsOfTheControl) {
  int runs = 0;
  screen()->titleText()->text = "kept";
  control()->ShowSingleDialog(
      std::nullopt, "service content", [&runs] { ++runs; }, "Reconnect");
  EXPECT_EQ(screen()->titleText()->text, "kept");
  EXPECT_EQ(screen()->messageText()->text, "service content");
  EXPECT_EQ(screen()->singleButtonText()->text, "Reconnect");
  control()->ShowSingleDialog(
      std::optional<std::string>("Stopped"), "again", [&runs] { ++runs; }, "Reconnect");
  EXPECT_EQ(screen()->titleText()->text, "Stopped");
  control()->ShowSingleDialog(E_TitleType::E_StopService, "by title", [&runs] { ++runs; });
  EXPECT_EQ(screen()->titleText()->text, "MAINTENANCED");
  EXPECT_EQ(screen()->singleButtonText()->text, "OK");
  EXPECT_EQ(screen()->curState, S::CC_None);
  EXPECT_TRUE(engine::UIInput::Click(screen()->singleButton()->gameObject()));
  EXPECT_EQ(runs, 1);
  // Out-of-range title type: an empty title.
  screen()->ShowSingleDialog(6, -22517, nullptr, "OK");
  EXPECT_EQ(screen()->titleText()->text, "");
  EXPECT_EQ(screen()->messageText()->text, "No enouph Space,please clear up!");
}

TEST_F(UpdateScreenTest, DownloadProgressShowsOnlyAfterTheDim) {
  Report(S::CC_DownloadFile, {std::string("0.5:1:1MB:2MB")});
  Step(kFrame);  // the frame's update dims the chips
  EXPECT_EQ(Chips(), "dddddddddd");
  control()->UpdateDownload({std::string("0.5:1:1MB:2MB")});
  EXPECT_EQ(Progress(), "");
  EXPECT_FALSE(ProgressShown());
  FinishDim();
  EXPECT_TRUE(screen()->isStopChecked);
  Report(S::CC_DownloadFile, {std::string("0.5:1:1MB:2MB")});
  EXPECT_EQ(Progress(), "DownLoading...50.00%");
  EXPECT_TRUE(ProgressShown());
  EXPECT_EQ(Chips(), "LLLLLddddd");

  struct Case {
    std::string text;
    std::string progress;
    std::string chips;
  };
  const Case cases[] = {
      {"0.42:1", "DownLoading...42.00%", "LLLLLddddd"},  // 4.2 chips, rounded up
      {"0.42:1:x", "DownLoading...42.00%", "LLLLLddddd"},
      {" 0.05 : 1 :a:b", "DownLoading...5.00%", "Lddddddddd"},
      {"0:1", "DownLoading...0.00%", "dddddddddd"},
      {"2:1:a:b", "DownLoading...100.00%", "LLLLLLLLLL"},
      {"0:0", "DownLoading...100.00%", "LLLLLLLLLL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Report(S::CC_DownloadFile, {c.text});
    EXPECT_EQ(Progress(), c.progress);
    EXPECT_EQ(Chips(), c.chips);
  }
}

TEST_F(UpdateScreenTest, UnreadableDownloadProgressWarnsAndChangesNothing) {
  Report(S::CC_DownloadFile, {});
  FinishDim();
  Report(S::CC_DownloadFile, {std::string("0.25:1")});
  ASSERT_EQ(Progress(), "DownLoading...25.00%");
  for (const char* bad : {"0.5", "abc", "x:1", "0.5:y:1:2", "nan:1", "0.5:inf", "1e40:1", ":"}) {
    SCOPED_TRACE(bad);
    log().Clear();
    Report(S::CC_DownloadFile, {std::string(bad)});
    EXPECT_EQ(log().Count(engine::LogType::Warning, "DownLoadProcess2 parse error ---"), 1);
    EXPECT_EQ(Progress(), "DownLoading...25.00%");
    EXPECT_EQ(Chips(), "LLLddddddd");
  }
  log().Clear();
  Report(S::CC_DownloadFile, {std::string()});
  Report(S::CC_DownloadFile, {5});  // read as the text "5": one part
  EXPECT_EQ(log().Count(engine::LogType::Warning, "parse error"), 1);
  EXPECT_EQ(Progress(), "DownLoading...25.00%");
}

TEST_F(UpdateScreenTest, UnpackProgressAsAPercentage) {
  Report(S::CC_UnzipFile, {std::string("1:10")});
  FinishDim();
  struct Case {
    std::string text;
    std::string progress;
    std::string chips;
  };
  const Case cases[] = {
      {" 3:10", "Loading...30.00%", "LLLddddddd"},
      {"3:0", "Loading...100.00%", "LLLLLLLLLL"},
      {"1:1", "Loading...100.00%", "LLLLLLLLLL"},
      {" 1:3", "Loading...33.33%", "LLLLdddddd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Report(S::CC_UnzipFile, {c.text});
    EXPECT_EQ(Progress(), c.progress);
    EXPECT_EQ(Chips(), c.chips);
  }
  // Not two whole numbers, or one part: nothing changes.
  for (const char* bad : {"a:b", "1.5:3", "5", "", "99999999999:1"}) {
    SCOPED_TRACE(bad);
    Report(S::CC_UnzipFile, {std::string(bad)});
    EXPECT_EQ(Progress(), "Loading...33.33%");
  }
  control()->ShowDownloadProgress({});
  EXPECT_EQ(Progress(), "Loading...33.33%");
}

TEST_F(UpdateScreenTest, ChipsLightOneByOneWhileCheckingAndDimForADownload) {
  EXPECT_EQ(Chips(), "----------");
  Report(S::CC_LoadSrvList, {CCommonMsgCode::MSG_LoadingConfig});
  Step(kFrame);  // the frame's update starts the lighting: the first chip at once
  EXPECT_TRUE(screen()->isStartChecking);
  EXPECT_EQ(Chips(), "L---------");
  Step(0.05);
  EXPECT_EQ(Chips(), "LL--------");
  StepFrames(30, kFrame);
  EXPECT_EQ(Chips(), "LLLLLLLLLL");

  Report(S::CC_DownloadFile, {});
  Step(kFrame);
  EXPECT_TRUE(screen()->isStopChecking);
  EXPECT_FALSE(screen()->isStartChecking);
  EXPECT_EQ(Chips(), "dddddddddd");
  EXPECT_FALSE(screen()->isStopChecked);
  FinishDim();
  EXPECT_TRUE(screen()->isStopChecked);

  // Back to checking: the chips light again and progress stops until the next download.
  Report(S::CC_CheckRes, {CCommonMsgCode::MSG_CheckResVersion});
  Step(kFrame);
  EXPECT_TRUE(screen()->isStartChecking);
  EXPECT_FALSE(screen()->isStopChecked);
  control()->UpdateDownload({std::string("0.5:1")});
  EXPECT_EQ(Progress(), "");
  // States 15 to 17 change nothing.
  Report(S::CC_None, {});
  StepFrames(3, kFrame);
  EXPECT_TRUE(screen()->isStartChecking);
}

// Checking resumed while the chips were still dimming: the dimming that was under way does not
// let progress show before the next download's own dim.
TEST_F(UpdateScreenTest, ADimCutShortByCheckingDoesNotUnlockProgress) {
  Report(S::CC_DownloadFile, {});
  Step(kFrame);
  Step(0.05);
  Report(S::CC_CheckRes, {});
  StepFrames(12, kFrame);
  EXPECT_FALSE(screen()->isStopChecked);
  Report(S::CC_DownloadFile, {std::string("0.5:1")});
  EXPECT_EQ(Progress(), "");
}

TEST_F(UpdateScreenTest, TheDemonstrationRoutineRunsTheProgressToTheEnd) {
  engine::Coroutine* test = screen()->StartCoroutine(screen()->Test());
  ASSERT_NE(test, nullptr);
  EXPECT_TRUE(StepFramesUntil(
      [&] {
        return screen()->curState == S::CC_None && screen()->testValue == 0 && ProgressShown();
      },
      60 * 10));
  EXPECT_EQ(Progress(), "DownLoading...100.00%");
}

TEST_F(UpdateScreenTest, WithoutAScreenOrAfterItsDestructionReportsDoNothing) {
  int runs = 0;
  m_control->mUpdateInfoUI = nullptr;
  Report(S::CC_NotNetwork, Dialog(
                               4, -22530, [&runs] { ++runs; }, nullptr));
  Report(S::CC_CheckRes, {10003});
  EXPECT_EQ(screen()->curState, S::CC_None);
  EXPECT_EQ(Notice(), "");
  EXPECT_FALSE(BoxShown());

  control()->UpdateInfoUi(screen());
  Report(S::CC_CheckRes, {10003});
  EXPECT_EQ(Notice(), "Checking resource....\r\n");
  engine::Object::Destroy(screen()->gameObject());
  Step(kFrame);
  EXPECT_FALSE(control()->mUpdateInfoUI);
  for (int state = 0; state <= 18; ++state) {
    control()->UpdateCtrlState(static_cast<S>(state), Dialog(
                                                          4, -22530, [&runs] { ++runs; }, nullptr));
    control()->UpdateCtrlState(static_cast<S>(state), {std::string("1:1")});
  }
  control()->ShowSingleDialog(E_TitleType::E_Error, "x", nullptr);
  control()->ShowSingleDialog(std::nullopt, "x", nullptr, "OK");
  EXPECT_EQ(runs, 0);
}

TEST_F(UpdateScreenTest, TheControlIsMadeOnFirstUseAndForgottenWhenDestroyed) {
  EXPECT_EQ(UpdateUIControl::Instance(), control());
  EXPECT_EQ(UpdateUIControl::Existing(), control());
  engine::Object::Destroy(control()->gameObject());
  Step(kFrame);
  EXPECT_EQ(UpdateUIControl::Existing(), nullptr);
  UpdateUIControl* fresh = UpdateUIControl::Instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->mUpdateInfoUI);
  EXPECT_EQ(engine::GameObject::Find("UpdateUIControl"), fresh->gameObject());
}

// A screen whose layout has no message box: dialogs do nothing, the notice text still works.
TEST_F(UpdateScreenTest, AScreenWithoutAMessageBoxStillShowsProgressLines) {
  engine::GameObject* root = engine::GameObject::Create("bare");
  root->SetActive(false);
  engine::GameObject* mask = engine::GameObject::Create("mask", root->transform());
  engine::GameObject::Create("ShowText", mask->transform())->AddComponent<engine::Text>();
  auto* bare = root->AddComponent<UIUpdateInfoPanel>();
  root->SetActive(true);
  control()->UpdateInfoUi(bare);
  int runs = 0;
  Report(S::CC_LoadConf, Dialog(
                             0, -22506, [&runs] { ++runs; }, [&runs] { ++runs; }));
  Report(S::CC_ForceUpgrade, Dialog(
                                 1, -22525, [&runs] { ++runs; }, nullptr));
  Report(S::CC_LoadSrvList, {10001});
  Report(S::CC_UnzipFile, {std::string("1:1")});
  StepFrames(20, kFrame);
  Report(S::CC_UnzipFile, {std::string("1:1")});
  EXPECT_EQ(bare->noticeText()->text, "Loading configuration...\r\n");
  EXPECT_EQ(bare->msgBox(), nullptr);
  EXPECT_TRUE(bare->chips.empty());
  EXPECT_EQ(runs, 0);
}

TEST_F(UpdateScreenTest, TheDrawnScreenIsWrittenAsAPicture) {
  Report(S::CC_LoadSrvList, {CCommonMsgCode::MSG_LoadingConfig});
  Report(S::CC_DownloadFile, {});
  FinishDim();
  Report(S::CC_DownloadFile, {std::string("0.5:1:1MB:2MB")});
  Report(S::CC_NotNetwork, {static_cast<int>(E_TitleType::E_NoConnect), -22530, UpdateArg{},
                            UpdateArg{}, std::string("Reconnect")});
  engine::UIRenderer::LoadFont(engine::UIRenderer::kDefaultFont);
  std::unique_ptr<engine::Texture2D> shot = engine::UIRenderer::Render(1280, 720);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->GetPixel(5, 5), (engine::Color32{12, 40, 28, 255}));         // the background
  EXPECT_EQ(shot->GetPixel(340, 360), (engine::Color32{245, 240, 225, 255}));  // the box
  std::vector<std::uint8_t> png = shot->EncodeToPNG();
  testing_support::TempDir dir("update_screen");
  const fs::path file = dir.path() / "update_screen.png";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  ASSERT_TRUE(fs::exists(file));
  EXPECT_GT(fs::file_size(file), 1000u);
}

}  // namespace
}  // namespace update
