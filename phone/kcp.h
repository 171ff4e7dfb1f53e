// The native reliable-UDP library ("kcp") as our own stand-in: reliable, ordered, whole messages
// over an unreliable datagram output, computed by a control block that the caller clocks. The
// functions carry the library's exported names; the protocol inside is ours (one segment per
// datagram: conversation, command, fragments left, sequence number, length, data; acknowledged
// one by one, resent after a fixed time-out).
//
// A control block is not thread-safe: one thread at a time. The caller owns what
// yurtel_ikcp_create returns and frees it with yurtel_ikcp_release.
#pragma once

#include <cstdint>

namespace phone {

struct YurtelKcp;  // the control block

// Called inside update, send or input with one datagram to send; returns the bytes sent or -1.
using YurtelKcpOutput = int (*)(const char* buffer, int length, YurtelKcp* kcp, void* user);

// Segment layout and limits.
constexpr int kKcpHeaderSize = 15;
constexpr int kKcpMtu = 1400;
constexpr int kKcpMaxFragments = 1024;       // per message; also the receive window in segments
constexpr std::uint32_t kKcpResendMs = 200;  // time-out before an unacknowledged segment is resent
constexpr std::uint32_t kKcpIntervalMs = 100;

}  // namespace phone

extern "C" {
phone::YurtelKcp* yurtel_ikcp_create(std::uint32_t conv, void* user);
void yurtel_ikcp_release(phone::YurtelKcp* kcp);
void yurtel_ikcp_setoutput(phone::YurtelKcp* kcp, phone::YurtelKcpOutput output);
// Copies the next whole message into buffer: its size; -1 when none is complete, -3 when len is
// shorter than the message (the message stays).
int yurtel_ikcp_recv(phone::YurtelKcp* kcp, char* buffer, int len);
// Queues a message: 0; -1 for a negative length, -2 for one longer than kKcpMaxFragments
// segments.
int yurtel_ikcp_send(phone::YurtelKcp* kcp, const char* buffer, int len);
// Sends what is due at `current` (ms): new segments, resends, acknowledgements.
void yurtel_ikcp_update(phone::YurtelKcp* kcp, std::uint32_t current);
// The time at which update is next due (`current` when something is waiting to go out).
std::uint32_t yurtel_ikcp_check(const phone::YurtelKcp* kcp, std::uint32_t current);
// Takes one received datagram: 0; -1 for another conversation, -3 for a malformed one (nothing
// of it is kept).
int yurtel_ikcp_input(phone::YurtelKcp* kcp, const char* data, long size);
// The size of the next whole message, -1 when none is complete.
int yurtel_ikcp_peeksize(const phone::YurtelKcp* kcp);
}
