#include "net/mem_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "foundation/flog.h"

namespace net {

IStream::IStream(bool inputStream) : m_IsReading(inputStream) {
  s_AllocateCount.fetch_add(1, std::memory_order_relaxed);
}

MemStream::MemStream(bool inputStream) : MemStream(kDefaultSize, inputStream) {}

MemStream::MemStream(int len, bool inputStream)
    : IStream(inputStream), m_Buffer(static_cast<std::size_t>(std::max(len, 0))) {
  m_DataSize = static_cast<int>(m_Buffer.size());
}

MemStream::MemStream(std::span<const std::uint8_t> buf, int len, bool setPos0) : IStream(true) {
  const std::size_t n = std::min(buf.size(), static_cast<std::size_t>(std::max(len, 0)));
  m_Buffer.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n));
  m_DataSize = static_cast<int>(m_Buffer.size());
  m_Pos = setPos0 ? 0 : kHeaderSize;
}

MemStream::MemStream(std::span<const std::uint8_t> buf, int len, int offsetPos) : IStream(true) {
  const std::size_t want = static_cast<std::size_t>(std::max(len, 0));
  m_Buffer.assign(want + kHeaderSize, 0);
  const std::size_t from = static_cast<std::size_t>(std::max(offsetPos, 0));
  if (from < buf.size()) {
    const std::size_t n = std::min(want, buf.size() - from);
    std::memcpy(m_Buffer.data() + kHeaderSize, buf.data() + from, n);
  }
  m_DataSize = static_cast<int>(m_Buffer.size());
}

MemStream::MemStream(std::vector<std::uint8_t> buf) : IStream(true) { SetData(std::move(buf)); }

void MemStream::SetData(std::vector<std::uint8_t> buf) {
  SetInOut(true);
  m_Buffer = std::move(buf);
  m_Pos = 0;
  m_DataSize = static_cast<int>(m_Buffer.size());
}

int MemStream::Remaining() const {
  const int end = std::min(m_DataSize, static_cast<int>(m_Buffer.size()));
  return m_Pos < end ? end - m_Pos : 0;
}

bool MemStream::ReadBytes(void* out, int n) {
  if (n <= 0) return true;
  if (Remaining() < n) return false;
  std::memcpy(out, m_Buffer.data() + m_Pos, static_cast<std::size_t>(n));
  m_Pos += n;
  return true;
}

void MemStream::WriteBytes(const void* in, int n) {
  if (n <= 0) return;
  IncreaseBufferIfNecessary(static_cast<std::uint32_t>(n));
  std::memcpy(m_Buffer.data() + m_Pos, in, static_cast<std::size_t>(n));
  m_Pos += n;
}

template <class T>
void MemStream::SerialLe(T& value) {
  using U = std::make_unsigned_t<T>;
  std::uint8_t bytes[sizeof(T)];
  if (IsReading()) {
    if (!ReadBytes(bytes, sizeof(T))) return;
    U v = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    value = static_cast<T>(v);
  } else {
    const U v = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    WriteBytes(bytes, sizeof(T));
  }
}

void MemStream::Serial(std::int32_t& value) { SerialLe(value); }
void MemStream::Serial(std::uint32_t& value) { SerialLe(value); }
void MemStream::Serial(std::int16_t& value) { SerialLe(value); }
void MemStream::Serial(std::uint16_t& value) { SerialLe(value); }
void MemStream::Serial(std::uint8_t& value) { SerialLe(value); }
void MemStream::Serial(std::uint64_t& value) { SerialLe(value); }

void MemStream::Serial(bool& value) {
  std::uint8_t b = value ? 1 : 0;
  if (IsReading()) {
    if (ReadBytes(&b, 1)) value = b != 0;
  } else {
    WriteBytes(&b, 1);
  }
}

void MemStream::SerialBit(bool& value) { MemStream::Serial(value); }

void MemStream::Serial(float& value) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  const int before = m_Pos;
  Serial(bits);
  if (IsReading() && m_Pos != before) value = std::bit_cast<float>(bits);
}

// Through the 64-bit operation of the stream's own kind (eight bytes here, two halves in a bit
// stream).
void MemStream::Serial(double& value) {
  auto bits = std::bit_cast<std::uint64_t>(value);
  const std::uint64_t old = bits;
  Serial(bits);
  if (IsReading() && bits != old) value = std::bit_cast<double>(bits);
}

engine::Status MemStream::CheckCount(std::int32_t count, int unitBits, StreamCode code) const {
  if (count < 0 ||
      static_cast<std::int64_t>(count) * unitBits > static_cast<std::int64_t>(Remaining()) * 8) {
    return Failure(code);
  }
  return {};
}

