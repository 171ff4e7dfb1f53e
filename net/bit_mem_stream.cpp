#include "net/bit_mem_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

#include "foundation/flog.h"
#include "net/bit_set.h"

namespace net {

BitMemStream::BitMemStream(bool inputStream) : MemStream(inputStream) {}

BitMemStream::BitMemStream(int len, bool inputStream) : MemStream(len, inputStream) {}

BitMemStream::BitMemStream(std::span<const std::uint8_t> buf, int len)
    : MemStream(std::max(len, 0) + kHeaderSize, true) {
  const std::size_t n = std::min(buf.size(), static_cast<std::size_t>(std::max(len, 0)));
  if (n > 0) std::memcpy(m_Buffer.data() + kHeaderSize, buf.data(), n);
}

BitMemStream::BitMemStream(const BitMemStream& other)
    : MemStream(other.m_Pos + 1, other.IsReading()) {
  const std::size_t n = std::min(m_Buffer.size(), other.m_Buffer.size());
  if (n > 0) std::memcpy(m_Buffer.data(), other.m_Buffer.data(), n);
  m_Pos = other.m_Pos;
  m_FreeBits = other.m_FreeBits;
}

BitMemStream::BitMemStream(const BitMemStream& other, bool isString)
    : MemStream(other.m_DataSize, other.IsReading()) {
  if (!isString) return;
  const std::size_t n = std::min(m_Buffer.size(), other.m_Buffer.size());
  if (n > 0) std::memcpy(m_Buffer.data(), other.m_Buffer.data(), n);
  m_Pos = other.m_Pos;
  m_FreeBits = other.m_FreeBits;
}

void BitMemStream::Clone(const BitMemStream& other) {
  const std::size_t n =
      std::min<std::size_t>(static_cast<std::size_t>(other.m_DataSize), other.m_Buffer.size());
  m_Buffer.assign(other.m_Buffer.begin(), other.m_Buffer.begin() + static_cast<std::ptrdiff_t>(n));
  m_DataSize = static_cast<int>(m_Buffer.size());
  SetInOut(other.IsReading());
  m_Pos = other.m_Pos;
  m_FreeBits = other.m_FreeBits;
}

std::uint64_t BitMemStream::BitsLeft() const {
  const std::int64_t end =
      std::min<std::int64_t>(m_DataSize, static_cast<std::int64_t>(m_Buffer.size()));
  const std::int64_t left = (end - kHeaderSize) * 8 - GetPosInBit();
  return left > 0 ? static_cast<std::uint64_t>(left) : 0;
}

void BitMemStream::PrepareNextByte() {
  ++m_Pos;
  m_FreeBits = 8;
  if (!IsReading()) {
    IncreaseBufferIfNecessary(1);
    m_Buffer[static_cast<std::size_t>(m_Pos)] = 0;
  }
}

void BitMemStream::InternalSerial(std::uint32_t& value, std::uint32_t nbits, bool resetvalue) {
  if (nbits < 1 || nbits > 32) return;
  if (IsReading()) {
    if (BitsLeft() < nbits) return;
    if (resetvalue) value = 0;
    std::uint32_t left = nbits;
    while (left > 0) {
      const std::uint32_t take =
          std::min<std::uint32_t>(left, static_cast<std::uint32_t>(m_FreeBits));
      const std::uint32_t byte = m_Buffer[static_cast<std::size_t>(m_Pos)];
      const std::uint32_t chunk =
          (byte >> (m_FreeBits - static_cast<int>(take))) & ((1u << take) - 1);
      left -= take;
      value |= chunk << left;
      m_FreeBits -= static_cast<int>(take);
      if (m_FreeBits == 0) PrepareNextByte();
    }
    return;
  }
  IncreaseBufferIfNecessary(1);
  std::uint32_t left = nbits;
  while (left > 0) {
    const std::uint32_t take =
        std::min<std::uint32_t>(left, static_cast<std::uint32_t>(m_FreeBits));
    left -= take;
    const std::uint32_t chunk = (value >> left) & ((1u << take) - 1);
    // A byte begun here starts from zero whatever a reused buffer held.
    if (m_FreeBits == 8) m_Buffer[static_cast<std::size_t>(m_Pos)] = 0;
    m_Buffer[static_cast<std::size_t>(m_Pos)] |=
        static_cast<std::uint8_t>(chunk << (m_FreeBits - static_cast<int>(take)));
    m_FreeBits -= static_cast<int>(take);
    if (m_FreeBits == 0) PrepareNextByte();
  }
}

namespace {

template <class T, std::uint32_t kBits>
void SerialNarrow(BitMemStream& s, T& value) {
  auto v = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<T>>(value));
  s.InternalSerial(v, kBits);
  if (s.IsReading()) value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(v));
}

}  // namespace

