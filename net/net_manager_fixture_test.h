// The game-server connection's test fixture: a Lua host with the connection's script classes and
// recorders for the script functions the connection calls, a recorder of the client events it
// raises, and frames built from the schema classes. Main thread only.
#pragma once

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <vector>

#include "app/app_const.h"
#include "app/client_event_manager.h"
#include "app/cs_to_lua_helper.h"
#include "app/lua_binder.h"
#include "app/lua_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "engine/time.h"
#include "foundation/log_manager.h"
#include "net/game_socket_client_bindings.h"
#include "net/net_manager.h"
#include "net/net_manager_bindings.h"
#include "schema/envelope.h"
#include "schema/proto/envelope.pb.h"
#include "testing/engine_fixture.h"
#include "testing/lua_fixture.h"

namespace net {

namespace cfg = Velotra::Common::Config;

inline std::vector<std::string> g_events;

inline void RecordEvent(app::ClientEvent& e) {
  std::string line = std::to_string(e.eventId());
  if (const int* n = e.GetLength() > 0 ? std::any_cast<int>(&e.GetParams()[0]) : nullptr)
    line += ":" + std::to_string(*n);
  g_events.push_back(line);
}

// The received frame the server would send: the envelope built from the schema classes, loaded
// into a reading stream after the length slot.
inline std::string Envelope(const std::string& uri, const std::optional<std::string>& raw) {
  cfg::RawPacket packet;
  packet.mutable_rawany()->set_uri(uri);
  if (raw) packet.mutable_rawany()->set_raw(*raw);
  return packet.SerializeAsString();
}

template <class T>
std::string Encode(const T& message) {
  return message.SerializeAsString();
}

inline std::string ErrorBody(int code, const std::optional<std::string>& data) {
  cfg::ErrorResponse e;
  e.set_code(code);
  e.set_message("failed");
  if (data) e.set_data(*data);
  return Encode(e);
}

// A Lua host with recorders for the script functions the connection calls, and a recorder of
// the client events it raises.
class NetManagerTest : public testing_support::EngineTest {
 protected:
  NetManagerTest() {
    NetManager::ResetForTesting();
    app::ClientEventManager::ResetForTesting();
    // The log manager's lines go to the engine console, where the capture sees them.
    foundation::LogManager::ResetForTesting();
    foundation::LogManager::Instance();
    foundation::LogManager::s_browser = true;
    g_events.clear();
    app::LuaBinder::Provide("QNNetwork.NetManager", RegisterNetManager);
    app::LuaBinder::Provide("QNNetwork.NetManager.MsgStreamCallbackDelegate",
                            RegisterMsgStreamCallbackDelegate);
    app::LuaBinder::Provide("Velotra.Engine.QNNetwork.GameSocketClient", RegisterGameSocketClient);
    // Local notices are envelopes that carry only their id.
    GameSocketClient::funcMessageToBytes.Fill([](int id) {
      std::string packet;
      if (!schema::WrapPacket(id, std::nullopt, schema::PassThrough::kNone, &packet))
        return bridge::Bytes();
      return bridge::Bytes(packet.begin(), packet.end());
    });
    m_manager = engine::GameObject::Create("GameManager")->AddComponent<app::LuaManager>();
    engine::ApplicationFacts facts;
    facts.settings = {{"AppConst", {{"LuaBundleMode", false}}}};
    engine::Application::Configure(facts);
    app::AppConst::ApplyProfile();
    app::ResourcesSetting::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    app::ResourcesPath::Reset();
    RunRoutine(m_manager->InitStart(true));
    Lua().DoString(R"(
      calls = {}
      local function rec(name)
        return function(...)
          local parts = { name }
          for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
          calls[#calls + 1] = table.concat(parts, ' ')
        end
      end
      ErrorCodeHandle = { ErrorHandle = rec('ErrorHandle') }
      ClosePanel = rec('ClosePanel')
      function OnMsg(id, retcode, bytes) calls[#calls + 1] = 'lua ' .. id .. ' ' .. retcode .. ' ' .. #bytes .. ' ' .. bytes end
      function OnKey(key, bytes) calls[#calls + 1] = 'key ' .. key .. ' ' .. bytes end
      function Waiting1() calls[#calls + 1] = 'wait1' end
      function Waiting2() calls[#calls + 1] = 'wait2' end
    )");
    for (int id : {100010, 100011, 100012, 100022, 9601, 9602})
      app::ClientEventHelper::RegisterEvent(id, app::EventDelegate(&RecordEvent));
    log().Clear();
  }
  ~NetManagerTest() override {
    for (const char* slot :
         {"QNNetwork.NetManager", "QNNetwork.NetManager.MsgStreamCallbackDelegate",
          "Velotra.Engine.QNNetwork.GameSocketClient"})
      app::LuaBinder::Provide(slot, {});
    foundation::LogManager::s_browser = false;
  }

  bridge::LuaState& Lua() { return *m_manager->lua(); }
  bridge::LuaFunction Global(const char* name) {
    lua_State* L = Lua().L();
    lua_getglobal(L, name);
    bridge::LuaFunction f(L, -1);
    lua_pop(L, 1);
    return f;
  }
  std::string Calls() {
    std::string out = testing_support::LuaEval(Lua().L(), "table.concat(calls, '|')");
    Lua().DoString("calls = {}");
    return out;
  }
  std::string Events() {
    std::string out;
    for (const std::string& e : g_events) out += (out.empty() ? "" : "|") + e;
    g_events.clear();
    return out;
  }
  NetManager& net() { return *NetManager::GetInstance(); }
  // Frames of `dt` with the connection's pump, as the game manager runs it, until `done` holds
  // (real waits in between: the worker and the server run on their own threads).
  bool PumpUntil(const std::function<bool()>& done, double dt = 1.0 / 60) {
    return StepUntil(
        [&] {
          net().UpdateNetwork(static_cast<float>(dt));
          return done();
        },
        10, dt);
  }
  std::string LuaText(const std::string& expr) { return testing_support::LuaEval(Lua().L(), expr); }
  int Deliver(const std::string& body) {
    BitMemStream frame(true);
    frame.LoadBytes(std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()), 0,
                    static_cast<int>(body.size()));
    return net().OnNewMessage(frame);
  }
  int Deliver(int id, const std::optional<std::string>& raw) {
    return Deliver(Envelope(std::to_string(id), raw));
  }
  // The host handler's record of what it received.
  void RecordHost(int id) {
    net().Register(id, MsgStreamCallbackDelegate([this](int msgId, int retcode, BitMemStream& s) {
                     auto blob = s.ReadByte();
                     m_host.push_back(std::to_string(msgId) + " " + std::to_string(retcode) + " " +
                                      (blob ? std::string(blob->begin(), blob->end()) : "<none>"));
                   }));
  }

  app::LuaManager* m_manager;
  std::vector<std::string> m_host;
};

}  // namespace net
