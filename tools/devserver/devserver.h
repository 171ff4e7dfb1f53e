// DevServer: the game server's side of a session, as the demo needs it: it answers the login
// request with a login answer, echoes the keep-alive ping and answers the time sync with its own
// clock. Other requests get no answer. Frames are the 4-byte little-endian body length, then
// the envelope.
//
// Any one thread at a time; the object keeps only its reading buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

class DevServer {
 public:
  // `clockMs`: the server's time in milliseconds since 1970-01-01 UTC.
  explicit DevServer(std::function<std::int64_t()> clockMs);

  // The answers to one received envelope body, each an envelope body to send; none for a body
  // that is not an envelope. `log` receives one line for what was received.
  std::vector<std::string> Answer(std::string_view body, std::string* log);

  // Adds received bytes; the complete frames' bodies come out in order. A frame longer than
  // kMaxFrame is refused: false, and the connection should be closed.
  bool Feed(std::string_view bytes, std::vector<std::string>* bodies);
  static std::string Frame(std::string_view body);
  // The envelope body of the server's kick-out push with that result code.
  static std::string KickoutPush(int retCode);

  static constexpr std::uint32_t kMaxFrame = 1u << 20;

 private:
  std::function<std::int64_t()> m_clockMs;
  std::string m_buffer;
};

}  // namespace devserver
