#include <gtest/gtest.h>

#include <limits>
#include <msgpack.hpp>
#include <string>

#include "rpc/msg_packer.h"
#include "rpc/msg_unpacker.h"
#include "testing/hex.h"

namespace rpc {
namespace {

using testing_support::Bytes;
using testing_support::Hex;

std::string Packed(const Value& v) {
  rpc::Bytes out;
  MsgPacker::Pack(out, v);
  return std::string(out.begin(), out.end());
}

rpc::Bytes Raw(const std::string& hex) {
  const std::string b = Bytes(hex);
  return rpc::Bytes(b.begin(), b.end());
}

struct PackCase {
  const char* name;
  Value value;
  std::string hex;  // the head of the encoding (the whole of it unless `length` says more)
  std::size_t length = 0;
};

TEST(MsgPackerTest, WritesTheNarrowestFormOfEachValue) {
  const PackCase cases[] = {
      {"int32 -1", std::int32_t{-1}, "ff"},
      {"int32 -32", std::int32_t{-32}, "e0"},
      {"int32 -33", std::int32_t{-33}, "d0 df"},
      {"int16 -129", std::int16_t{-129}, "d1 ff 7f"},
      {"int64 -32769", std::int64_t{-32769}, "d2 ff ff 7f ff"},
      {"int64 min", std::numeric_limits<std::int64_t>::min(), "d3 80 00 00 00 00 00 00 00"},
      {"int64 127", std::int64_t{127}, "7f"},
      {"int32 128", std::int32_t{128}, "cc 80"},
      {"uint64 65535", std::uint64_t{65535}, "cd ff ff"},
      {"int32 65536", std::int32_t{65536}, "ce 00 01 00 00"},
      {"uint64 2^32", std::uint64_t{1} << 32, "cf 00 00 00 01 00 00 00 00"},
      {"char16", u'A', "41"},
      {"null", Value(), "c0"},
      {"false", false, "c2"},
      {"true", true, "c3"},
      {"float 1", 1.0f, "ca 3f 80 00 00"},
      {"double 1", 1.0, "cb 3f f0 00 00 00 00 00 00"},
      {"text 31", std::string(31, 'x'), "bf 78", 32},
      {"text 32", std::string(32, 'x'), "d9 20 78", 34},
      {"text 255", std::string(255, 'x'), "d9 ff 78", 257},
      {"text 256", std::string(256, 'x'), "da 01 00 78", 259},
      {"text 65536", std::string(65536, 'x'), "db 00 01 00 00 78", 65541},
      {"bytes 0", rpc::Bytes{}, "c4 00"},
      {"bytes 256", rpc::Bytes(256, 7), "c5 01 00 07", 259},
      {"bytes 65536", rpc::Bytes(65536, 7), "c6 00 01 00 00 07", 65541},
      {"list 15", List(15, Value(1)), "9f 01", 16},
      {"list 16", List(16, Value(1)), "dc 00 10 01", 19},
      {"list 65536", List(65536, Value(1)), "dd 00 01 00 00 01", 65541},
      {"map 0", Map{}, "80"},
      {"tuple", Value::Tuple(1, "a"), "92 01 a1 61"},
      {"1 s", Timestamp::FromSeconds(1), "d6 ff 00 00 00 01"},
      // (5,000,000 << 34) | 1
      {"1 s 5 ms", Timestamp{Timestamp::FromSeconds(1).ticks + 50'000},
       "d7 ff 01 31 2d 00 00 00 00 01"},
      {"2^34 s", Timestamp::FromSeconds(std::int64_t{1} << 34),
       "c7 0c ff 00 00 00 00 00 00 00 04 00 00 00 00"},
      {"-1 s", Timestamp::FromSeconds(-1), "c7 0c ff 00 00 00 00 ff ff ff ff ff ff ff ff"},
      // 0.5 ms before the epoch floors to -1 s + 999 ms
      {"-0.5 ms", Timestamp{-5'000}, "c7 0c ff 3b 8b 87 c0 ff ff ff ff ff ff ff ff"},
  };
  for (const auto& c : cases) {
    const std::string out = Packed(c.value);
    const std::string head = Bytes(c.hex);
    EXPECT_EQ(out.size(), c.length ? c.length : head.size()) << c.name;
    EXPECT_EQ(Hex(out.substr(0, head.size())), Hex(head)) << c.name;
  }
}

struct UnpackCase {
  const char* name;
  std::string hex;
  Value expected;
};

TEST(MsgUnpackerTest, KeepsTheWireWidthOfEachValue) {
  const UnpackCase cases[] = {
      {"positive fixint", "7f", std::int8_t{127}},
      {"negative fixint", "ff", std::int8_t{-1}},
      {"negative fixint -32", "e0", std::int8_t{-32}},
      {"uint16", "cd 4e 23", std::uint16_t{20003}},
      {"int16", "d1 ff 7f", std::int16_t{-129}},
      {"uint64", "cf ff ff ff ff ff ff ff ff", std::numeric_limits<std::uint64_t>::max()},
      {"float", "ca 3f 80 00 00", 1.0f},
      {"text", "a3 61 62 63", "abc"},
      {"invalid utf-8 is bytes", "a3 ff fe fd", rpc::Bytes{0xFF, 0xFE, 0xFD}},
      {"surrogate is bytes", "a3 ed a0 80", rpc::Bytes{0xED, 0xA0, 0x80}},
      {"str8", "d9 01 61", "a"},
      {"bin16", "c5 00 01 09", rpc::Bytes{9}},
      {"timestamp 32", "d6 ff 00 00 00 3c", Timestamp::FromSeconds(60)},
      {"timestamp 64", "d7 ff 01 31 2d 00 00 00 00 01",
       Timestamp{Timestamp::FromSeconds(1).ticks + 50'000}},
      {"timestamp 96", "c7 0c ff 00 00 00 64 ff ff ff ff ff ff ff ff",
       Timestamp{-Timestamp::kTicksPerSecond + 1}},
      {"nested", "92 91 c0 81 01 80", List{List{Value()}, Map{{Value(std::int8_t{1}), Map{}}}}},
  };
  for (const auto& c : cases) {
    const rpc::Bytes in = Raw(c.hex);
    std::size_t end = 0;
    auto v = MsgUnpacker::Unpack(in, 0, &end);
    ASSERT_TRUE(v.ok()) << c.name << ": " << v.message();
    EXPECT_EQ(*v, c.expected) << c.name;
    EXPECT_EQ(end, in.size()) << c.name;
  }
}

struct ErrorCase {
  const char* name;
  std::string hex;
  std::int32_t length;
  MsgPackCode code;
  std::string message;
};

TEST(MsgUnpackerTest, RefusesBrokenInputWithItsText) {
  const ErrorCase cases[] = {
      {"list cut by input", "92 01", 0, MsgPackCode::kInvalidData,
       "Incomplete msgPack binary data."},
      {"list cut by length", "92 01 02", 2, MsgPackCode::kInsufficient,
       "Invalid msgPack binary: insufficient binary data."},
      {"value cut by length", "81 a1 61 cd 01 02", 5, MsgPackCode::kInsufficient,
       "Invalid msgPack binary: insufficient binary data."},
      {"parallel roots", "01 02", 0, MsgPackCode::kInvalidData,
       "MsgPack binary has parallel roots."},
      {"not a map", "91 01", 0, MsgPackCode::kInvalidData, "MsgPack binary is not dictionary."},
      {"nothing", "", 0, MsgPackCode::kInvalidData, "MsgPack binary is not dictionary."},
      {"text past input", "81 a1 61 a5 61", 0, MsgPackCode::kInvalidData,
       "Incomplete msgPack binary data."},
      {"0xc1", "81 a1 61 c1", 0, MsgPackCode::kUnrecognizedData,
       "Unrecognized msgPack binary data. first byte: 0xC1"},
      {"repeated key", "82 01 01 01 02", 0, MsgPackCode::kDuplicateKey,
       "An item with the same key has already been added."},
      {"fixext 4", "81 01 d6 01 00 00 00 00", 0, MsgPackCode::kUnsupportedType,
       "Unsupported msgPack fix ext 4 format. type 1"},
      {"fixext 8", "81 01 d7 fe", 0, MsgPackCode::kUnsupportedType,
       "Unsupported msgPack fix ext 8 format. type -2"},
      {"fixext 1", "81 01 d4 05 00", 0, MsgPackCode::kUnsupportedType,
       "Unsupported msgPack fix ext 1 format. type 5"},
      {"fixext 2", "81 01 d5 ff", 0, MsgPackCode::kUnsupportedType,
       "Unsupported msgPack fix ext 2 format. type -1"},
      {"fixext 16", "81 01 d8 ff", 0, MsgPackCode::kUnsupportedType,
       "Unsupported msgPack fix ext 16 format. type -1"},
      {"ext8", "81 01 c7 08 ff", 0, MsgPackCode::kUnsupportedType,
       "Unsupported msgPack ext8 format. type -1, data length: 8"},
      {"ext16", "81 01 c8 00 01 03", 0, MsgPackCode::kUnsupportedType,
       "Unsupported msgPack ext16 format. type 3"},
      {"ext32", "81 01 c9 00 00 00 01 83", 0, MsgPackCode::kUnsupportedType,
       "Unsupported msgPack ext32 format. type -125"},
      {"timestamp past year 9999", "81 01 c7 0c ff 00 00 00 00 7f ff ff ff ff ff ff ff", 0,
       MsgPackCode::kInvalidData, "MsgPack timestamp is out of range."},
      // A count far beyond the input reserves nothing and ends at the input's end.
      {"huge list count", "81 01 dd ff ff ff ff 01", 0, MsgPackCode::kInvalidData,
       "Incomplete msgPack binary data."},
      {"huge map count", "df ff ff ff ff 01", 0, MsgPackCode::kInvalidData,
       "Incomplete msgPack binary data."},
      {"huge text", "81 01 db ff ff ff ff 61", 0, MsgPackCode::kInvalidData,
       "Incomplete msgPack binary data."},
  };
  for (const auto& c : cases) {
    const auto r = MsgUnpacker::Unpack(Raw(c.hex), 0, c.length);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(engine::CodeOf<MsgPackCode>(r.status()), c.code) << c.name;
    EXPECT_EQ(r.message(), c.message) << c.name;
  }
  std::size_t end = 0;
  EXPECT_EQ(MsgUnpacker::Unpack(rpc::Bytes{}, 0, &end).message(), "MsgPack binary is empty.");
}

TEST(MsgUnpackerTest, BoundsTheNestingOfContainers) {
  rpc::Bytes deep(MsgUnpacker::kMaxDepth, 0x91);
  deep.insert(deep.begin(), {0x81, 0x01});
  deep.push_back(0x01);
  auto r = MsgUnpacker::Unpack(deep);
  EXPECT_EQ(r.message(), "MsgPack binary nests containers too deeply.");
  deep.erase(deep.begin() + 2);  // one level less fits
  EXPECT_TRUE(MsgUnpacker::Unpack(deep).ok());
}

Map SampleMap() {
  Map inner{{Value("n"), Value(std::int8_t{-5})}, {Value("t"), Value(Timestamp::FromSeconds(7))}};
  return Map{
      {Value("code"), Value(std::uint16_t{20003})},
      {Value("ex"), Value("time out")},
      {Value(std::int8_t{1}), Value(List{Value(true), Value(), Value(2.5), Value(1.5f)})},
      {Value("big"), Value(std::uint64_t{1} << 40)},
      {Value("neg"), Value(std::int32_t{-70000})},
      {Value("bin"), Value(rpc::Bytes{1, 2, 3})},
      {Value("long"), Value(std::string(300, 'z'))},
      {Value("map"), Value(inner)},
  };
}

// The reference decoder reads what we write, value by value.
TEST(MsgPackReferenceTest, ReferenceReadsOurMap) {
  const std::string bytes = Packed(SampleMap());
  msgpack::object_handle oh = msgpack::unpack(bytes.data(), bytes.size());
  const msgpack::object& o = oh.get();
  ASSERT_EQ(o.type, msgpack::type::MAP);
  ASSERT_EQ(o.via.map.size, SampleMap().size());
  std::map<std::string, msgpack::object> byKey;
  for (std::uint32_t i = 0; i < o.via.map.size; ++i) {
    const auto& kv = o.via.map.ptr[i];
    if (kv.key.type == msgpack::type::STR) byKey[kv.key.as<std::string>()] = kv.val;
  }
  EXPECT_EQ(byKey["code"].as<int>(), 20003);
  EXPECT_EQ(byKey["ex"].as<std::string>(), "time out");
  EXPECT_EQ(byKey["big"].as<std::uint64_t>(), std::uint64_t{1} << 40);
  EXPECT_EQ(byKey["neg"].as<int>(), -70000);
  EXPECT_EQ(byKey["long"].as<std::string>(), std::string(300, 'z'));
  EXPECT_EQ(byKey["bin"].type, msgpack::type::BIN);
  const auto inner = byKey["map"].as<std::map<std::string, msgpack::object>>();
  EXPECT_EQ(inner.at("t").type, msgpack::type::EXT);
  EXPECT_EQ(inner.at("t").via.ext.type(), -1);
}

// We read what the reference writes, and writing it again gives the same bytes.
TEST(MsgPackReferenceTest, WeReadTheReferenceMap) {
  msgpack::sbuffer buf;
  msgpack::packer<msgpack::sbuffer> pk(buf);
  pk.pack_map(5);
  pk.pack(std::string("code")), pk.pack(20003);
  pk.pack(std::string("neg")), pk.pack(-70000);
  pk.pack(std::string("list")), pk.pack(std::vector<int>{1, 300, -1});
  pk.pack(std::string("d")), pk.pack(2.5);
  pk.pack(std::string("s")), pk.pack(std::string(40, 'q'));
  const rpc::Bytes in(buf.data(), buf.data() + buf.size());
  auto m = MsgUnpacker::Unpack(in);
  ASSERT_TRUE(m.ok()) << m.message();
  EXPECT_EQ(m->at(Value("code")), Value(std::uint16_t{20003}));
  EXPECT_EQ(m->at(Value("neg")), Value(std::int32_t{-70000}));
  EXPECT_EQ(m->at(Value("list")),
            Value(List{Value(std::int8_t{1}), Value(std::uint16_t{300}), Value(std::int8_t{-1})}));
  EXPECT_EQ(m->at(Value("d")), Value(2.5));
  EXPECT_EQ(m->at(Value("s")), Value(std::string(40, 'q')));
  auto again = MsgUnpacker::Unpack(Raw(Hex(Packed(*m))));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(Value(*again), Value(*m));
}

TEST(MsgPackRoundTripTest, OurMapComesBackEqual) {
  const std::string bytes = Packed(SampleMap());
  auto back = MsgUnpacker::Unpack(rpc::Bytes(bytes.begin(), bytes.end()));
  ASSERT_TRUE(back.ok()) << back.message();
  EXPECT_EQ(Value(*back), Value(SampleMap()));
}

}  // namespace
}  // namespace rpc
