#include "phone/kcp.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace phone {
namespace {

// Two control blocks joined by an in-memory channel that can lose, repeat or reorder datagrams.
struct Link {
  struct End {
    YurtelKcp* kcp = nullptr;
    std::deque<std::string> outbox;  // datagrams it has sent, not yet delivered
    Link* link = nullptr;
  };
  End a, b;
  int dropEvery = 0;  // drop every n-th datagram (0: none)
  int sentCount = 0;
  bool duplicate = false;
  bool reverse = false;

  static int Output(const char* buffer, int length, YurtelKcp*, void* user) {
    auto* end = static_cast<End*>(user);
    ++end->link->sentCount;
    if (end->link->dropEvery > 0 && end->link->sentCount % end->link->dropEvery == 0) return length;
    end->outbox.emplace_back(buffer, static_cast<size_t>(length));
    if (end->link->duplicate) end->outbox.emplace_back(buffer, static_cast<size_t>(length));
    return length;
  }

  explicit Link(std::uint32_t conv = 7) {
    a.link = b.link = this;
    a.kcp = yurtel_ikcp_create(conv, &a);
    b.kcp = yurtel_ikcp_create(conv, &b);
    yurtel_ikcp_setoutput(a.kcp, &Output);
    yurtel_ikcp_setoutput(b.kcp, &Output);
  }
  ~Link() {
    yurtel_ikcp_release(a.kcp);
    yurtel_ikcp_release(b.kcp);
  }