engine::Status MemStream::Serial(std::string& value) {
  if (!IsReading()) {
    auto n = static_cast<std::int32_t>(value.size());
    Serial(n);
    WriteBytes(value.data(), n);
    return {};
  }
  std::int32_t n = 0;
  if (Remaining() < 4) return Failure(StreamCode::kStringOutOfStream);
  Serial(n);
  if (auto s = CheckCount(n, 8, StreamCode::kStringOutOfStream); !s) {
    foundation::FLog::LogError(foundation::LogManager::LogMode_Type_Engine,
                               "Serial String: strLen {0} totalLen {1} pos {2}", n, Length(),
                               GetPos());
    return s;
  }
  value.assign(reinterpret_cast<const char*>(m_Buffer.data() + m_Pos), static_cast<std::size_t>(n));
  m_Pos += n;
  return {};
}

engine::Status MemStream::SerialArray(std::vector<std::uint8_t>& value) {
  if (!IsReading()) {
    auto n = static_cast<std::int32_t>(value.size());
    Serial(n);
    WriteBytes(value.data(), n);
    return {};
  }
  std::int32_t n = 0;
  if (Remaining() < 4) return Failure(StreamCode::kCountOutOfStream);
  Serial(n);
  if (auto s = CheckCount(n, 8, StreamCode::kCountOutOfStream); !s) return s;
  value.assign(m_Buffer.begin() + m_Pos, m_Buffer.begin() + m_Pos + n);
  m_Pos += n;
  return {};
}

engine::Status MemStream::Serial(MemoryStream& value) { return SerialArray(value); }

namespace {

// An int count, then each element through the stream's own operation.
template <class S, class V>
engine::Status SerialContOf(S& stream, V& values, int minElementBits) {
  if (!stream.IsReading()) {
    auto n = static_cast<std::int32_t>(values.size());
    stream.Serial(n);
    for (std::size_t i = 0; i < values.size(); ++i) {
      typename V::value_type v = values[i];
      stream.Serial(v);
    }
    return {};
  }
  const int before = stream.GetPos();
  std::int32_t n = -1;
  stream.Serial(n);
  if (stream.GetPos() == before) return Failure(StreamCode::kCountOutOfStream);
  if (auto s = stream.CheckCount(n, minElementBits); !s) return s;
  V out(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i < out.size(); ++i) {
    typename V::value_type v{};
    stream.Serial(v);
    out[i] = v;
  }
  values = std::move(out);
  return {};
}

}  // namespace

engine::Status MemStream::SerialCont(std::vector<std::int32_t>& values) {
  return SerialContOf(*this, values, 32);
}
engine::Status MemStream::SerialCont(std::vector<std::uint32_t>& values) {
  return SerialContOf(*this, values, 32);
}
engine::Status MemStream::SerialCont(std::vector<bool>& values) {
  return SerialContOf(*this, values, 1);
}

engine::Status MemStream::SerialBuffer(std::vector<std::uint8_t>& buf, std::uint32_t start,
                                       std::uint32_t len) {
  if (len == 0) return {};
  if (static_cast<std::uint64_t>(start) + len > buf.size()) return Failure(StreamCode::kBadRange);
  if (!IsReading()) {
    WriteBytes(buf.data() + start, static_cast<int>(len));
    return {};
  }
  if (static_cast<std::int64_t>(len) > Remaining()) return Failure(StreamCode::kCountOutOfStream);
  ReadBytes(buf.data() + start, static_cast<int>(len));
  return {};
}

// Both go through the stream's own count and block operations, so a bit stream writes the count
// as 32 bits and the bytes 8 bits each.
engine::Status MemStream::SerialBufferWithSize(std::vector<std::uint8_t>& buf, std::uint32_t start,
                                               std::uint32_t len) {
  if (!IsReading()) {
    if (static_cast<std::uint64_t>(start) + len > buf.size()) return Failure(StreamCode::kBadRange);
    Serial(len);
    return SerialBuffer(buf, start, len);
  }
  const int before = GetPos();
  std::uint32_t count = 0;
  Serial(count);
  if (GetPos() == before) return Failure(StreamCode::kCountOutOfStream);
  if (count > len) return Failure(StreamCode::kBadRange);
  return SerialBuffer(buf, start, count);
}

