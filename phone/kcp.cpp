#include "phone/kcp.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace phone {

namespace {

constexpr std::uint8_t kCmdPush = 1;
constexpr std::uint8_t kCmdAck = 2;
constexpr int kMaxPayload = kKcpMtu - kKcpHeaderSize;

struct Segment {
  std::uint16_t frg = 0;  // fragments of the message after this one
  std::uint32_t sn = 0;
  std::vector<char> data;
  bool sent = false;
  std::uint32_t resendAt = 0;
};

void Put32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t Get32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(p[i])) << (8 * i);
  return v;
}

}  // namespace

struct YurtelKcp {
  std::uint32_t conv = 0;
  void* user = nullptr;
  YurtelKcpOutput output = nullptr;
  std::uint32_t sndNext = 0;                // next sequence number to give
  std::map<std::uint32_t, Segment> sndBuf;  // sent or waiting, not acknowledged
  std::uint32_t rcvNext = 0;                // next sequence number expected in order
  std::map<std::uint32_t, Segment> rcvBuf;  // arrived out of order
  std::deque<Segment> rcvQueue;             // in order, waiting for recv
  std::vector<std::uint32_t> acks;          // to acknowledge at the next update
  std::vector<char> scratch = std::vector<char>(kKcpMtu);

  void Output(std::uint8_t cmd, std::uint16_t frg, std::uint32_t sn, const char* data, int len) {
    if (output == nullptr) return;
    char* p = scratch.data();
    Put32(p, conv);
    p[4] = static_cast<char>(cmd);
    p[5] = static_cast<char>(frg & 0xFF);
    p[6] = static_cast<char>(frg >> 8);
    Put32(p + 7, sn);
    Put32(p + 11, static_cast<std::uint32_t>(len));
    if (len > 0) std::memcpy(p + kKcpHeaderSize, data, static_cast<size_t>(len));
    output(scratch.data(), kKcpHeaderSize + len, this, user);
  }

  void MoveInOrder() {
    for (auto it = rcvBuf.find(rcvNext); it != rcvBuf.end(); it = rcvBuf.find(rcvNext)) {
      rcvQueue.push_back(std::move(it->second));
      rcvBuf.erase(it);
      ++rcvNext;
    }
  }
};

}  // namespace phone

using phone::YurtelKcp;

