// BIBase: wraps an analytics record into the envelope the analytics sink expects
// ({"msg_type", "payload", "base"}) and hands it to the sink installed by Init. Until Init runs
// (nothing in the shipped start-up calls it) Log sends nothing.
//
// Main thread only (the socket client's connect sets the server address from the main thread).
// Values travel as std::any: texts as std::string, numbers as int, the envelope's base as a
// BIBase::Map; the sink receives the envelope by reference for the duration of the call.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace app {

class BIBase {
 public:
  using Map = std::map<std::string, std::any>;
  using Sink = std::function<void(int eventType, const std::string& kind, const Map& envelope)>;

  static constexpr int DEFAULT_EVENT_TYPE = 6;

  // Session id (milliseconds since 1970-01-01 00:00 UTC, as decimal text), versions, sink and
  // event type; marks the envelope initialised.
  static void Init(std::string game_version_, std::string res_version_, Sink fun,
                   std::optional<int> m_eventType);
  static void SetServerIp(std::string ip);
  static const std::string& getSid();

  // Not initialised: nothing. Otherwise adds "qvid", "sid", "game_version" and "res_version" to
  // msgbase, builds the envelope and, when a sink is installed, calls it with the event type
  // (DEFAULT_EVENT_TYPE, with an error line, when none was given), "custom" and the envelope.
  static void Log(const std::string& msgType, std::any msg, Map& msgbase);

  // The player's identity, read by the analytics log when it builds a record's base.
  static const std::string& qvid() { return s_qvid; }
  static void set_qvid(std::string v) { s_qvid = std::move(v); }
  static const std::string& role_id() { return s_role_id; }
  static void set_role_id(std::string v) { s_role_id = std::move(v); }
  static const std::string& role_name() { return s_role_name; }
  static void set_role_name(std::string v) { s_role_name = std::move(v); }
  static int role_level() { return s_role_level; }
  static void set_role_level(int v) { s_role_level = v; }
  static int server_id() { return s_server_id; }
  static void set_server_id(int v) { s_server_id = v; }
  static const std::string& server_ip() { return s_server_ip; }

  // Tests only: back to the state before Init.
  static void ResetForTesting();

 private:
  static inline std::string s_qvid;
  static inline std::string s_role_id;
  static inline std::string s_role_name;
  static inline int s_role_level = 0;
  static inline int s_server_id = 0;
  static inline std::string s_server_ip;
  static inline std::string s_sid;
  static inline std::string s_gameVersion;
  static inline std::string s_resVersion;
  static inline bool s_initialised = false;
  static inline std::optional<int> s_eventType;
  static inline Sink s_sink;
};

}  // namespace app
