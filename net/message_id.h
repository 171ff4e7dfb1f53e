// MessageId: the transport-level message ids (error answer, ping and the two local network
// notices) that travel beside the schema's own message ids. Plain constants; any thread.
#pragma once

namespace net {

struct MessageId {
  static constexpr int MSG_Error = -1;
  static constexpr int MSG_Ping = -2;
  static constexpr int MSG_NetConnectFail_Notice = 0x0F000001;
  static constexpr int MSG_NetDisconnected_Notice = 0x0F000002;
};

}  // namespace net
