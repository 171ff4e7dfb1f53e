#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "rpc/message.h"
#include "rpc/msg_unpacker.h"
#include "rpc/standard_receiver.h"
#include "testing/hex.h"

namespace rpc {
namespace {

using testing_support::Hex;

std::string Str(const rpc::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(QuestTest, TwoWayFrameCarriesSeqNumMethodAndPayload) {
  Quest q("echo", false, 0x01020304, Map{});
  auto raw = q.Raw();
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(Hex(Str(*raw)), "4b 49 52 4e 01 80 01 04 01 00 00 00 04 03 02 01 65 63 68 6f 80");

  Quest oneWay("echo", true, 0, Map{{Value("a"), Value(1)}});
  raw = oneWay.Raw();
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(Hex(Str(*raw)), "4b 49 52 4e 01 80 00 04 04 00 00 00 65 63 68 6f 81 a1 61 01");
  EXPECT_NE(oneWay.SeqNum(), 0u);  // one-way quests take a number too
}

TEST(QuestTest, MethodNameMustFitItsByteAndBeUtf8) {
  Quest longest(std::string(255, 'm'));
  auto raw = longest.Raw();
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ((*raw)[7], 255);
  EXPECT_EQ(raw->size(), 12u + 4 + 255 + 1);

  Quest tooLong(std::string(256, 'm'));
  raw = tooLong.Raw();
  ASSERT_FALSE(raw.ok());
  EXPECT_EQ(raw.code(), static_cast<int>(ErrorCode::KIRN_EC_CORE_ENCODING));
  Quest notUtf8("\xff");
  EXPECT_FALSE(notUtf8.Raw().ok());
}

TEST(QuestTest, SequenceNumbersRiseByOneAcrossThreads) {
  Quest preset("m", false, 77, Map{});
  ASSERT_TRUE(preset.Raw().ok());
  EXPECT_EQ(preset.SeqNum(), 77u);

  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::vector<std::uint32_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&got, t] {
      for (int i = 0; i < kEach; ++i) got[t].push_back(Quest::SeqNumGenerator::Gen());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::uint32_t> all;
  for (const auto& g : got) all.insert(g.begin(), g.end());
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
  EXPECT_EQ(*all.rbegin() - *all.begin(), static_cast<std::uint32_t>(kThreads * kEach - 1));
}

TEST(AnswerTest, ErrorAnswerCarriesCodeAndText) {
  Answer a(9);
  a.FillErrorInfo(ErrorCode::KIRN_EC_CORE_TIMEOUT, "x");
  const rpc::Bytes raw = a.Raw();
  EXPECT_EQ(Hex(Str(raw).substr(0, 16)), "4b 49 52 4e 01 80 02 01 0e 00 00 00 09 00 00 00");
  auto payload = MsgUnpacker::Unpack(raw, 16, 0);
  ASSERT_TRUE(payload.ok());
  EXPECT_EQ(payload->size(), 2u);
  const Answer back(9, true, *payload);
  EXPECT_EQ(back.ErrorCode(), 20003);
  EXPECT_EQ(back.Ex(), "x");
  EXPECT_TRUE(back.IsException());
}

TEST(MessageTest, GetConvertsAndWantNamesMissingKeys) {
  Message m;
  ASSERT_TRUE(m.Param("n", std::uint16_t{300}).ok());
  ASSERT_TRUE(m.Param("s", "42").ok());
  EXPECT_EQ(m.Param("n", 1).code(), static_cast<int>(ErrorCode::KIRN_EC_PROTO_MAP_VALUE));
  EXPECT_EQ(m.Get<std::int32_t>("n", 0).value_or(-1), 300);
  EXPECT_EQ(m.Get<std::int64_t>("s", 0).value_or(-1), 42);
  EXPECT_EQ(m.Get<std::string>("n", "").value_or(""), "300");
  EXPECT_EQ(m.Get<std::int32_t>("absent", 5).value_or(-1), 5);
  EXPECT_EQ(m.Get<std::int8_t>("n", 0).code(),
            static_cast<int>(ErrorCode::KIRN_EC_PROTO_TYPE_CONVERT));
  EXPECT_EQ(m.Want("absent").code(), static_cast<int>(ErrorCode::KIRN_EC_PROTO_KEY_NOT_FOUND));
  EXPECT_EQ(m.Want<double>("n").value_or(0), 300.0);
}

// Feeds bytes to a receiver in pieces of `step`, as a connection would.
struct Fed {
  std::vector<std::shared_ptr<Quest>> quests;
  std::vector<std::shared_ptr<Answer>> answers;
  engine::Status status;
  std::size_t doneAt = 0;  // bytes fed when the first message came out
};

Fed Feed(const rpc::Bytes& bytes, std::size_t step, std::int32_t maxPayload = 0x400000) {
  StandardReceiver r(maxPayload);
  Fed fed;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t n =
        std::min({step, bytes.size() - at, static_cast<std::size_t>(r.requireLength - r.offset)});
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, r.buffer + r.offset);
    r.offset += static_cast<std::uint32_t>(n);
    at += n;
    std::shared_ptr<Quest> q;
    std::shared_ptr<Answer> a;
    fed.status = r.Done(&q, &a);
    if (!fed.status.ok()) return fed;
    if ((q || a) && fed.doneAt == 0) fed.doneAt = at;
    if (q) fed.quests.push_back(q);
    if (a) fed.answers.push_back(a);
  }
  return fed;
}

TEST(StandardReceiverTest, BuildsMessagesOnlyWhenTheirLastByteIsIn) {
  Quest q("echo", false, 5, Map{{Value("k"), Value("v")}});
  rpc::Bytes stream = *q.Raw();
  const std::size_t first = stream.size();
  Answer a(6);
  a.Param("ok", true).ok();
  const rpc::Bytes answer = a.Raw();
  stream.insert(stream.end(), answer.begin(), answer.end());
  // A longer frame first, then a shorter one: the kept body buffer must not leak into it.
  Quest big("big", true, 0, Map{{Value("pad"), Value(std::string(100, 'p'))}});
  rpc::Bytes bigRaw = *big.Raw();
  Quest small("s", true, 0, Map{});
  const rpc::Bytes smallRaw = *small.Raw();
  stream.insert(stream.end(), bigRaw.begin(), bigRaw.end());
  stream.insert(stream.end(), smallRaw.begin(), smallRaw.end());

  for (std::size_t step : {std::size_t{1}, std::size_t{5}, std::size_t{11}, stream.size()}) {
    const Fed fed = Feed(stream, step);
    ASSERT_TRUE(fed.status.ok()) << step << ": " << fed.status.message();
    EXPECT_EQ(fed.doneAt, first) << step;
    ASSERT_EQ(fed.quests.size(), 3u);
    ASSERT_EQ(fed.answers.size(), 1u);
    EXPECT_EQ(fed.quests[0]->Method(), "echo");
    EXPECT_EQ(fed.quests[0]->SeqNum(), 5u);
    EXPECT_TRUE(fed.quests[0]->IsTwoWay());
    EXPECT_EQ(fed.quests[0]->Get("k", Value()), Value("v"));
    EXPECT_EQ(fed.answers[0]->SeqNum(), 6u);
    EXPECT_FALSE(fed.answers[0]->IsException());
    EXPECT_TRUE(fed.quests[1]->IsOneWay());
    EXPECT_EQ(fed.quests[2]->Method(), "s");
    EXPECT_TRUE(fed.quests[2]->payload().empty());
  }
}

TEST(StandardReceiverTest, RefusesBadHeadersWithTheirTexts) {
  struct Case {
    const char* name;
    std::string header;
    std::string message;
  };
  const Case cases[] = {
      {"magic", "4b 49 52 4f 01 80 01 00 01 00 00 00",
       "Package is not KIRN package, magic code mismatched."},
      {"flag", "4b 49 52 4e 01 00 01 00 01 00 00 00", "Package is not encoded by msgpack."},
      {"length 0", "4b 49 52 4e 01 80 01 00 00 00 00 00",
       "Received invalid package, package payload length: 0"},
      {"negative length", "4b 49 52 4e 01 80 01 00 ff ff ff ff",
       "Received invalid package, package payload length: -1"},
      {"over the limit", "4b 49 52 4e 01 80 01 00 01 01 00 00",
       "Received invalid package, package payload length: 257"},
      {"mtype 3", "4b 49 52 4e 01 80 03 00 01 00 00 00", "Received invalid package, mtype is 3"},
      {"method not utf-8", "4b 49 52 4e 07 80 00 01 01 00 00 00 ff 80",
       "Quest method name is not UTF-8."},
      {"payload not a map", "4b 49 52 4e 01 80 02 00 01 00 00 00 01 00 00 00 90",
       "MsgPack binary is not dictionary."},
  };
  for (const auto& c : cases) {
    const std::string h = testing_support::Bytes(c.header);
    const Fed fed = Feed(rpc::Bytes(h.begin(), h.end()), 3, 256);
    EXPECT_FALSE(fed.status.ok()) << c.name;
    EXPECT_EQ(fed.status.message(), c.message) << c.name;
  }
  // The version byte is not checked.
  const std::string ok =
      testing_support::Bytes("4b 49 52 4e 07 80 02 00 01 00 00 00 01 00 00 00 80");
  const Fed fed = Feed(rpc::Bytes(ok.begin(), ok.end()), 3, 256);
  EXPECT_TRUE(fed.status.ok());
  EXPECT_EQ(fed.answers.size(), 1u);
}

}  // namespace
}  // namespace rpc
