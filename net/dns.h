// Dns: name look-up bounded by a time limit. The system's getaddrinfo runs on a helper thread
// that outlives a look-up which timed out (it only writes into state it shares with nobody but
// the waiting caller), so the caller never waits longer than its limit.
//
// Any thread; blocks the caller up to the limit. Returns plain values.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/result.h"
#include "net/socket_base.h"

namespace net {

class Dns {
 public:
  using Resolver = std::function<engine::Result<std::vector<IPAddress>>(const std::string& host)>;

  // The addresses of `host` (a name or an address literal), IPv4 first. An empty list when the
  // name has no address; SocketCode::kResolveFailed when the look-up answers with an error;
  // SocketCode::kResolveTimeOut when it has not answered within timeoutMs.
  static engine::Result<std::vector<IPAddress>> GetHostAddresses(const std::string& host,
                                                                 int timeoutMs);
  // The same over another look-up (tests stand in a slow or failing one).
  static engine::Result<std::vector<IPAddress>> GetHostAddresses(const std::string& host,
                                                                 int timeoutMs, Resolver resolver);
  // The blocking system look-up (getaddrinfo), with no time limit.
  static engine::Result<std::vector<IPAddress>> SystemResolve(const std::string& host);
};

}  // namespace net
