#include "schema/envelope.h"

#include <gtest/gtest.h>

#include <sstream>

#include "schema/wire_format.h"

#include "testing/hex.h"

namespace schema {
namespace {

namespace cfg = Velotra::Common::Config;

using testing_support::Bytes;
using testing_support::Hex;

TEST(EnvelopeTest, WrapsGoldenBytes) {
  struct Case {
    const char* what;
    int32_t id;
    std::optional<std::string_view> body;
    PassThrough pass;
    const char* hex;
  };
  const Case cases[] = {
      // field 20 holding uri "-2" and passThrough "-2" only
      {"ping without body", -2, std::nullopt, PassThrough::kIdText,
       "a2 01 08 0a 02 2d 32 1a 02 2d 32"},
      {"login request with a body", 0xA00101, std::string_view("\x08\x01", 2), PassThrough::kIdText,
       "a2 01 18 0a 08 31 30 34 38 36 30 31 37 12 02 08 01 1a 08 31 30 34 38 36 30 31 37"},
      {"an empty body is still carried", 20003001, std::string_view(), PassThrough::kIdText,
       "a2 01 16 0a 08 32 30 30 30 33 30 30 31 12 00 1a 08 32 30 30 30 33 30 30 31"},
      {"HTTP request without passThrough", 7, std::string_view("\x08\x02", 2), PassThrough::kNone,
       "a2 01 07 0a 01 37 12 02 08 02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    ASSERT_EQ(WrapPacket(c.id, c.body, c.pass, &out), ENVELOPE_OK);
    EXPECT_EQ(Hex(out), c.hex);
    ReceivedPacket back;
    ASSERT_EQ(UnwrapPacket(out, &back), ENVELOPE_OK);
    EXPECT_EQ(back.msg_id, c.id);
    EXPECT_EQ(back.raw.has_value(), c.body.has_value());
    if (c.body) {
      EXPECT_EQ(*back.raw, *c.body);
    }
  }
}

TEST(EnvelopeTest, UnwrapIgnoresReservedAndUnknownFields) {
  // reserved1 "x", reserved2 5, ver 3, an unknown field 7, then rawAny{uri "-1", raw 08 01,
  // passThrough "9", unknown field 9}
  const std::string bytes =
      Bytes("0a 01 78 10 05 50 03 38 01 a2 01 0d 0a 02 2d 31 12 02 08 01 1a 01 39 48 01");
  ReceivedPacket packet;
  ASSERT_EQ(UnwrapPacket(bytes, &packet), ENVELOPE_OK);
  EXPECT_EQ(packet.msg_id, -1);
  ASSERT_TRUE(packet.raw.has_value());
  EXPECT_EQ(Hex(*packet.raw), "08 01");
}

TEST(EnvelopeTest, UnwrapFailures) {
  const std::pair<const char*, int> cases[] = {
      {"", ENVELOPE_BAD_ID},                                              // no rawAny, so no id
      {"a2 01 03 0a 01 61", ENVELOPE_BAD_ID},                             // uri "a"
      {"a2 01 06 0a 04 31 2e 35 30", ENVELOPE_BAD_ID},                    // uri "1.50"
      {"a2 01 0c 0a 0a 39 39 39 39 39 39 39 39 39 39", ENVELOPE_BAD_ID},  // out of range
      {"a2 01 05 0a 01", ENVELOPE_MALFORMED},                             // truncated
      {"a2", ENVELOPE_MALFORMED},
      {"a2 01 ff ff ff ff 0f", ENVELOPE_MALFORMED},  // length beyond the input
  };
  for (const auto& [hex, result] : cases) {
    SCOPED_TRACE(hex);
    ReceivedPacket packet;
    packet.msg_id = 99;
    packet.raw = "stale";
    EXPECT_EQ(UnwrapPacket(Bytes(hex), &packet), result);
    EXPECT_EQ(packet.msg_id, 0);
    EXPECT_FALSE(packet.raw.has_value());
  }
}

TEST(EnvelopeTest, ErrorReply) {
  cfg::ErrorResponse reply;
  reply.set_code(-52201);
  reply.set_message("no coupons");
  reply.set_data("20007558");
  std::string bytes;
  ASSERT_EQ(Encode(reply, &bytes), WIRE_OK);
  ErrorReply read;
  ASSERT_EQ(DecodeErrorReply(bytes, &read), ENVELOPE_OK);
  EXPECT_EQ(read.code, -52201);
  EXPECT_EQ(read.message, "no coupons");
  EXPECT_TRUE(read.has_data);
  EXPECT_EQ(read.failed_request, 20007558);

  // Without data the error belongs to no request.
  ASSERT_EQ(DecodeErrorReply(Bytes("08 01"), &read), ENVELOPE_OK);
  EXPECT_EQ(read.code, 1);
  EXPECT_FALSE(read.has_data);
  EXPECT_FALSE(read.failed_request.has_value());

  // Data that is not a decimal id is reported as present but names no request.
  ASSERT_EQ(DecodeErrorReply(Bytes("1a 02 78 79"), &read), ENVELOPE_OK);
  EXPECT_TRUE(read.has_data);
  EXPECT_FALSE(read.failed_request.has_value());

  EXPECT_EQ(DecodeErrorReply(Bytes("08"), &read), ENVELOPE_MALFORMED);
}

TEST(EnvelopeTest, LocalTextListWithoutTextsHasAnEmptyList) {
  cfg::PBLocalTextList list;
  ASSERT_EQ(Decode(Bytes("0a 07 45 6e 67 6c 69 73 68"), &list), WIRE_OK);
  EXPECT_EQ(list.language_type(), "English");
  EXPECT_EQ(list.texts_size(), 0);
}

TEST(EnvelopeTest, PingTimestamp) {
  cfg::PBPing ping;
  FillPing(12.75, &ping);
  EXPECT_EQ(ping.timestamp().seconds(), 12);
  EXPECT_EQ(ping.timestamp().nanos(), 750000000);
  FillPing(0.0, &ping);
  EXPECT_EQ(ping.timestamp().seconds(), 0);
  EXPECT_EQ(ping.timestamp().nanos(), 0);
  std::string bytes;
  FillPing(5.5, &ping);
  ASSERT_EQ(Encode(ping, &bytes), WIRE_OK);
  EXPECT_EQ(Hex(bytes), "0a 08 08 05 10 80 ca b5 ee 01");
}

}  // namespace
}  // namespace schema