extern "C" {

YurtelKcp* yurtel_ikcp_create(std::uint32_t conv, void* user) {
  auto* kcp = new YurtelKcp;
  kcp->conv = conv;
  kcp->user = user;
  return kcp;
}

void yurtel_ikcp_release(YurtelKcp* kcp) { delete kcp; }

void yurtel_ikcp_setoutput(YurtelKcp* kcp, phone::YurtelKcpOutput output) {
  if (kcp != nullptr) kcp->output = output;
}

int yurtel_ikcp_peeksize(const YurtelKcp* kcp) {
  if (kcp == nullptr || kcp->rcvQueue.empty()) return -1;
  const size_t parts = static_cast<size_t>(kcp->rcvQueue.front().frg) + 1;
  if (kcp->rcvQueue.size() < parts) return -1;
  size_t size = 0;
  for (size_t i = 0; i < parts; ++i) size += kcp->rcvQueue[i].data.size();
  return static_cast<int>(size);
}

int yurtel_ikcp_recv(YurtelKcp* kcp, char* buffer, int len) {
  const int size = yurtel_ikcp_peeksize(kcp);
  if (size < 0) return -1;
  if (len < size) return -3;
  const int parts = kcp->rcvQueue.front().frg + 1;
  int at = 0;
  for (int i = 0; i < parts; ++i) {
    const auto& data = kcp->rcvQueue.front().data;
    if (!data.empty()) std::memcpy(buffer + at, data.data(), data.size());
    at += static_cast<int>(data.size());
    kcp->rcvQueue.pop_front();
  }
  return size;
}

int yurtel_ikcp_send(YurtelKcp* kcp, const char* buffer, int len) {
  if (kcp == nullptr || len < 0) return -1;
  const int count = len == 0 ? 1 : (len + phone::kMaxPayload - 1) / phone::kMaxPayload;
  if (count > phone::kKcpMaxFragments) return -2;
  for (int i = 0; i < count; ++i) {
    phone::Segment s;
    s.frg = static_cast<std::uint16_t>(count - 1 - i);
    s.sn = kcp->sndNext++;
    const int at = i * phone::kMaxPayload;
    const int n = std::min(phone::kMaxPayload, len - at);
    if (n > 0) s.data.assign(buffer + at, buffer + at + n);
    kcp->sndBuf.emplace(s.sn, std::move(s));
  }
  return 0;
}

void yurtel_ikcp_update(YurtelKcp* kcp, std::uint32_t current) {
  if (kcp == nullptr) return;
  for (std::uint32_t sn : kcp->acks) kcp->Output(phone::kCmdAck, 0, sn, nullptr, 0);
  kcp->acks.clear();
  for (auto& [sn, s] : kcp->sndBuf) {
    if (s.sent && static_cast<std::int32_t>(current - s.resendAt) < 0) continue;
    s.sent = true;
    s.resendAt = current + phone::kKcpResendMs;
    kcp->Output(phone::kCmdPush, s.frg, sn, s.data.data(), static_cast<int>(s.data.size()));
  }
}

std::uint32_t yurtel_ikcp_check(const YurtelKcp* kcp, std::uint32_t current) {
  if (kcp == nullptr) return current;
  if (!kcp->acks.empty()) return current;
  std::uint32_t due = current + phone::kKcpIntervalMs;
  for (const auto& [sn, s] : kcp->sndBuf) {
    if (!s.sent) return current;
    if (static_cast<std::int32_t>(s.resendAt - due) < 0) due = s.resendAt;
  }
  return static_cast<std::int32_t>(due - current) < 0 ? current : due;
}

int yurtel_ikcp_input(YurtelKcp* kcp, const char* data, long size) {
  if (kcp == nullptr || data == nullptr || size < phone::kKcpHeaderSize) return -3;
  const std::uint32_t conv = phone::Get32(data);
  if (conv != kcp->conv) return -1;
  const auto cmd = static_cast<std::uint8_t>(data[4]);
  const auto frg = static_cast<std::uint16_t>(static_cast<std::uint8_t>(data[5]) |
                                              (static_cast<std::uint8_t>(data[6]) << 8));
  const std::uint32_t sn = phone::Get32(data + 7);
  const std::uint32_t len = phone::Get32(data + 11);
  if (len != static_cast<std::uint64_t>(size - phone::kKcpHeaderSize) ||
      len > static_cast<std::uint32_t>(phone::kMaxPayload) || frg >= phone::kKcpMaxFragments) {
    return -3;
  }
  if (cmd == phone::kCmdAck) {
    if (len != 0) return -3;
    kcp->sndBuf.erase(sn);
    return 0;
  }
  if (cmd != phone::kCmdPush) return -3;
  const std::uint32_t ahead = sn - kcp->rcvNext;
  if (ahead >= static_cast<std::uint32_t>(phone::kKcpMaxFragments) &&
      static_cast<std::int32_t>(ahead) >= 0) {
    return 0;  // beyond the window: not kept, not acknowledged; the sender resends it later
  }
  kcp->acks.push_back(sn);  // a duplicate is acknowledged again, since its ack may have been lost
  if (static_cast<std::int32_t>(ahead) < 0 || kcp->rcvBuf.count(sn) != 0) return 0;
  phone::Segment s;
  s.frg = frg;
  s.sn = sn;
  s.data.assign(data + phone::kKcpHeaderSize, data + size);
  kcp->rcvBuf.emplace(sn, std::move(s));
  kcp->MoveInOrder();
  return 0;
}

}  // extern "C"