void BitMemStream::Serial(std::int32_t& value) { SerialNarrow<std::int32_t, 32>(*this, value); }
void BitMemStream::Serial(std::uint32_t& value) { InternalSerial(value, 32); }
void BitMemStream::Serial(std::int16_t& value) { SerialNarrow<std::int16_t, 16>(*this, value); }
void BitMemStream::Serial(std::uint16_t& value) { SerialNarrow<std::uint16_t, 16>(*this, value); }
void BitMemStream::Serial(std::uint8_t& value) { SerialNarrow<std::uint8_t, 8>(*this, value); }

void BitMemStream::SerialBit(bool& value) {
  std::uint32_t v = value ? 1 : 0;
  InternalSerial(v, 1);
  if (IsReading()) value = v == 1;
}

void BitMemStream::Serial(bool& value) { SerialBit(value); }

void BitMemStream::Serial(float& value) {
  auto v = std::bit_cast<std::uint32_t>(value);
  InternalSerial(v, 32);
  if (IsReading()) value = std::bit_cast<float>(v);
}

void BitMemStream::Serial(std::uint64_t& value) {
  if (IsReading() && BitsLeft() < 64) return;
  auto low = static_cast<std::uint32_t>(value);
  auto high = static_cast<std::uint32_t>(value >> 32);
  InternalSerial(low, 32);
  InternalSerial(high, 32);
  if (IsReading()) value = (static_cast<std::uint64_t>(high) << 32) | low;
}

void BitMemStream::Serial(std::uint64_t& value, std::uint32_t nbits) {
  if (nbits < 1 || nbits > 64) return;
  if (nbits <= 32) {
    auto v = static_cast<std::uint32_t>(value);
    if (IsReading() && BitsLeft() < nbits) return;
    InternalSerial(v, nbits);
    if (IsReading()) value = v;
    return;
  }
  if (IsReading() && BitsLeft() < nbits) return;
  auto high = static_cast<std::uint32_t>(value >> 32);
  auto low = static_cast<std::uint32_t>(value);
  InternalSerial(high, nbits - 32);
  InternalSerial(low, 32);
  if (IsReading()) value = (static_cast<std::uint64_t>(high) << 32) | low;
}

void BitMemStream::SerialUInt64(std::uint64_t& value) { Serial(value); }

void BitMemStream::Serial(std::int64_t& value) {
  auto v = static_cast<std::uint64_t>(value);
  Serial(v);
  if (IsReading()) value = static_cast<std::int64_t>(v);
}

engine::Status BitMemStream::ReadBits(BitSet& bits) {
  if (!IsReading()) return Failure(StreamCode::kWrongDirection);
  const std::uint32_t size = bits.Size();
  if (BitsLeft() < size) return Failure(StreamCode::kCountOutOfStream);
  std::uint32_t start = 0;
  for (; size - start >= BitSet::BitLen; start += BitSet::BitLen) {
    std::uint32_t word = 0;
    InternalSerial(word, BitSet::BitLen);
    bits.SetUint(word, start, BitSet::BitLen);
  }
  if (const std::uint32_t rest = size - start; rest > 0) {
    std::uint32_t word = 0;
    InternalSerial(word, rest);
    bits.SetUint(word, start, rest);
  }
  return {};
}

engine::Status BitMemStream::Serial(std::string& value) {
  if (!IsReading()) {
    auto n = static_cast<std::uint32_t>(value.size());
    InternalSerial(n, 32);
    for (char c : value) {
      auto b = static_cast<std::uint32_t>(static_cast<unsigned char>(c));
      InternalSerial(b, 8);
    }
    return {};
  }
  if (BitsLeft() < 32) return Failure(StreamCode::kStringOutOfStream);
  std::uint32_t raw = 0;
  InternalSerial(raw, 32);
  const auto n = static_cast<std::int32_t>(raw);
  const std::int64_t room = static_cast<std::int64_t>(Length()) - GetPos() + kHeaderSize;
  if (n < 0 || n > room || static_cast<std::uint64_t>(n) * 8 > BitsLeft()) {
    foundation::FLog::LogError(foundation::LogManager::LogMode_Type_Engine,
                               "Serial String: strLen {0} totalLen {1} pos {2}", n, Length(),
                               GetPos());
    return Failure(StreamCode::kStringOutOfStream);
  }
  std::string out(static_cast<std::size_t>(n), '\0');
  for (char& c : out) {
    std::uint32_t b = 0;
    InternalSerial(b, 8);
    c = static_cast<char>(b);
  }
  value = std::move(out);
  return {};
}