  static void Deliver(End& from, End& to, bool reverse) {
    if (reverse) std::reverse(from.outbox.begin(), from.outbox.end());
    for (const std::string& d : from.outbox) {
      EXPECT_EQ(yurtel_ikcp_input(to.kcp, d.data(), static_cast<long>(d.size())), 0);
    }
    from.outbox.clear();
  }
  // Clocks both ends in 10 ms steps for `ms`.
  void Run(std::uint32_t& now, std::uint32_t ms) {
    for (std::uint32_t end = now + ms; now < end; now += 10) {
      yurtel_ikcp_update(a.kcp, now);
      yurtel_ikcp_update(b.kcp, now);
      Deliver(a, b, reverse);
      Deliver(b, a, reverse);
    }
  }
};

std::string Message(int size, char seed) {
  std::string m(static_cast<size_t>(size), '\0');
  for (int i = 0; i < size; ++i) m[static_cast<size_t>(i)] = static_cast<char>(seed + i * 31);
  return m;
}

std::string Take(YurtelKcp* kcp) {
  const int size = yurtel_ikcp_peeksize(kcp);
  if (size < 0) return "<none>";
  std::string m(static_cast<size_t>(size), '\0');
  EXPECT_EQ(yurtel_ikcp_recv(kcp, m.data(), size), size);
  return m;
}

TEST(YurtelKcpTest, MessagesArriveWholeAndInOrderOverABadChannel) {
  struct Case {
    const char* name;
    int dropEvery;
    bool duplicate;
    bool reverse;
  };
  const Case cases[] = {{"clean", 0, false, false},
                        {"every third lost", 3, false, false},
                        {"repeated", 0, true, false},
                        {"reordered", 0, false, true},
                        {"lost and reordered", 4, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Link link;
    link.dropEvery = c.dropEvery;
    link.duplicate = c.duplicate;
    link.reverse = c.reverse;
    const std::vector<std::string> sent = {Message(1, 'a'), Message(0, 'b'), Message(20000, 'c'),
                                           Message(1385, 'd'), Message(1386, 'e')};
    for (const auto& m : sent) {
      ASSERT_EQ(yurtel_ikcp_send(link.a.kcp, m.data(), static_cast<int>(m.size())), 0);
    }
    std::uint32_t now = 1000;
    link.Run(now, 5000);
    for (const auto& m : sent) EXPECT_EQ(Take(link.b.kcp), m);
    EXPECT_EQ(yurtel_ikcp_peeksize(link.b.kcp), -1);
    // Everything was acknowledged: nothing is due before the idle interval.
    EXPECT_EQ(yurtel_ikcp_check(link.a.kcp, now), now + kKcpIntervalMs);
  }
}

TEST(YurtelKcpTest, RecvIntoAShortBufferKeepsTheMessage) {
  Link link;
  const std::string m = Message(100, 'x');
  ASSERT_EQ(yurtel_ikcp_send(link.a.kcp, m.data(), 100), 0);
  std::uint32_t now = 0;
  link.Run(now, 50);
  char small[10];
  EXPECT_EQ(yurtel_ikcp_recv(link.b.kcp, small, sizeof small), -3);
  EXPECT_EQ(Take(link.b.kcp), m);
}

TEST(YurtelKcpTest, BadDatagramsAreRejectedWhole) {
  Link link;
  const std::string m = Message(10, 'q');
  ASSERT_EQ(yurtel_ikcp_send(link.a.kcp, m.data(), 10), 0);
  yurtel_ikcp_update(link.a.kcp, 0);
  ASSERT_EQ(link.a.outbox.size(), 1u);
  const std::string good = link.a.outbox.front();

  std::string otherConv = good;
  otherConv[0] ^= 1;
  std::string longerThanSaid = good + "z";
  std::string badCommand = good;
  badCommand[4] = 9;
  std::string bigFragments = good;
  bigFragments[6] = static_cast<char>(0x7F);
  EXPECT_EQ(yurtel_ikcp_input(link.b.kcp, otherConv.data(), static_cast<long>(otherConv.size())),
            -1);
  for (const std::string* bad : {&longerThanSaid, &badCommand, &bigFragments}) {
    EXPECT_EQ(yurtel_ikcp_input(link.b.kcp, bad->data(), static_cast<long>(bad->size())), -3);
  }
  EXPECT_EQ(yurtel_ikcp_input(link.b.kcp, good.data(), 5), -3);
  EXPECT_EQ(yurtel_ikcp_input(link.b.kcp, nullptr, 0), -3);
  EXPECT_EQ(yurtel_ikcp_peeksize(link.b.kcp), -1);
  EXPECT_EQ(yurtel_ikcp_input(link.b.kcp, good.data(), static_cast<long>(good.size())), 0);
  EXPECT_EQ(Take(link.b.kcp), m);
}

TEST(YurtelKcpTest, SendRefusesNegativeAndOverlongMessages) {
  Link link;
  std::vector<char> huge(static_cast<size_t>(kKcpMaxFragments) * (kKcpMtu - kKcpHeaderSize) + 1);
  EXPECT_EQ(yurtel_ikcp_send(link.a.kcp, huge.data(), -1), -1);
  EXPECT_EQ(yurtel_ikcp_send(link.a.kcp, huge.data(), static_cast<int>(huge.size())), -2);
  EXPECT_EQ(yurtel_ikcp_send(link.a.kcp, huge.data(), static_cast<int>(huge.size()) - 1), 0);
}

TEST(YurtelKcpTest, CheckIsNowWhileSomethingWaitsAndTheResendTimeAfterSending) {
  Link link;
  EXPECT_EQ(yurtel_ikcp_check(link.a.kcp, 500), 500 + kKcpIntervalMs);
  const char byte = 1;
  ASSERT_EQ(yurtel_ikcp_send(link.a.kcp, &byte, 1), 0);
  EXPECT_EQ(yurtel_ikcp_check(link.a.kcp, 500), 500u);
  yurtel_ikcp_update(link.a.kcp, 500);
  EXPECT_EQ(yurtel_ikcp_check(link.a.kcp, 510), 510 + kKcpIntervalMs);
  link.a.outbox.clear();  // lost
  yurtel_ikcp_update(link.a.kcp, 500 + kKcpResendMs);
  EXPECT_EQ(link.a.outbox.size(), 1u);  // resent
}

}  // namespace
}  // namespace phone
