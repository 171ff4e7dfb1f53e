/*
 * Holds the envelope functions to literal byte strings written as hex, and to the message classes
 * as a second opinion. Cases run through WrapPacket or Bytes into an unwrap, and the result code
 * is checked before the values. Output objects are often filled with stale values first, so a
 * failure that leaves them unreset shows up. The later tests cover the messages carried inside:
 * the error reply, a text list and the ping's timestamp.
 */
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
  // A null body means the message has none, while an empty one still writes the two bytes 12 00.
  // The bodies give their length explicitly, so a zero byte could be added without cutting them
  // short.
  struct Case {
    const char* what;
    int32_t id;
    std::optional<std::string_view> body;
    PassThrough pass;
    const char* hex;
  };
  // The inner length can be checked by hand: for 0xA00101 the id text is 10486017, eight digits,
  // so uri takes 10 bytes, the two-byte body 4 and passThrough 10, which makes 24, or 18 in hex.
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
    ASSERT_EQ(CodeOf<Code>(WrapPacket(c.id, c.body, c.pass, &out)), Code::kOk);
    EXPECT_EQ(Hex(out), c.hex);
    ReceivedPacket back;
    ASSERT_EQ(CodeOf<Code>(UnwrapPacket(out, &back)), Code::kOk);
    EXPECT_EQ(back.msg_id, c.id);
    // Comparing presence, not just content, keeps an absent body distinct from an empty one after
    // the round trip.
    EXPECT_EQ(back.raw.has_value(), c.body.has_value());
    if (c.body) {
      EXPECT_EQ(*back.raw, *c.body);
    }
  }
}

// The input starts with 0a, not with field 20's key, so ReadWrittenLayout turns it down and the
// full parse has to find the id and body.
TEST(EnvelopeTest, UnwrapIgnoresReservedAndUnknownFields) {
  // reserved1 "x", reserved2 5, ver 3, an unknown field 7, then rawAny{uri "-1", raw 08 01,
  // passThrough "9", unknown field 9}
  const std::string bytes =
      Bytes("0a 01 78 10 05 50 03 38 01 a2 01 0d 0a 02 2d 31 12 02 08 01 1a 01 39 48 01");
  ReceivedPacket packet;
  ASSERT_EQ(CodeOf<Code>(UnwrapPacket(bytes, &packet)), Code::kOk);
  EXPECT_EQ(packet.msg_id, -1);
  ASSERT_TRUE(packet.raw.has_value());
  EXPECT_EQ(Hex(*packet.raw), "08 01");
}

TEST(EnvelopeTest, UnwrapFailures) {
  // The codes separate two stages: bytes that do not parse give kMalformed, and a packet that
  // parses but has no usable id gives kBadId. Empty input parses as an empty packet, so it falls
  // in the second group, as does 9999999999, which is above the int32 limit of 2147483647.
  const std::pair<const char*, Code> cases[] = {
      {"", Code::kBadId},                                              // no rawAny, so no id
      {"a2 01 03 0a 01 61", Code::kBadId},                             // uri "a"
      {"a2 01 06 0a 04 31 2e 35 30", Code::kBadId},                    // uri "1.50"
      {"a2 01 0c 0a 0a 39 39 39 39 39 39 39 39 39 39", Code::kBadId},  // out of range
      {"a2 01 05 0a 01", Code::kMalformed},                            // truncated
      {"a2", Code::kMalformed},
      {"a2 01 ff ff ff ff 0f", Code::kMalformed},  // length beyond the input
  };
  for (const auto& [hex, result] : cases) {
    SCOPED_TRACE(hex);
    ReceivedPacket packet;
    packet.msg_id = 99;
    packet.raw = "stale";
    const engine::Status status = UnwrapPacket(Bytes(hex), &packet);
    EXPECT_EQ(CodeOf<Code>(status), result);
    EXPECT_EQ(status.message(), CodeText(result));
    EXPECT_EQ(packet.msg_id, 0);
    EXPECT_FALSE(packet.raw.has_value());
  }
}

