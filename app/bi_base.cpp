#include "app/bi_base.h"

#include <chrono>

#include "engine/log.h"
#include "engine/seam.h"

namespace app {

void BIBase::Init(std::string game_version_, std::string res_version_, Sink fun,
                  std::optional<int> m_eventType) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  s_sid = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  s_gameVersion = std::move(game_version_);
  s_resVersion = std::move(res_version_);
  s_sink = std::move(fun);
  s_initialised = true;
  s_eventType = m_eventType;
}

void BIBase::SetServerIp(std::string ip) { s_server_ip = std::move(ip); }

const std::string& BIBase::getSid() { return s_sid; }

void BIBase::Log(const std::string& msgType, std::any msg, Map& msgbase) {
  if (!s_initialised) return;
  msgbase["qvid"] = s_qvid;
  msgbase["sid"] = s_sid;
  msgbase["game_version"] = s_gameVersion;
  msgbase["res_version"] = s_resVersion;
  Map envelope;
  envelope["msg_type"] = msgType;
  envelope["payload"] = std::move(msg);
  envelope["base"] = msgbase;
  if (!s_sink) return;
  if (!s_eventType) {
    s_eventType = DEFAULT_EVENT_TYPE;
    engine::Debug::LogError("BIBase.eventType not has value return Default " +
                            std::to_string(DEFAULT_EVENT_TYPE));
  }
  s_sink(*s_eventType, "custom", envelope);
}

void BIBase::ResetForTesting() {
  s_qvid.clear();
  s_role_id.clear();
  s_role_name.clear();
  s_role_level = 0;
  s_server_id = 0;
  s_server_ip.clear();
  s_sid.clear();
  s_gameVersion.clear();
  s_resVersion.clear();
  s_initialised = false;
  s_eventType.reset();
  s_sink = nullptr;
}

}  // namespace app

namespace app {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"app.BIBase", engine::ResetLayer::App,
                                         [] { BIBase::ResetForTesting(); }};

}  // namespace
}  // namespace app
