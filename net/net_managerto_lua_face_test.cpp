// Face pictures: Modify_Face against a loopback HTTP server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/client_event_manager.h"
#include "app/engine_bindings.h"
#include "bridge/binder.h"
#include "bridge/lua_state.h"
#include "engine/game_object.h"
#include "engine/texture.h"
#include "engine/ui/ui_components.h"
#include "net/net_managerto_lua.h"
#include "net/net_managerto_lua_bindings.h"
#include "testing/engine_fixture.h"
#include "testing/loopback_server.h"
#include "testing/lua_fixture.h"

namespace net {
namespace {

using engine::LogType;
using namespace std::chrono_literals;

// A PNG of w × h pixels of one colour.
std::string Png(int w, int h, engine::Color32 colour) {
  engine::Texture2D t(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t.SetPixel(x, y, colour);
  std::vector<std::uint8_t> png = t.EncodeToPNG();
  return {png.begin(), png.end()};
}

const engine::Color32 kRed{255, 0, 0, 255};
const engine::Color32 kBlue{0, 0, 255, 255};

// The manager on its own object, a panel 4 whose object cache holds two images (0 and 1) and a
// text (2), and a server with a red 3 × 2 face, a blue 1 × 1 face, a missing one, a body that is
// no image and an answer that never comes in time.
class FaceTest : public testing_support::EngineTest {
 protected:
  FaceTest() {
    app::ClientEventManager::ResetForTesting();
    // The pictures are encoded here: engine objects belong to the main thread, not the server's.
    server.routes().Get("/red.png", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(red, "image/png");
    });
    server.routes().Get("/blue.png", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(blue, "image/png");
    });
    server.routes().Get("/text.png", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<html>not a picture</html>", "image/png");
    });
    server.routes().Get("/slow.png", [this](const httplib::Request&, httplib::Response& res) {
      for (int i = 0; i < 200 && !release; ++i) std::this_thread::sleep_for(50ms);
      res.set_content(blue, "image/png");
    });
    server.Start();

    engine::GameObject* panel = engine::GameObject::Create("panel");
    images[0] = engine::GameObject::Create("face0")->AddComponent<engine::Image>();
    images[1] = engine::GameObject::Create("face1")->AddComponent<engine::Image>();
    cache[{4, 0}] = images[0];
    cache[{4, 1}] = images[1];
    cache[{4, 2}] = panel->AddComponent<engine::Text>();
    NetManagertoLua::Services services;
    services.panelObject = [this](int pid, int sub_pid) -> engine::Object* {
      auto it = cache.find({pid, sub_pid});
      return it == cache.end() ? nullptr : it->second.get();
    };
    NetManagertoLua::services.Fill(std::move(services));
    manager = engine::GameObject::Create("NetManagertoLua")->AddComponent<NetManagertoLua>();
  }
  ~FaceTest() override { release = true; }

  // Steps frames until the face warnings reach `count` (loopback I/O, generous bound).
  bool WaitForWarnings(int count) {
    return StepUntil([&] { return log().Count(LogType::Warning, "GetHttpFace") >= count; });
  }

  const std::string red = Png(3, 2, kRed);
  const std::string blue = Png(1, 1, kBlue);
  testing_support::LoopbackServer server;
  std::atomic<bool> release{false};
  engine::Image* images[2] = {};
  std::map<std::pair<int, int>, engine::Handle<engine::Object>> cache;
  NetManagertoLua* manager = nullptr;
};

TEST_F(FaceTest, ThePictureIsShownAsASpriteOverTheWholeTexture) {
  manager->Modify_Face(server.Url("/red.png"), 4, 0);
  ASSERT_TRUE(StepUntil([&] { return images[0]->sprite != nullptr; }));
  engine::Sprite* sprite = images[0]->sprite.get();
  ASSERT_NE(sprite->texture(), nullptr);
  EXPECT_EQ(sprite->texture()->width(), 3);
  EXPECT_EQ(sprite->texture()->height(), 2);
  EXPECT_EQ(sprite->texture()->GetPixel(2, 1), kRed);
  EXPECT_EQ(sprite->rect(), (engine::Rect{0, 0, 3, 2}));
  EXPECT_FLOAT_EQ(sprite->pivotX(), 0.5f);
  EXPECT_FLOAT_EQ(sprite->pivotY(), 0.5f);
  EXPECT_EQ(log().Count(LogType::Warning, ""), 0);

  // A new face on the same widget frees the one before.
  engine::Handle<engine::Sprite> first(sprite);
  manager->Modify_Face(server.Url("/blue.png"), 4, 0);
  ASSERT_TRUE(StepUntil([&] { return !first; }));
  ASSERT_NE(images[0]->sprite, nullptr);
  EXPECT_EQ(images[0]->sprite->texture()->GetPixel(0, 0), kBlue);
  EXPECT_EQ(manager->FaceCountForTesting(), 1u);

  // The manager's faces go with it.
  engine::Handle<engine::Sprite> second(images[0]->sprite.get());
  engine::Object::DestroyImmediate(manager->gameObject());
  Step();
  EXPECT_FALSE(second);
}

