/*
 * Maps each listed code to fixed text; the switch has no default, so a compiler can warn about an
 * unhandled enumerator, while unlisted values reach the final return.
 */
#include "net/socket_code.h"

namespace net {

std::string_view CodeText(SocketCode code) {
  switch (code) {
    case SocketCode::kOk:
      return "ok";
    case SocketCode::kResolveTimeOut:
      return "name look-up timed out";
    case SocketCode::kResolveFailed:
      return "name look-up failed";
    case SocketCode::kConnectTimeOut:
      return "connect timed out";
    case SocketCode::kConnectFailed:
      return "connect failed";
    case SocketCode::kNotConnecting:
      return "no connect in progress";
  }
  return "unknown socket code";
}

}  // namespace net
