// The byte stream family of the game-server frames: IStream (direction and the operation family,
// where the same call reads or writes by the stream's direction) and MemStream (byte-aligned
// little-endian values over a byte buffer). Every buffer keeps its first 4 bytes as the frame's
// length slot, so the data starts at position 4 (FixMsg writes the length there).
//
// Not locked: a stream belongs to one thread at a time. Reads never leave the buffer: a scalar
// read past the end of the data leaves the value unchanged; strings, arrays and blobs whose count
// runs past the data fail with a StreamCode. Writes grow the buffer as needed.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/result.h"
#include "net/stream_code.h"

namespace net {

// An in-memory block of bytes carried whole (a Protocol Buffers blob, a raw payload).
using MemoryStream = std::vector<std::uint8_t>;

class MemStream;

class IStream {
 public:
  explicit IStream(bool inputStream);
  virtual ~IStream() = default;
  IStream(const IStream&) = default;
  IStream& operator=(const IStream&) = default;

  bool IsReading() const { return m_IsReading; }
  void SetInOut(bool inputStream) { m_IsReading = inputStream; }
  // Streams made so far in the process.
  static int AllocateCount() { return s_AllocateCount.load(std::memory_order_relaxed); }

  virtual void Serial(std::int32_t& value) = 0;
  virtual void Serial(std::uint32_t& value) = 0;
  virtual void Serial(std::int16_t& value) = 0;
  virtual void Serial(std::uint16_t& value) = 0;
  virtual void Serial(std::uint8_t& value) = 0;
  virtual void Serial(bool& value) = 0;
  virtual void Serial(float& value) = 0;
  virtual void Serial(double& value) = 0;
  virtual void Serial(std::uint64_t& value) = 0;
  virtual engine::Status Serial(std::string& value) = 0;
  virtual engine::Status Serial(MemoryStream& value) = 0;
  virtual engine::Status SerialCont(std::vector<std::int32_t>& values) = 0;
  virtual engine::Status SerialCont(std::vector<std::uint32_t>& values) = 0;
  virtual engine::Status SerialCont(std::vector<bool>& values) = 0;
  // The bytes buf[start .. start + len) without a count.
  virtual engine::Status SerialBuffer(std::vector<std::uint8_t>& buf, std::uint32_t start,
                                      std::uint32_t len) = 0;
  // A uint count, then the bytes. Writing takes buf[start .. start + len); reading takes a count
  // of at most `len` into buf[start ..].
  virtual engine::Status SerialBufferWithSize(std::vector<std::uint8_t>& buf, std::uint32_t start,
                                              std::uint32_t len) = 0;
  virtual void SerialBit(bool& value) = 0;
  // An int count, then another stream's body (its Length() bytes from position 4). Reading makes
  // the bytes that stream's data (DataSize count + 4) and rewinds it to position 4.
  virtual engine::Status SerialMemStream(MemStream& stream) = 0;
  virtual engine::Status SerialUnicodeString(std::u16string& value) = 0;
  virtual int GetPos() const = 0;
  virtual std::uint32_t Length() const = 0;
  virtual void Invert() = 0;
  virtual void Clear() = 0;
  virtual std::uint8_t* BufferToFill(std::uint32_t size) = 0;

 private:
  static inline std::atomic<int> s_AllocateCount{0};
  bool m_IsReading;
};

class MemStream : public IStream {
 public:
  static constexpr int kDefaultSize = 10240;
  static constexpr int kHeaderSize = 4;

  // A buffer of 10240 bytes (or `len`), position 4.
  explicit MemStream(bool inputStream);
  MemStream(int len, bool inputStream);
  // Reading over a copy of buf's first `len` bytes, position 0 or 4.
  MemStream(std::span<const std::uint8_t> buf, int len, bool setPos0);
  // Reading over `len` bytes copied from buf[offsetPos] to position 4 (as many as buf holds).
  MemStream(std::span<const std::uint8_t> buf, int len, int offsetPos);
  // Reading over `buf` itself, position 0.
  explicit MemStream(std::vector<std::uint8_t> buf);
  void SetData(std::vector<std::uint8_t> buf);

  void Serial(std::int32_t& value) override;
  void Serial(std::uint32_t& value) override;
  void Serial(std::int16_t& value) override;
  void Serial(std::uint16_t& value) override;
  void Serial(std::uint8_t& value) override;
  void Serial(bool& value) override;
  void Serial(float& value) override;
  void Serial(double& value) override;
  void Serial(std::uint64_t& value) override;
  engine::Status Serial(std::string& value) override;
  engine::Status Serial(MemoryStream& value) override;
  engine::Status SerialCont(std::vector<std::int32_t>& values) override;
  engine::Status SerialCont(std::vector<std::uint32_t>& values) override;
  engine::Status SerialCont(std::vector<bool>& values) override;
  engine::Status SerialBuffer(std::vector<std::uint8_t>& buf, std::uint32_t start,
                              std::uint32_t len) override;
  engine::Status SerialBufferWithSize(std::vector<std::uint8_t>& buf, std::uint32_t start,
                                      std::uint32_t len) override;
  void SerialBit(bool& value) override;
  engine::Status SerialMemStream(MemStream& stream) override;
  engine::Status SerialUnicodeString(std::u16string& value) override;
  // An int count, then the bytes.
  engine::Status SerialArray(std::vector<std::uint8_t>& value);

  int GetPos() const override { return m_Pos; }
  std::uint32_t Length() const override;
  void Invert() override;
  void Clear() override { m_Pos = kHeaderSize; }
  std::uint8_t* BufferToFill(std::uint32_t size) override;

  std::vector<std::uint8_t>& Buffer() { return m_Buffer; }
  const std::vector<std::uint8_t>& Buffer() const { return m_Buffer; }
  int DataSize() const { return m_DataSize; }
  void SetPos(int pos) { m_Pos = pos < 0 ? 0 : pos; }
  // Advances, then clamps to 0 .. Length().
  void Move(int length);
  bool End() const { return m_Pos == static_cast<int>(Length()); }
  // Writes Length() into bytes 0..3, least significant byte first.
  void FixMsg();
  std::uint32_t LengthR() const { return m_DataSize > 4 ? m_DataSize - 4 : 0; }
  std::uint32_t LengthS() const { return m_Pos > 4 ? m_Pos - 4 : 0; }
  std::uint32_t BufferLengthR() const;
  // Grows the buffer (to len + 2 x its length) when it cannot take `len` more bytes at Pos.
  void IncreaseBufferIfNecessary(std::uint32_t len);
  // A buffer of `size` bytes holding the first Pos bytes of the old one.
  void ResizeBuffer(std::uint32_t size);
  // Success when `count` elements of at least `unitBits` bits each fit in the data left.
  engine::Status CheckCount(std::int32_t count, int unitBits,
                            StreamCode code = StreamCode::kCountOutOfStream) const;

 protected:
  // Bytes of data left from Pos when reading (never past the buffer).
  int Remaining() const;
  bool ReadBytes(void* out, int n);
  void WriteBytes(const void* in, int n);
  template <class T>
  void SerialLe(T& value);

  std::vector<std::uint8_t> m_Buffer;
  int m_Pos = kHeaderSize;
  int m_DataSize = 0;
};

}  // namespace net
