// BitMemStream: the byte stream of the game-server frames, encoding values bit by bit, most
// significant bit first, after the 4-byte length slot. The socket client and the connection use
// this kind only. Length-marked blobs carry the Protocol Buffers bodies: one flag bit, then a
// 7-bit length (blobs of at most 126 bytes, marker 0x80 + length) or a 23-bit length (marker of
// three bytes, big-endian), then the bytes.
//
// Not locked: a stream belongs to one thread at a time. Reads never leave the data: a value with
// too few bits left keeps its old content; strings and blobs that run past the data fail. Writes
// grow the buffer as needed, so a large request fits.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/result.h"
#include "net/frame_reader.h"
#include "net/mem_stream.h"
#include "schema/wire_format.h"

namespace net {

class BitSet;

class BitMemStream final : public MemStream {
 public:
  // The longest blob a marker can hold (23 bits).
  static constexpr std::uint32_t kMaxBlobLength = (1u << 23) - 1;

  explicit BitMemStream(bool inputStream);
  BitMemStream(int len, bool inputStream);
  // Reading over a buffer of len + 4 bytes holding `buf` from position 4.
  BitMemStream(std::span<const std::uint8_t> buf, int len);
  // Same direction, Pos and FreeBits as `other`, over its first Pos + 1 bytes.
  explicit BitMemStream(const BitMemStream& other);
  // A buffer of other's DataSize bytes; Pos, FreeBits and the bytes only when `isString`.
  BitMemStream(const BitMemStream& other, bool isString);
  BitMemStream& operator=(const BitMemStream&) = delete;
  void Clone(const BitMemStream& other);

  using MemStream::Serial;
  void Serial(std::int32_t& value) override;
  void Serial(std::uint32_t& value) override;
  void Serial(std::int16_t& value) override;
  void Serial(std::uint16_t& value) override;
  void Serial(std::uint8_t& value) override;
  void Serial(bool& value) override;
  void Serial(float& value) override;
  void Serial(std::uint64_t& value) override;
  // One field of `nbits` bits (1..64): above 32, the high nbits - 32 bits, then the low 32.
  void Serial(std::uint64_t& value, std::uint32_t nbits);
  // The 64-bit forms: two 32-bit halves, low half first, as Serial(std::uint64_t&). A read with
  // fewer than 64 bits left keeps the old value.
  void Serial(std::int64_t& value);
  void SerialUInt64(std::uint64_t& value);
  // A count or a plain value: the same two halves either way. (A template, so that a call with
  // a bit count of type int still means the field form above.)
  template <std::same_as<bool> B>
  void Serial(std::uint64_t& value, B /*isCount*/) {
    SerialUInt64(value);
  }
  engine::Status Serial(std::string& value) override;
  engine::Status Serial(MemoryStream& value) override;
  engine::Status SerialBuffer(std::vector<std::uint8_t>& buf, std::uint32_t start,
                              std::uint32_t len) override;
  void SerialBit(bool& value) override;
  engine::Status SerialUnicodeString(std::u16string& value) override;
  // The bytes of a memory stream without a marker.
  void SerialMemoryStream(const MemoryStream& value);
  // `nbits` (1..32) bits of `value`; other counts do nothing.
  void InternalSerial(std::uint32_t& value, std::uint32_t nbits, bool resetvalue = true);
  // Fills `bits` from the stream, 32 bits at a time (bits 32k .. 32k + 31 take a 32-bit read,
  // its first bit as bit 32k + 31), the rest in one last read. Reading streams only; with fewer
  // bits left than the set holds nothing is read and the set is left as it was.
  engine::Status ReadBits(BitSet& bits);

  std::uint32_t Length() const override;
  void Invert() override;
  void Clear() override {
    m_Pos = kHeaderSize;
    m_FreeBits = 8;
  }
  std::uint8_t* BufferToFill(std::uint32_t size) override;

  int FreeBits() const { return m_FreeBits; }
  int GetPosInBit() const { return m_Pos * 8 - m_FreeBits - 24; }
  void PrepareNextByte();
  // Pos 4, FreeBits 8, the whole buffer zeroed.
  void Reset();

  // `len` bytes to position 4 (growing the buffer), DataSize len + 4; position and direction kept.
  void LoadBytes(std::span<const std::uint8_t> buf, int start, int len);
  // Takes the frame `reader` has just completed (Step::kFrame) by exchanging buffers with it:
  // the frame's buffer (the length slot, then the body) becomes this stream's, DataSize the
  // body's length + 4, position 4; the reader goes on in this stream's old buffer.
  void TakeFrame(FrameReader& reader) {
    m_DataSize = reader.SwapFrameBuffer(m_Buffer) + kHeaderSize;
    Clear();
  }
  // `buf` as one length-marked blob at position 4; DataSize len + marker + 4.
  engine::Status LoadPbBytes(std::span<const std::uint8_t> buf);
  std::vector<std::uint8_t> WirteToByteArray() const;
  void ReadFromByteArray(std::span<const std::uint8_t> by);
  // ASCII: a byte above 0x7F reads as '?'.
  std::string WirteToString() const;
  void ReadFromString(const std::string& s);
  // One length-marked blob's bytes (reading streams only).
  engine::Result<MemoryStream> ReadByte();
  // The same blob read where it lies in the buffer (valid while the stream is unchanged); a blob
  // that does not start on a byte boundary is copied into `spill` and the view is over that.
  engine::Result<std::span<const std::uint8_t>> ReadByteView(MemoryStream& spill);

  // One length-marked blob decoded as message T (ParseFromArray); reading streams only.
  template <class T>
  engine::Result<T> ReadPB() {
    auto bytes = ReadByte();
    if (!bytes) return bytes.status();
    T message;
    if (!message.ParseFromArray(bytes->data(), static_cast<int>(bytes->size()))) {
      return Failure(StreamCode::kDecodeFailed);
    }
    return message;
  }
  // `pb` encoded by the protocol's wire rules (schema/wire_format.h) and appended as a
  // length-marked blob; writing streams only.
  template <class T>
  engine::Status WirtePB(const T& pb) {
    if (IsReading()) return Failure(StreamCode::kWrongDirection);
    T wire(pb);
    std::string bytes;
    if (!schema::Encode(wire, &bytes)) return Failure(StreamCode::kEncodeFailed);
    MemoryStream blob(bytes.begin(), bytes.end());
    return Serial(blob);
  }

 private:
  std::uint64_t BitsLeft() const;
  int m_FreeBits = 8;
};

}  // namespace net
