// The socket transports' failure codes (socket_tcp.h, dns.h), 0 meaning success, each with its
// text. Failures come back as an engine::Status holding one of these codes.
// Plain values and functions; any thread.
#pragma once

#include <string_view>

#include "engine/result.h"

namespace net {

enum class SocketCode : int {
  kOk = 0,
  kResolveTimeOut = 1,  // the name look-up did not answer within its time limit
  kResolveFailed = 2,   // the name look-up answered with an error
  kConnectTimeOut = 3,  // the connect did not complete within its time limit
  kConnectFailed = 4,   // the connect completed with a socket error
  kNotConnecting = 5,   // no connect was started on this record, or the socket is gone
};

// The text of a code; "unknown socket code" for a value not listed.
std::string_view CodeText(SocketCode code);

}  // namespace net