// Two requests in flight answer their own widgets, whichever comes first.
TEST_F(FaceTest, EachCallAnswersItsOwnWidget) {
  manager->Modify_Face(server.Url("/red.png"), 4, 0);
  manager->Modify_Face(server.Url("/blue.png"), 4, 1);
  ASSERT_TRUE(StepUntil([&] { return images[0]->sprite && images[1]->sprite; }));
  EXPECT_EQ(images[0]->sprite->texture()->GetPixel(0, 0), kRed);
  EXPECT_EQ(images[1]->sprite->texture()->GetPixel(0, 0), kBlue);
  EXPECT_EQ(manager->FaceCountForTesting(), 2u);
}

// Whatever goes wrong, the widget keeps what it showed and one warning says why.
TEST_F(FaceTest, FailuresLeaveTheWidgetAsItWas) {
  engine::Texture2D plain(1, 1);
  auto before = engine::Sprite::Create(&plain, {0, 0, 1, 1});
  struct Case {
    const char* name;
    std::string url;
    int sub_pid;
    const char* warning;
  };
  const Case cases[] = {
      {"not found", server.Url("/missing.png"), 0, "404"},
      {"no image in the body", server.Url("/text.png"), 0, "not an image"},
      {"no such widget", server.Url("/red.png"), 7, "no image widget"},
      {"a widget that is no image", server.Url("/red.png"), 2, "no image widget"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log().Clear();
    images[0]->sprite = before.get();
    manager->Modify_Face(c.url, 4, c.sub_pid);
    ASSERT_TRUE(WaitForWarnings(1));
    EXPECT_EQ(log().Count(LogType::Warning, c.warning), 1);
    EXPECT_EQ(images[0]->sprite, before.get());
  }
  EXPECT_EQ(manager->FaceCountForTesting(), 0u);

  // An empty address asks nothing.
  log().Clear();
  manager->Modify_Face("", 4, 0);
  StepFrames(5);
  EXPECT_EQ(log().Count(LogType::Warning, ""), 0);
  EXPECT_EQ(images[0]->sprite, before.get());
}

TEST_F(FaceTest, AWidgetGoneWhenTheAnswerArrivesIsLeftAlone) {
  manager->Modify_Face(server.Url("/red.png"), 4, 0);
  engine::Object::DestroyImmediate(images[0]->gameObject());
  ASSERT_TRUE(WaitForWarnings(1));
  EXPECT_EQ(log().Count(LogType::Warning, "GetHttpFace: no image widget for"), 1);
  EXPECT_EQ(manager->FaceCountForTesting(), 0u);
}

// The request gives up after three seconds (real time on loopback); a manager destroyed while a
// request waits takes the request with it.
TEST_F(FaceTest, ASlowAnswerTimesOut) {
  manager->Modify_Face(server.Url("/slow.png"), 4, 0);
  ASSERT_TRUE(WaitForWarnings(1));
  EXPECT_EQ(log().Count(LogType::Warning, "timed out"), 1);
  EXPECT_EQ(images[0]->sprite, nullptr);

  log().Clear();
  manager->Modify_Face(server.Url("/slow.png"), 4, 1);
  StepFrames(3);
  engine::Object::DestroyImmediate(manager->gameObject());
  release = true;
  StepFrames(10);
  EXPECT_EQ(images[1]->sprite, nullptr);
  EXPECT_EQ(log().Count(LogType::Warning, "GetHttpFace"), 0);
}

// The scripts' call reaches the same road.
TEST_F(FaceTest, ScriptsAskThroughTheManagersClass) {
  bridge::LuaState state;
  {
    bridge::Binder b(state);
    app::RegisterEngineObject(b);
    app::RegisterEngineComponent(b);
    app::RegisterEngineBehaviour(b);
    app::RegisterEngineMonoBehaviour(b);
    RegisterNetManagertoLua(b);
  }
  state.Start();
  bridge::Push(state.L(), manager);
  lua_setglobal(state.L(), "login");
  ASSERT_TRUE(testing_support::LuaRun(
      state.L(), "login:Modify_Face('" + server.Url("/blue.png") + "', 4, 1)"));
  ASSERT_TRUE(StepUntil([&] { return images[1]->sprite != nullptr; }));
  EXPECT_EQ(images[1]->sprite->texture()->GetPixel(0, 0), kBlue);
}

}  // namespace
}  // namespace net