engine::Status BitMemStream::SerialUnicodeString(std::u16string& value) {
  if (!IsReading()) {
    auto n = static_cast<std::uint32_t>(value.size());
    InternalSerial(n, 32);
    for (char16_t c : value) {
      auto u = static_cast<std::uint32_t>(c);
      InternalSerial(u, 16);
    }
    return {};
  }
  if (BitsLeft() < 32) return Failure(StreamCode::kUnicodeOutOfStream);
  std::uint32_t n = 0;
  InternalSerial(n, 32);
  if (static_cast<std::uint64_t>(n) * 16 > BitsLeft()) {
    return Failure(StreamCode::kUnicodeOutOfStream,
                   "unicode str outof stream, " + std::to_string(n) + " > " +
                       std::to_string(Length()) + " - " + std::to_string(GetPos()));
  }
  std::u16string out(n, u'\0');
  for (auto& c : out) {
    std::uint32_t u = 0;
    InternalSerial(u, 16);
    c = static_cast<char16_t>(u);
  }
  value = std::move(out);
  return {};
}

engine::Status BitMemStream::Serial(MemoryStream& value) {
  if (!IsReading()) {
    if (value.size() > kMaxBlobLength) return Failure(StreamCode::kBlobTooLong);
    auto n = static_cast<std::uint32_t>(value.size());
    std::uint32_t flag = n <= 126 ? 1 : 0;
    InternalSerial(flag, 1);
    InternalSerial(n, flag ? 7 : 23);
    SerialMemoryStream(value);
    return {};
  }
  MemoryStream spill;
  auto view = ReadByteView(spill);
  if (!view) return view.status();
  if (spill.empty()) {
    value.assign(view->begin(), view->end());
  } else {
    value = std::move(spill);
  }
  return {};
}

engine::Result<std::span<const std::uint8_t>> BitMemStream::ReadByteView(MemoryStream& spill) {
  if (!IsReading()) return Failure(StreamCode::kWrongDirection);
  spill.clear();
  const int pos = m_Pos;
  const int freeBits = m_FreeBits;
  auto fail = [&] {
    m_Pos = pos;
    m_FreeBits = freeBits;
    return Failure(StreamCode::kBlobOutOfStream);
  };
  if (BitsLeft() < 8) return fail();
  std::uint32_t flag = 0;
  InternalSerial(flag, 1);
  const std::uint32_t lenBits = flag ? 7 : 23;
  if (BitsLeft() < lenBits) return fail();
  std::uint32_t n = 0;
  InternalSerial(n, lenBits);
  if (static_cast<std::uint64_t>(n) * 8 > BitsLeft()) return fail();
  if (m_FreeBits == 8) {
    const std::span<const std::uint8_t> view(m_Buffer.data() + m_Pos, n);
    m_Pos += static_cast<int>(n);
    return view;
  }
  spill.resize(n);
  for (auto& b : spill) {
    std::uint32_t v = 0;
    InternalSerial(v, 8);
    b = static_cast<std::uint8_t>(v);
  }
  return std::span<const std::uint8_t>(spill);
}

void BitMemStream::SerialMemoryStream(const MemoryStream& value) {
  if (IsReading()) return;
  if (m_FreeBits == 8) {
    // Byte-aligned: copy, keeping the byte after the data zeroed.
    IncreaseBufferIfNecessary(static_cast<std::uint32_t>(value.size()) + 1);
    if (!value.empty()) std::memcpy(m_Buffer.data() + m_Pos, value.data(), value.size());
    m_Pos += static_cast<int>(value.size());
    m_Buffer[static_cast<std::size_t>(m_Pos)] = 0;
    return;
  }
  for (std::uint8_t b : value) {
    std::uint32_t v = b;
    InternalSerial(v, 8);
  }
}

engine::Status BitMemStream::SerialBuffer(std::vector<std::uint8_t>& buf, std::uint32_t start,
                                          std::uint32_t len) {
  if (len == 0) return {};
  if (static_cast<std::uint64_t>(start) + len > buf.size()) return Failure(StreamCode::kBadRange);
  if (!IsReading()) {
    for (std::uint32_t i = 0; i < len; ++i) {
      std::uint32_t v = buf[start + i];
      InternalSerial(v, 8);
    }
    return {};
  }
  if (static_cast<std::uint64_t>(len) * 8 > BitsLeft())
    return Failure(StreamCode::kCountOutOfStream);
  for (std::uint32_t i = 0; i < len; ++i) {
    std::uint32_t v = 0;
    InternalSerial(v, 8);
    buf[start + i] = static_cast<std::uint8_t>(v);
  }
  return {};
}

