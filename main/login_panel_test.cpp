// The sample login panel, packed by the build, opened by the sample scripts through the script
// registry and driven by injected clicks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/lua_manager.h"
#include "app/resources_setting.h"
#include "assets/asset_manager.h"
#include "assets/asset_velotra.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_renderer.h"
#include "main/packed_content_fixture_test.h"
#include "startup/host_seams.h"
#include "ui/atlas_manager.h"
#include "ui/panel_manager.h"
#include "ui/ui_config_manager.h"
#include "ui/ui_res_mgr.h"
#include "widgets/text/inlie_text.h"

#ifdef HOST_BUNDLE_ROOT
namespace {

namespace fs = std::filesystem;

class LoginPanelTest : public main_test::PackedContentTest {
 protected:
  LoginPanelTest() : PackedContentTest("login_panel_test", true) {
    m_extraReset = [] {
      foundation::ComponentSingleton<ui::PanelManager>::ResetForTesting();
      foundation::ComponentSingleton<ui::UIResMgr>::ResetForTesting();
      ui::AtlasManager::ResetForTesting();
    };
  }
  ~LoginPanelTest() override {
    if (ui::PanelManager* p = ui::PanelManager::Instance()) p->Release();
  }
};

TEST_F(LoginPanelTest, TheScriptsOpenTheLoginPanelAndItsGuestButtonReachesLua) {
  ASSERT_NE(assets::AssetVelotra::Instance(), nullptr);
  auto info = std::make_shared<ui::UIConfigManager::UIInfo>();
  info->canvas_count = 4;
  info->panel_list = std::make_shared<ui::UIPanelInfoList>();
  auto login = std::make_shared<ui::UIPanelInfo>();
  login->name = "p_loginPanel";
  login->canvas_type = 1;
  info->panel_list->panel_info.push_back(login);
  auto lobby = std::make_shared<ui::UIPanelInfo>();
  lobby->name = "p_lobbyPanel";
  lobby->canvas_type = 1;
  info->panel_list->panel_info.push_back(lobby);
  ui::UIConfigManager::GetInstance()->Init(info);
  engine::GameObject* canvas = engine::GameObject::Create("Canvas");
  canvas->AddComponent<engine::RectTransform>()->sizeDelta = {1280, 720};

  // The icon atlases of the sample configuration's "common" group.
  auto atlases = std::make_shared<ui::AtlasManager::AtlasGroupConfig>();
  auto common = std::make_shared<ui::AtlasManager::AtlasGroup>();
  common->key = "common";
  common->level.push_back(std::make_shared<ui::AtlasManager::AtlasLevel>(
      ui::AtlasManager::AtlasLevel{0, 256, 256, 64, 64}));
  atlases->atlas_groups.push_back(common);
  ui::AtlasManager::Instance()->SetConfig(atlases);

  m_lua = engine::GameObject::Create("GameManager")->AddComponent<app::LuaManager>();
  ASSERT_TRUE(RunRoutine(m_lua->InitStart(true)));
  ui::PanelManager* panels = ui::PanelManager::Instance();
  panels->Initialize();
  ui::PanelManager::callLuaFuncAdapter.Fill(m_lua.get());
  m_lua->RequireFile("Logic/Game");
  m_lua->CallLuaFunc("Game.OnInitOK");
  ASSERT_TRUE(StepFramesUntil([&] { return !panels->IsUILoading(); }, 100));
  StepFrames(2);
  EXPECT_EQ(log().Count("Logic/Game: login panel opened, pid 0"), 1);
  EXPECT_EQ(log().Count("p_loginPanel: Awake, pid 0, guest button 1"), 1);
  EXPECT_EQ(log().Count("p_loginPanel: title \"Texas Hold'em\", button \"Play as guest\""), 1);
  EXPECT_EQ(log().Count("p_loginPanel: Start"), 1);
  ASSERT_TRUE(panels->IsActive("p_loginPanel"));

  ui::LuaBehaviour* behaviour = panels->GetLuaBehaviourByName("p_loginPanel");
  ASSERT_NE(behaviour, nullptr);
  EXPECT_EQ(ui::PanelManager::GetPath(behaviour, 1), "Canvas/GameObject/p_loginPanel/guestBtn");
  engine::GameObject* guest = ui::PanelManager::GetPanelCompomentObj(0, 1);
  ASSERT_NE(guest, nullptr);

  // The drawn panel: the background, and the guest button below the middle.
  engine::UIRenderer::LoadFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  std::unique_ptr<engine::Texture2D> shot = engine::UIRenderer::Render(1280, 720);
  EXPECT_EQ(shot->GetPixel(20, 20), (engine::Color32{18, 74, 48, 255}));
  EXPECT_EQ(shot->GetPixel(490, 719 - 240), (engine::Color32{230, 150, 30, 255}));
  // The coin icon left of the title, drawn out of its atlas cell.
  EXPECT_EQ(log().Count("p_loginPanel: icon coin 3"), 1);
  EXPECT_EQ(shot->GetPixel(240, 719 - 580), (engine::Color32{250, 200, 40, 255}));
  EXPECT_EQ(shot->GetPixel(240 + 46, 719 - 626), (engine::Color32{18, 74, 48, 255}))
      << "transparent corners of the icon";
  // The chat line below the button shows the coin as an inline picture, drawn where the text's
  // vertices put it (the text's centre is the canvas point (640, 110)).
  auto* chat = engine::Object::FindObjectOfType<widgets::InlieText>();
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(StepFramesUntil([&] { return chat->listSprite.size() == 1; }, 100));
  shot = engine::UIRenderer::Render(1280, 720);
  const engine::Vector3 corner = chat->listSprite[0].textpos;
  const engine::Texture2D* coin = chat->m_spriteAsset->texSource.get();
  ASSERT_NE(coin, nullptr);
  const engine::Color32 middle = coin->GetPixel(coin->width() / 2, coin->height() / 2);
  ASSERT_EQ(middle.a, 255);
  EXPECT_EQ(shot->GetPixel(static_cast<int>(640 + corner.x + 24),
                           719 - static_cast<int>(110 + corner.y + 24)),
            middle);
  std::vector<std::uint8_t> png = shot->EncodeToPNG();
  std::ofstream(m_data / "Screenshot.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  EXPECT_GT(fs::file_size(m_data / "Screenshot.png"), 1000u);
  // The lobby's chips on the panel: the compact form, then rolled to the amount after a win.
  m_lua->CallLuaFunc("Game.ShowChips", 0);
  EXPECT_EQ(log().Count("Logic/Game: chips 1.23M"), 1);
  ASSERT_TRUE(StepFramesUntil(
      [&] { return log().Count("Logic/Game: chips rolled to 2.50M (2,500,000)") == 1; }, 200));
  EXPECT_EQ(ui::PanelManager::GetPanelCompomentObj(0, 4)->GetComponent<engine::Text>()->text,
            "2.50M");
  EXPECT_TRUE(engine::UIInput::Click(guest));
  EXPECT_EQ(log().Count("p_loginPanel: guest login clicked"), 1);
  EXPECT_EQ(log().Count("p_loginPanel: OnDisable"), 1);
  EXPECT_FALSE(panels->IsActive("p_loginPanel"));
  // The guest button asks for the login manager, which this host does not start: that look-up
  // is its only error (the auto-login is the launcher's, which this host does not run).
  EXPECT_EQ(log().Count(engine::LogType::Error, ""),
            log().Count(engine::LogType::Error,
                        "GetManager Failed,Manager not Add or StartUp yet : NetManagertoLua"))
      << ::testing::PrintToString(log().Messages(engine::LogType::Error));
  EXPECT_EQ(log().Count(engine::LogType::Error, "NetManagertoLua"), 1);

  // The lobby, where the demo takes its screenshot: its welcome line shows the coin as an inline
  // picture too (the text's centre is the canvas point (640, 20)).
  m_lua->CallLuaFunc("Game.OpenLobby");
  ui::LuaBehaviour* lobbyPanel = nullptr;
  ASSERT_TRUE(StepFramesUntil(
      [&] {
        lobbyPanel = panels->GetLuaBehaviourByName("p_lobbyPanel");
        return lobbyPanel != nullptr;
      },
      200))
      << ::testing::PrintToString(log().Messages(engine::LogType::Error));
  engine::Transform* lobbyChat = lobbyPanel->transform()->Find("chat");
  ASSERT_NE(lobbyChat, nullptr);
  auto* welcome = lobbyChat->GetComponent<widgets::InlieText>();
  ASSERT_NE(welcome, nullptr);
  ASSERT_TRUE(StepFramesUntil([&] { return welcome->listSprite.size() == 1; }, 100));
  shot = engine::UIRenderer::Render(1280, 720);
  const engine::Vector3 lobbyCorner = welcome->listSprite[0].textpos;
  EXPECT_EQ(shot->GetPixel(static_cast<int>(640 + lobbyCorner.x + 16),
                           719 - static_cast<int>(20 + lobbyCorner.y + 16)),
            middle);
}

}  // namespace
#endif
