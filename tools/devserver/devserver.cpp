#include "tools/devserver/devserver.h"

#include <optional>
#include <utility>

#include "schema/envelope.h"
#include "schema/proto/login_messages.pb.h"
#include "schema/proto/message_id.pb.h"
#include "schema/proto/server_push_messages.pb.h"
#include "schema/proto/system_messages.pb.h"

namespace devserver {
namespace {

namespace cfg = Velotra::Common::Config;

std::string Wrap(int id, const std::string& raw) {
  std::string out;
  if (!schema::WrapPacket(id, raw, schema::PassThrough::kNone, &out)) return {};
  return out;
}

}  // namespace

DevServer::DevServer(std::function<std::int64_t()> clockMs) : m_clockMs(std::move(clockMs)) {}

std::vector<std::string> DevServer::Answer(std::string_view body, std::string* log) {
  schema::ReceivedPacket packet;
  if (!schema::UnwrapPacket(body, &packet)) {
    if (log) *log = "devserver: a frame that is not an envelope";
    return {};
  }
  const std::string raw = packet.raw.value_or("");
  std::vector<std::string> out;
  switch (packet.msg_id) {
    case cfg::SC_MSG_Login_Request: {
      cfg::PBLoginRequest request;
      const bool ok = request.ParseFromString(raw);
      // The bind key identifies the player; it is not logged.
      if (log)
        *log = std::string("devserver: login request, bind type ") +
               (ok ? std::to_string(request.bindinfo().type()) : "unreadable") +
               (request.is_reconnect() ? ", reconnect" : "");
      if (!ok) return {};
      cfg::PBLoginResponse answer;
      answer.set_serverid(request.serverid());
      answer.set_serverticks(m_clockMs());
      answer.set_is_reconnect(request.is_reconnect());
      answer.set_time_zone(0);
      out.push_back(Wrap(cfg::SC_MSG_Login_Response, answer.SerializeAsString()));
      break;
    }
    case cfg::MSG_Ping:
      if (log) *log = "devserver: ping";
      out.push_back(Wrap(cfg::MSG_Ping, raw));
      break;
    case cfg::MSG_TimeSync_Request: {
      if (log) *log = "devserver: time sync";
      cfg::PBTimeSyncResponse answer;
      answer.set_servertime(static_cast<double>(m_clockMs()));
      answer.set_time_zone(0);
      out.push_back(Wrap(cfg::MSG_TimeSync_Response, answer.SerializeAsString()));
      break;
    }
    default:
      if (log) *log = "devserver: request " + std::to_string(packet.msg_id) + ", no answer";
      break;
  }
  return out;
}

bool DevServer::Feed(std::string_view bytes, std::vector<std::string>* bodies) {
  m_buffer.append(bytes);
  while (m_buffer.size() >= 4) {
    const auto* b = reinterpret_cast<const unsigned char*>(m_buffer.data());
    const std::uint32_t length = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
    if (length > kMaxFrame) return false;
    if (m_buffer.size() < 4 + length) break;
    bodies->push_back(m_buffer.substr(4, length));
    m_buffer.erase(0, 4 + length);
  }
  return true;
}

std::string DevServer::KickoutPush(int retCode) {
  cfg::PBKickoutPlayerPush push;
  push.set_ret_code(retCode);
  return Wrap(cfg::SC_MSG_KickoutPlayerPush, push.SerializeAsString());
}

std::string DevServer::Frame(std::string_view body) {
  const auto n = static_cast<std::uint32_t>(body.size());
  std::string out{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                  static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
  out.append(body);
  return out;
}

}  // namespace devserver
