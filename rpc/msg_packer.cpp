#include "rpc/msg_packer.h"

#include <bit>
#include <cstring>

namespace rpc {

namespace {

void Put(Bytes& out, std::uint8_t b) { out.push_back(b); }

template <class T>
void PutBig(Bytes& out, T v) {
  using U = std::make_unsigned_t<T>;
  const auto u = static_cast<U>(v);
  for (int shift = (sizeof(U) - 1) * 8; shift >= 0; shift -= 8) {
    out.push_back(static_cast<std::uint8_t>(u >> shift));
  }
}

void PackUInteger(Bytes& out, std::uint64_t u) {
  if (u < 128) {
    Put(out, static_cast<std::uint8_t>(u));
  } else if (u < 256) {
    Put(out, 0xCC), Put(out, static_cast<std::uint8_t>(u));
  } else if (u <= 0xFFFF) {
    Put(out, 0xCD), PutBig(out, static_cast<std::uint16_t>(u));
  } else if (u <= 0xFFFFFFFF) {
    Put(out, 0xCE), PutBig(out, static_cast<std::uint32_t>(u));
  } else {
    Put(out, 0xCF), PutBig(out, u);
  }
}

void PackInteger(Bytes& out, std::int64_t v) {
  if (v >= 0) {
    PackUInteger(out, static_cast<std::uint64_t>(v));
  } else if (v >= -32) {
    Put(out, static_cast<std::uint8_t>(v));
  } else if (v >= -128) {
    Put(out, 0xD0), PutBig(out, static_cast<std::int8_t>(v));
  } else if (v >= -32768) {
    Put(out, 0xD1), PutBig(out, static_cast<std::int16_t>(v));
  } else if (v >= -2147483648LL) {
    Put(out, 0xD2), PutBig(out, static_cast<std::int32_t>(v));
  } else {
    Put(out, 0xD3), PutBig(out, v);
  }
}

void PackString(Bytes& out, std::string_view s) {
  const std::size_t n = s.size();
  if (n < 32) {
    Put(out, static_cast<std::uint8_t>(0xA0 | n));
  } else if (n < 256) {
    Put(out, 0xD9), Put(out, static_cast<std::uint8_t>(n));
  } else if (n < 65536) {
    Put(out, 0xDA), PutBig(out, static_cast<std::uint16_t>(n));
  } else {
    Put(out, 0xDB), PutBig(out, static_cast<std::uint32_t>(n));
  }
  out.insert(out.end(), s.begin(), s.end());
}

void PackBinary(Bytes& out, const Bytes& b) {
  const std::size_t n = b.size();
  if (n < 256) {
    Put(out, 0xC4), Put(out, static_cast<std::uint8_t>(n));
  } else if (n < 65536) {
    Put(out, 0xC5), PutBig(out, static_cast<std::uint16_t>(n));
  } else {
    Put(out, 0xC6), PutBig(out, static_cast<std::uint32_t>(n));
  }
  out.insert(out.end(), b.begin(), b.end());
}

void PackContainerHeader(Bytes& out, std::size_t n, std::uint8_t fix, std::uint8_t c16,
                         std::uint8_t c32) {
  if (n < 16) {
    Put(out, static_cast<std::uint8_t>(fix | n));
  } else if (n < 65536) {
    Put(out, c16), PutBig(out, static_cast<std::uint16_t>(n));
  } else {
    Put(out, c32), PutBig(out, static_cast<std::uint32_t>(n));
  }
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void PackTimestamp(Bytes& out, Timestamp t) {
  const std::int64_t s = FloorDiv(t.ticks, Timestamp::kTicksPerSecond);
  const std::int64_t ms = FloorDiv(t.ticks, 10'000) - s * 1000;
  const auto ns = static_cast<std::uint32_t>(ms * 1'000'000);
  if (s >= 0 && s <= 0xFFFFFFFFLL && ns == 0) {
    Put(out, 0xD6), Put(out, 0xFF), PutBig(out, static_cast<std::uint32_t>(s));
  } else if (s >= 0 && s < (1LL << 34)) {
    Put(out, 0xD7), Put(out, 0xFF);
    PutBig(out, (static_cast<std::uint64_t>(ns) << 34) | static_cast<std::uint64_t>(s));
  } else {
    Put(out, 0xC7), Put(out, 0x0C), Put(out, 0xFF);
    PutBig(out, ns);
    PutBig(out, s);
  }
}

}  // namespace

void MsgPacker::Pack(Bytes& stream, const Value& value) {
  using Kind = Value::Kind;
  switch (value.kind()) {
    case Kind::kNull:
      PackNull(stream);
      return;
    case Kind::kBool:
      Put(stream, value.As<bool>() ? 0xC3 : 0xC2);
      return;
    case Kind::kInt8:
      PackInteger(stream, value.As<std::int8_t>());
      return;
    case Kind::kInt16:
      PackInteger(stream, value.As<std::int16_t>());
      return;
    case Kind::kInt32:
      PackInteger(stream, value.As<std::int32_t>());
      return;
    case Kind::kInt64:
      PackInteger(stream, value.As<std::int64_t>());
      return;
    case Kind::kUInt8:
      PackUInteger(stream, value.As<std::uint8_t>());
      return;
    case Kind::kUInt16:
      PackUInteger(stream, value.As<std::uint16_t>());
      return;
    case Kind::kUInt32:
      PackUInteger(stream, value.As<std::uint32_t>());
      return;
    case Kind::kUInt64:
      PackUInteger(stream, value.As<std::uint64_t>());
      return;
    case Kind::kFloat:
      Put(stream, 0xCA), PutBig(stream, std::bit_cast<std::uint32_t>(value.As<float>()));
      return;
    case Kind::kDouble:
      Put(stream, 0xCB), PutBig(stream, std::bit_cast<std::uint64_t>(value.As<double>()));
      return;
    case Kind::kText:
      PackString(stream, value.Text());
      return;
    case Kind::kBinary:
      PackBinary(stream, value.As<Bytes>());
      return;
    case Kind::kTimestamp:
      PackTimestamp(stream, value.As<Timestamp>());
      return;
    case Kind::kList: {
      const List& list = value.As<List>();
      PackContainerHeader(stream, list.size(), 0x90, 0xDC, 0xDD);
      for (const Value& e : list) Pack(stream, e);
      return;
    }
    case Kind::kMap:
      Pack(stream, value.As<Map>());
      return;
  }
}

void MsgPacker::Pack(Bytes& stream, const Map& map) {
  PackContainerHeader(stream, map.size(), 0x80, 0xDE, 0xDF);
  for (const auto& [k, v] : map) {
    Pack(stream, k);
    Pack(stream, v);
  }
}

}  // namespace rpc