// The in-place reading of the envelope agrees with the message classes on every layout, and
// reads the body where it lies for the layout the senders write.
TEST(EnvelopeTest, TheViewUnwrapAgreesWithTheFullDecode) {
  struct Case {
    const char* what;
    const char* hex;
    // Whether the body must point into the input. It is read only for cases that decode and have a
    // body, so the value for "no body" and for the failing cases plays no part.
    bool inPlace;
  };
  // A non-minimal length still counts as the written layout: 82 00 gives 2 from its first byte and
  // 0 from its second. With field 20 twice, the first length, 3, does not match the 10 bytes left,
  // so the full parse merges the uri of one with the body of the other.
  const Case cases[] = {
      {"as written, with passThrough", "a2 01 0c 0a 02 2d 31 12 02 08 01 1a 02 2d 31", true},
      {"as written, without passThrough", "a2 01 07 0a 01 37 12 02 08 02", true},
      {"no body", "a2 01 08 0a 02 2d 32 1a 02 2d 32", false},
      {"an empty body", "a2 01 05 0a 01 37 12 00", true},
      {"a non-minimal length", "a2 01 08 0a 01 37 12 82 00 08 02", true},
      {"body before uri", "a2 01 07 12 02 08 02 0a 01 37", false},
      {"the body twice: the last holds", "a2 01 0b 0a 01 37 12 01 41 12 02 08 02", false},
      {"the uri twice: the last holds", "a2 01 06 0a 01 61 0a 01 37", false},
      {"field 20 twice: merged", "a2 01 03 0a 01 37 a2 01 04 12 02 08 02", false},
      {"a reserved field first", "0a 01 78 a2 01 07 0a 01 37 12 02 08 02", false},
      {"an unknown field inside", "a2 01 09 0a 01 37 12 02 08 02 48 01", false},
      {"a trailing unknown field", "a2 01 07 0a 01 37 12 02 08 02 38 01", false},
      {"a length past the envelope", "a2 01 07 0a 01 37 12 05 08 02", false},
      {"an over-long length", "a2 01 0a 0a 01 37 12 ff ff ff ff 0f 08", false},
      {"a bad id", "a2 01 03 0a 01 61", false},
      {"cut short", "a2 01 05 0a 01", false},
      {"nothing", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Kept in a named string because the view may point into it until the end of the loop body.
    const std::string bytes = Bytes(c.hex);
    ReceivedPacket full;
    const Code want = CodeOf<Code>(UnwrapPacket(bytes, &full));
    cfg::RawPacket packet;
    const bool parsed = packet.ParsePartialFromString(bytes);
    ReceivedPacketView view;
    view.msg_id = 99;
    view.raw = "stale";
    // This has to be the last unwrap of the pass: UnwrapPacket goes through the same per-thread
    // buffer, and another call could invalidate the view.
    const engine::Status got = UnwrapPacketView(bytes, &view);
    ASSERT_EQ(CodeOf<Code>(got), want);
    // The check runs one way, since a packet that parses can still fail with kBadId.
    if (!parsed) {
      EXPECT_EQ(want, Code::kMalformed);
    }
    if (!got.ok()) {
      EXPECT_EQ(view.msg_id, 0);
      EXPECT_FALSE(view.raw.has_value());
      continue;
    }
    // Comparing text works because the ids that decode here are in plain form, with no leading
    // zeros.
    EXPECT_EQ(std::to_string(view.msg_id), packet.rawany().uri());
    ASSERT_EQ(view.raw.has_value(), packet.rawany().has_raw());
    if (!view.raw) continue;
    EXPECT_EQ(*view.raw, packet.rawany().raw());
    EXPECT_EQ(*full.raw, packet.rawany().raw());
    // The upper bound is inclusive because an empty body at the end of the input points just past
    // its last byte.
    const bool inside = view.raw->data() >= bytes.data() &&
                        view.raw->data() + view.raw->size() <= bytes.data() + bytes.size();
    EXPECT_EQ(inside, c.inPlace);
  }
}

TEST(EnvelopeTest, ErrorReply) {
  cfg::ErrorResponse reply;
  reply.set_code(-52201);
  reply.set_message("no coupons");
  reply.set_data("20007558");
  std::string bytes;
  ASSERT_EQ(CodeOf<Code>(Encode(reply, &bytes)), Code::kOk);
  engine::Result<ErrorReply> decoded = DecodeErrorReply(bytes);
  ASSERT_EQ(CodeOf<Code>(decoded.status()), Code::kOk);
  ErrorReply read = *decoded;
  EXPECT_EQ(read.code, -52201);
  EXPECT_EQ(read.message, "no coupons");
  EXPECT_TRUE(read.has_data);
  // An empty optional never equals a number, so this also proves that the id was parsed.
  EXPECT_EQ(read.failed_request, 20007558);

  // Without data the error belongs to no request.
  decoded = DecodeErrorReply(Bytes("08 01"));
  ASSERT_EQ(CodeOf<Code>(decoded.status()), Code::kOk);
  read = *decoded;
  EXPECT_EQ(read.code, 1);
  EXPECT_FALSE(read.has_data);
  EXPECT_FALSE(read.failed_request.has_value());

  // Data that is not a decimal id is reported as present but names no request.
  decoded = DecodeErrorReply(Bytes("1a 02 78 79"));
  ASSERT_EQ(CodeOf<Code>(decoded.status()), Code::kOk);
  read = *decoded;
  EXPECT_TRUE(read.has_data);
  EXPECT_FALSE(read.failed_request.has_value());

  // A lone 08 is the key of the code field with its value cut off.
  decoded = DecodeErrorReply(Bytes("08"));
  EXPECT_EQ(CodeOf<Code>(decoded.status()), Code::kMalformed);
  EXPECT_EQ(decoded.message(), "malformed bytes");
}

TEST(EnvelopeTest, LocalTextListWithoutTextsHasAnEmptyList) {
  cfg::PBLocalTextList list;
  // The bytes hold just field 1, seven characters long; a repeated field missing from the wire
  // reads as a list of size 0.
  ASSERT_EQ(CodeOf<Code>(Decode(Bytes("0a 07 45 6e 67 6c 69 73 68"), &list)), Code::kOk);
  EXPECT_EQ(list.language_type(), "English");
  EXPECT_EQ(list.texts_size(), 0);
}

TEST(EnvelopeTest, PingTimestamp) {
  cfg::PBPing ping;
  // The fractions used here are exact in binary, so truncating to nanoseconds loses nothing and
  // the comparisons can be exact.
  FillPing(12.75, &ping);
  EXPECT_EQ(ping.timestamp().seconds(), 12);
  EXPECT_EQ(ping.timestamp().nanos(), 750000000);
  FillPing(0.0, &ping);
  EXPECT_EQ(ping.timestamp().seconds(), 0);
  EXPECT_EQ(ping.timestamp().nanos(), 0);
  std::string bytes;
  FillPing(5.5, &ping);
  ASSERT_EQ(CodeOf<Code>(Encode(ping, &bytes)), Code::kOk);
  // The nested timestamp is 8 bytes: 08 05 for the seconds, then 10 and the five-byte varint of
  // 500000000.
  EXPECT_EQ(Hex(bytes), "0a 08 08 05 10 80 ca b5 ee 01");
}

}  // namespace
}  // namespace schema
