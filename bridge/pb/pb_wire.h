// Protocol Buffers wire primitives shared by the pb modules: varints, zigzag, fixed-size values and
// the growable byte buffer that encoders write into. Plain functions and values; any thread, no
// shared state. A `WireBuffer` owns its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace bridge::pb {

enum WireType : uint32_t {
  kWireVarint = 0,
  kWireFixed64 = 1,
  kWireBytes = 2,
  kWireStartGroup = 3,
  kWireEndGroup = 4,
  kWireFixed32 = 5,
};

// Deepest nesting of messages and groups that decode and encode accept (libprotobuf's default).
inline constexpr int kMaxDepth = 100;

inline uint32_t ZigZag32(int32_t v) {
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}
inline uint64_t ZigZag64(int64_t v) {
  return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}
inline int32_t UnZigZag32(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1)); }
inline int64_t UnZigZag64(uint64_t v) { return static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1)); }

inline uint32_t FloatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
inline uint64_t DoubleBits(double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  return u;
}
inline float BitsFloat(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}
inline double BitsDouble(uint64_t u) {
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

inline size_t VarintSize(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// Writes the varint v at p (room for ten bytes) and returns the end.
inline uint8_t* PutVarint(uint8_t* p, uint64_t v) {
  while (v >= 0x80) {
    *p++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<uint8_t>(v);
  return p;
}
inline uint8_t* PutFixed32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
  return p + 4;
}
inline uint8_t* PutFixed64(uint8_t* p, uint64_t v) {
  return PutFixed32(PutFixed32(p, static_cast<uint32_t>(v)), static_cast<uint32_t>(v >> 32));
}

// A growable byte buffer with manual storage, so it can live inside a Lua userdata (freed by its
// __gc) and survive a Lua error raised half way through an encode.
class WireBuffer {
 public:
  WireBuffer() = default;
  WireBuffer(const WireBuffer&) = delete;
  WireBuffer& operator=(const WireBuffer&) = delete;
  ~WireBuffer() { std::free(m_Data); }

  const char* Data() const { return m_Data; }
  char* MutableData() { return m_Data; }
  size_t Size() const { return m_Size; }
  std::string_view View() const { return {m_Data, m_Size}; }
  void Clear() { m_Size = 0; }
  void Release() {
    std::free(m_Data);
    m_Data = nullptr;
    m_Size = m_Capacity = 0;
  }
  void Truncate(size_t size) {
    if (size < m_Size) m_Size = size;
  }

  void Reserve(size_t extra) {
    if (m_Capacity - m_Size >= extra) return;
    Grow(extra);
  }

  // Room for n more bytes: returns where they go; Commit() takes the end of what was written.
  uint8_t* Ensure(size_t n) {
    Reserve(n);
    return reinterpret_cast<uint8_t*>(m_Data + m_Size);
  }
  void Commit(const uint8_t* end) {
    m_Size = static_cast<size_t>(reinterpret_cast<const char*>(end) - m_Data);
  }
  // Room for n more bytes after w, a position of this buffer not yet committed: returns w, or
  // where it went when the storage had to grow. A writer keeping its position in a register
  // (instead of committing after each value) commits it before anyone else writes.
  uint8_t* Room(uint8_t* w, size_t n) {
    if (static_cast<size_t>(m_Data + m_Capacity - reinterpret_cast<char*>(w)) >= n) return w;
    Commit(w);
    return Ensure(n);
  }

  void AddByte(uint8_t b) {
    Reserve(1);
    m_Data[m_Size++] = static_cast<char>(b);
  }
  void AddBytes(const void* p, size_t n) {
    if (n == 0) return;
    Reserve(n);
    std::memcpy(m_Data + m_Size, p, n);
    m_Size += n;
  }
  void AddVarint(uint64_t v) {
    Reserve(10);
    char* out = m_Data + m_Size;
    while (v >= 0x80) {
      *out++ = static_cast<char>(v | 0x80);
      v >>= 7;
    }
    *out++ = static_cast<char>(v);
    m_Size = static_cast<size_t>(out - m_Data);
  }
  void AddTag(uint32_t number, WireType type) {
    AddVarint((static_cast<uint64_t>(number) << 3) | type);
  }
  void AddFixed32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    AddBytes(b, 4);
  }
  void AddFixed64(uint64_t v) {
    AddFixed32(static_cast<uint32_t>(v));
    AddFixed32(static_cast<uint32_t>(v >> 32));
  }
  void AddLengthDelimited(std::string_view s) {
    AddVarint(s.size());
    AddBytes(s.data(), s.size());
  }

  // Inserts the varint length of the bytes written since `start` in front of them; `start` must
  // have been taken after one byte was reserved with AddByte(0) (the common one-byte case costs no
  // move).
  void FinishLength(size_t start) {
    size_t len = m_Size - start;
    size_t need = VarintSize(len);
    if (need > 1) {
      Reserve(need - 1);
      std::memmove(m_Data + start + need - 1, m_Data + start, len);
      m_Size += need - 1;
    }
    char* out = m_Data + start - 1;
    uint64_t v = len;
    while (v >= 0x80) {
      *out++ = static_cast<char>(v | 0x80);
      v >>= 7;
    }
    *out = static_cast<char>(v);
  }

  // Inserts a varint of the length from `offset` to the end at `offset`.
  void InsertLength(size_t offset) {
    size_t len = m_Size - offset;
    size_t need = VarintSize(len);
    Reserve(need);
    std::memmove(m_Data + offset + need, m_Data + offset, len);
    m_Size += need;
    char* out = m_Data + offset;
    uint64_t v = len;
    while (v >= 0x80) {
      *out++ = static_cast<char>(v | 0x80);
      v >>= 7;
    }
    *out = static_cast<char>(v);
  }

 private:
  [[gnu::noinline]] void Grow(size_t extra) {
    size_t want = m_Capacity ? m_Capacity : 64;
    while (want - m_Size < extra) want *= 2;
    void* p = std::realloc(m_Data, want);
    if (!p) throw std::bad_alloc();
    m_Data = static_cast<char*>(p);
    m_Capacity = want;
  }
  char* m_Data = nullptr;
  size_t m_Size = 0;
  size_t m_Capacity = 0;
};

// Reads wire values from [p, end); every read checks the bounds and reports false when the bytes
// are truncated or malformed, leaving the cursor where it was.
class WireReader {
 public:
  WireReader(const char* p, const char* end)
      : m_Pos(reinterpret_cast<const uint8_t*>(p)), m_End(reinterpret_cast<const uint8_t*>(end)) {}

  bool AtEnd() const { return m_Pos >= m_End; }
  size_t Remaining() const { return static_cast<size_t>(m_End - m_Pos); }
  const char* Pos() const { return reinterpret_cast<const char*>(m_Pos); }
  void SetPos(const char* p) { m_Pos = reinterpret_cast<const uint8_t*>(p); }

  bool ReadVarint(uint64_t* out) {
    const uint8_t* p = m_Pos;
    if (p < m_End && *p < 0x80) {  // one byte: most tags and small values
      *out = *p;
      m_Pos = p + 1;
      return true;
    }
    uint64_t v = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      if (p >= m_End) return false;
      uint8_t b = *p++;
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) {
        m_Pos = p;
        *out = v;
        return true;
      }
    }
    return false;  // more than ten bytes
  }
  bool ReadFixed32(uint32_t* out) {
    if (Remaining() < 4) return false;
    *out = static_cast<uint32_t>(m_Pos[0]) | static_cast<uint32_t>(m_Pos[1]) << 8 |
           static_cast<uint32_t>(m_Pos[2]) << 16 | static_cast<uint32_t>(m_Pos[3]) << 24;
    m_Pos += 4;
    return true;
  }
  bool ReadFixed64(uint64_t* out) {
    uint32_t lo = 0, hi = 0;
    if (Remaining() < 8) return false;
    ReadFixed32(&lo);
    ReadFixed32(&hi);
    *out = static_cast<uint64_t>(hi) << 32 | lo;
    return true;
  }
  bool ReadBytes(std::string_view* out) {
    const uint8_t* save = m_Pos;
    uint64_t len;
    if (!ReadVarint(&len)) return false;
    if (len > Remaining()) {
      m_Pos = save;
      return false;
    }
    *out = std::string_view(reinterpret_cast<const char*>(m_Pos), static_cast<size_t>(len));
    m_Pos += len;
    return true;
  }
  bool Skip(size_t n) {
    if (n > Remaining()) return false;
    m_Pos += n;
    return true;
  }

  // Whether the bytes at the cursor begin with the n bytes at p.
  bool StartsWith(const uint8_t* p, size_t n) const {
    if (Remaining() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (m_Pos[i] != p[i]) return false;
    }
    return true;
  }

  // The values of wire type `type` (not a group) in a run at the cursor: the first one (counted
  // even when it cannot be read), and each one after it that the n tag bytes at tag precede.
  int CountRun(uint32_t type, const uint8_t* tag, size_t n) const {
    WireReader in = *this;  // a copy of its own, kept in registers
    int run = 1;
    if (!in.SkipScalar(type)) return run;
    while (in.StartsWith(tag, n)) {
      in.Skip(n);
      if (!in.SkipScalar(type)) break;
      ++run;
    }
    return run;
  }

  // Skips one value of a wire type other than a group; false for groups and unknown types.
  [[gnu::always_inline]] bool SkipScalar(uint32_t type) {
    uint64_t v;
    std::string_view s;
    switch (type) {
      case kWireVarint:
        return ReadVarint(&v);
      case kWireFixed64:
        return Skip(8);
      case kWireBytes:
        return ReadBytes(&s);
      case kWireFixed32:
        return Skip(4);
      default:
        return false;
    }
  }

  // Skips one value of the given wire type (a whole group for kWireStartGroup, up to its end tag
  // with the same number).
  bool SkipValue(uint32_t number, uint32_t type, int depth) {
    uint64_t v;
    uint32_t f;
    std::string_view s;
    switch (type) {
      case kWireVarint:
        return ReadVarint(&v);
      case kWireFixed64:
        return ReadFixed64(&v);
      case kWireBytes:
        return ReadBytes(&s);
      case kWireFixed32:
        return ReadFixed32(&f);
      case kWireStartGroup:
        if (depth >= kMaxDepth) return false;
        for (;;) {
          uint64_t tag;
          if (!ReadVarint(&tag) || tag > UINT32_MAX) return false;
          uint32_t n = static_cast<uint32_t>(tag >> 3), t = static_cast<uint32_t>(tag & 7);
          if (n == 0) return false;
          if (t == kWireEndGroup) return n == number;
          if (!SkipValue(n, t, depth + 1)) return false;
        }
      default:
        return false;
    }
  }

 private:
  const uint8_t* m_Pos;
  const uint8_t* m_End;
};

}  // namespace bridge::pb