engine::Status MemStream::SerialMemStream(MemStream& stream) {
  if (!IsReading()) {
    const auto& from = stream.Buffer();
    // A copy, so a stream may write itself; a buffer without a body (even shorter than the length
    // slot) gives an empty block.
    std::vector<std::uint8_t> body;
    if (from.size() > kHeaderSize) {
      const std::size_t n = std::min<std::size_t>(stream.Length(), from.size() - kHeaderSize);
      body.assign(from.begin() + kHeaderSize,
                  from.begin() + kHeaderSize + static_cast<std::ptrdiff_t>(n));
    }
    const std::size_t n = body.size();
    auto count = static_cast<std::int32_t>(n);
    Serial(count);
    return SerialBuffer(body, 0, static_cast<std::uint32_t>(n));
  }
  const int before = GetPos();
  std::int32_t count = 0;
  Serial(count);
  if (GetPos() == before) return Failure(StreamCode::kCountOutOfStream);
  if (auto s = CheckCount(count, 8); !s) return s;
  std::vector<std::uint8_t> body(static_cast<std::size_t>(count));
  if (auto s = SerialBuffer(body, 0, static_cast<std::uint32_t>(count)); !s) return s;
  std::uint8_t* to = stream.BufferToFill(static_cast<std::uint32_t>(count));
  if (count > 0) std::memcpy(to + kHeaderSize, body.data(), body.size());
  stream.SetPos(kHeaderSize);
  return {};
}

engine::Status MemStream::SerialUnicodeString(std::u16string& value) {
  if (!IsReading()) {
    auto n = static_cast<std::uint32_t>(value.size());
    Serial(n);
    for (char16_t c : value) {
      auto u = static_cast<std::uint16_t>(c);
      Serial(u);
    }
    return {};
  }
  std::uint32_t n = 0;
  if (Remaining() < 4) return Failure(StreamCode::kUnicodeOutOfStream);
  Serial(n);
  if (static_cast<std::uint64_t>(n) * 2 > static_cast<std::uint64_t>(Remaining())) {
    return Failure(StreamCode::kUnicodeOutOfStream,
                   "unicode str outof stream, " + std::to_string(n) + " > " +
                       std::to_string(Length()) + " - " + std::to_string(GetPos()));
  }
  std::u16string out(n, u'\0');
  for (auto& c : out) {
    std::uint16_t u = 0;
    Serial(u);
    c = static_cast<char16_t>(u);
  }
  value = std::move(out);
  return {};
}

std::uint32_t MemStream::Length() const {
  const int n = IsReading() ? m_DataSize - kHeaderSize : m_Pos - kHeaderSize;
  return n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

std::uint32_t MemStream::BufferLengthR() const {
  return m_Buffer.size() > 4 ? static_cast<std::uint32_t>(m_Buffer.size() - 4) : 0;
}

void MemStream::Invert() {
  if (!IsReading()) {
    SetInOut(true);
    m_Pos = kHeaderSize;
  } else {
    SetInOut(false);
    m_Pos = static_cast<int>(BufferLengthR());
  }
}

std::uint8_t* MemStream::BufferToFill(std::uint32_t size) {
  const std::size_t need = static_cast<std::size_t>(size) + kHeaderSize;
  if (m_Buffer.size() < need) m_Buffer.resize(need, 0);
  m_Pos = m_DataSize = static_cast<int>(need);
  return m_Buffer.data();
}

void MemStream::Move(int length) {
  const int len = static_cast<int>(Length());
  m_Pos = std::clamp(m_Pos + length, 0, len);
}

void MemStream::FixMsg() {
  const std::uint32_t n = Length();
  if (m_Buffer.size() < 4) m_Buffer.resize(4, 0);
  for (int i = 0; i < 4; ++i)
    m_Buffer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
}

void MemStream::IncreaseBufferIfNecessary(std::uint32_t len) {
  const std::size_t need = static_cast<std::size_t>(m_Pos) + len;
  if (m_Buffer.size() < need) {
    ResizeBuffer(static_cast<std::uint32_t>(len + 2 * m_Buffer.size()));
  }
}

void MemStream::ResizeBuffer(std::uint32_t size) {
  const bool dataWasWhole = m_DataSize == static_cast<int>(m_Buffer.size());
  std::vector<std::uint8_t> grown(size, 0);
  const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(std::max(m_Pos, 0)),
                                                 std::min<std::size_t>(size, m_Buffer.size()));
  std::memcpy(grown.data(), m_Buffer.data(), keep);
  m_Buffer = std::move(grown);
  if (dataWasWhole || m_DataSize > static_cast<int>(size)) m_DataSize = static_cast<int>(size);
}

}  // namespace net