std::uint32_t BitMemStream::Length() const {
  if (IsReading()) return MemStream::Length();
  const int n = m_Pos - kHeaderSize + (m_FreeBits < 8 ? 1 : 0);
  return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

void BitMemStream::Invert() {
  if (!IsReading()) {
    SetInOut(true);
    m_Pos = kHeaderSize;
    m_FreeBits = 8;
  } else {
    SetInOut(false);
    m_Pos = std::max(static_cast<int>(m_Buffer.size()) - 5, 0);
  }
}

void BitMemStream::Reset() {
  Clear();
  std::fill(m_Buffer.begin(), m_Buffer.end(), 0);
}

std::uint8_t* BitMemStream::BufferToFill(std::uint32_t size) {
  m_FreeBits = 8;
  return MemStream::BufferToFill(size);
}

void BitMemStream::LoadBytes(std::span<const std::uint8_t> buf, int start, int len) {
  if (len < 0 || start < 0 ||
      static_cast<std::size_t>(start) + static_cast<std::size_t>(len) > buf.size()) {
    len = 0;  // a range outside `buf` loads nothing
  }
  if (static_cast<int>(m_Buffer.size()) - kHeaderSize < len) {
    m_Buffer.assign(static_cast<std::size_t>(len) + kHeaderSize, 0);
  }
  if (len > 0)
    std::memcpy(m_Buffer.data() + kHeaderSize, buf.data() + start, static_cast<std::size_t>(len));
  m_DataSize = len + kHeaderSize;
}

engine::Status BitMemStream::LoadPbBytes(std::span<const std::uint8_t> buf) {
  if (buf.size() > kMaxBlobLength) return Failure(StreamCode::kBlobTooLong);
  const int len = static_cast<int>(buf.size());
  // `buf` may lie in this stream's own buffer (a body read in place from the frame it came in):
  // it is then moved down, never lost to a new buffer.
  const std::less<const std::uint8_t*> before;
  const bool own = !buf.empty() && !before(buf.data(), m_Buffer.data()) &&
                   before(buf.data(), m_Buffer.data() + m_Buffer.size());
  std::vector<std::uint8_t> kept;
  if (static_cast<int>(m_Buffer.size()) - 8 < len) {
    if (own) {
      kept.assign(buf.begin(), buf.end());
      buf = kept;
    }
    m_Buffer.assign(static_cast<std::size_t>(len) + 8, 0);
  }
  const int marker = len <= 126 ? 1 : 3;
  // The bytes first, then the marker, which may overwrite where they were.
  if (len > 0) std::memmove(m_Buffer.data() + kHeaderSize + marker, buf.data(), buf.size());
  if (marker == 1) {
    m_Buffer[kHeaderSize] = static_cast<std::uint8_t>(0x80 + len);
  } else {
    m_Buffer[kHeaderSize] = static_cast<std::uint8_t>(len >> 16);
    m_Buffer[kHeaderSize + 1] = static_cast<std::uint8_t>(len >> 8);
    m_Buffer[kHeaderSize + 2] = static_cast<std::uint8_t>(len);
  }
  m_DataSize = len + marker + kHeaderSize;
  return {};
}

std::vector<std::uint8_t> BitMemStream::WirteToByteArray() const {
  const std::size_t n =
      std::min<std::size_t>(Length(), m_Buffer.size() > 4 ? m_Buffer.size() - 4 : 0);
  return {m_Buffer.begin() + kHeaderSize,
          m_Buffer.begin() + kHeaderSize + static_cast<std::ptrdiff_t>(n)};
}

void BitMemStream::ReadFromByteArray(std::span<const std::uint8_t> by) {
  const std::size_t need = by.size() + kHeaderSize + 1;
  if (m_Buffer.size() < need) m_Buffer.resize(need, 0);
  if (!by.empty()) std::memcpy(m_Buffer.data() + kHeaderSize, by.data(), by.size());
  m_Pos = static_cast<int>(by.size()) + kHeaderSize;
  m_FreeBits = 8;
}

std::string BitMemStream::WirteToString() const {
  std::string out;
  for (std::uint8_t b : WirteToByteArray()) out.push_back(b < 0x80 ? static_cast<char>(b) : '?');
  return out;
}

void BitMemStream::ReadFromString(const std::string& s) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(s.size());
  for (char c : s) {
    const auto b = static_cast<std::uint8_t>(c);
    bytes.push_back(b < 0x80 ? b : static_cast<std::uint8_t>('?'));
  }
  ReadFromByteArray(bytes);
}

engine::Result<MemoryStream> BitMemStream::ReadByte() {
  if (!IsReading()) return Failure(StreamCode::kWrongDirection);
  MemoryStream blob;
  if (auto s = Serial(blob); !s) return s;
  return blob;
}

}  // namespace net
