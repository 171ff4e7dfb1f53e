/*
 * Turns a host name into a list of addresses and gives up after a time limit, which getaddrinfo
 * does not offer itself. The look-up runs on a detached thread that stores its answer in a heap
 * block, while the caller sleeps on that block's condition variable until the answer is in or the
 * time is up. An answer that comes too late is stored all the same and goes away with the block.
 */
#include "net/dns.h"

#include <netdb.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "net/socket_code.h"

namespace net {

engine::Result<std::vector<IPAddress>> Dns::SystemResolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type getaddrinfo may list each address once per type (stream, datagram, raw).
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (rc == EAI_NONAME || rc == EAI_NODATA) return std::vector<IPAddress>{};
  if (rc != 0) {
    return engine::Failure(SocketCode::kResolveFailed,
                           "name look-up of " + host + " failed: " + ::gai_strerror(rc));
  }
  std::vector<IPAddress> v4;
  std::vector<IPAddress> v6;
  for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
    IPAddress ip;
    if (a->ai_family == AF_INET) {
      ip.family = AddressFamily::InterNetwork;
      std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr, 4);
      if (std::find(v4.begin(), v4.end(), ip) == v4.end()) v4.push_back(ip);
    } else if (a->ai_family == AF_INET6) {
      ip.family = AddressFamily::InterNetworkV6;
      std::memcpy(ip.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr,
                  16);
      if (std::find(v6.begin(), v6.end(), ip) == v6.end()) v6.push_back(ip);
    }
  }
  ::freeaddrinfo(list);
  v4.insert(v4.end(), v6.begin(), v6.end());
  return v4;
}

engine::Result<std::vector<IPAddress>> Dns::GetHostAddresses(const std::string& host,
                                                             int timeoutMs) {
  return GetHostAddresses(host, timeoutMs, &Dns::SystemResolve);
}

engine::Result<std::vector<IPAddress>> Dns::GetHostAddresses(const std::string& host, int timeoutMs,
                                                             Resolver resolver) {
  // Shared by the caller and the helper; whichever leaves last frees it.
  struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<engine::Result<std::vector<IPAddress>>> answer;
  };
  auto pending = std::make_shared<Pending>();
  // Host and resolver are captured by value because the thread may still use them after the caller
  // has returned.
  std::thread([pending, host, resolver = std::move(resolver)] {
    auto answer = resolver(host);
    std::lock_guard<std::mutex> lock(pending->mutex);
    pending->answer.emplace(std::move(answer));
    pending->done.notify_all();
  }).detach();

  std::unique_lock<std::mutex> lock(pending->mutex);
  // The predicate is tested before any sleep, so an answer stored before the wait began is not
  // missed. A negative limit counts as 0.
  if (!pending->done.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                              [&] { return pending->answer.has_value(); })) {
    return engine::Failure(
        SocketCode::kResolveTimeOut,
        "name look-up of " + host + " timed out after " + std::to_string(timeoutMs) + " ms");
  }
  return std::move(*pending->answer);
}

}  // namespace net
