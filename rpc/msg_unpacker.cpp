#include "rpc/msg_unpacker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rpc {

namespace {

constexpr std::int64_t kMinTimestampSeconds = -62135596800;  // 0001-01-01T00:00:00Z
constexpr std::int64_t kMaxTimestampSeconds = 253402300799;  // 9999-12-31T23:59:59Z

engine::Status Fail(MsgPackCode code, std::string message) {
  return engine::Failure(code, std::move(message));
}

constexpr const char* kIncomplete = "Incomplete msgPack binary data.";

// A slot just handed out holds null: its content is replaced without the general assignment.
void Place(Value* slot, Value&& v) {
  std::destroy_at(slot);
  std::construct_at(slot, std::move(v));
}

// One open container. Its elements are built in place: a list's in the list, a map's entries in
// the map in wire order (put in key order when the map is complete). Capacities are reserved up
// front (never more than the remaining input can fill), so slots handed out never move.
struct Frame {
  bool isMap;
  bool wantKey;
  std::uint64_t remaining;  // values still to decode (keys and values count one each)
  List* list;
  Map* map;
  std::vector<Map::value_type>* entries;  // the map's
};

// The per-value steps (Put, Text, Slot, Filled) are always inlined into the dispatch over the
// first byte: they run once or more for every value.
class Run {
 public:
  Run(std::span<const std::uint8_t> binary, std::size_t begin, std::size_t end)
      : m_data(binary.data()), m_pos(begin), m_end(end) {}

  std::size_t pos() const { return m_pos; }
  bool AtEnd() const { return m_pos >= m_end; }

  // Decodes one value (a container counts with all its content).
  bool Next() {
    do {
      if (!Step()) return false;
    } while (m_depth != 0);
    return true;
  }

  // Decodes what starts at the current position: a scalar, or a container header (the container
  // is then open until its last element is in).
  bool Step() {
    std::uint8_t b = 0;
    if (!Read(&b)) return Incomplete();
    if (b < 0x80) return Put<std::int8_t>(static_cast<std::int8_t>(b));
    if (b < 0x90) return Open(true, b & 0x0F);
    if (b < 0xA0) return Open(false, b & 0x0F);
    if (b < 0xC0) return Text(b & 0x1F);
    if (b >= 0xE0) return Put<std::int8_t>(static_cast<std::int8_t>(b));
    switch (b) {
      case 0xC0:
        return Add(Value());
      case 0xC1:
      case 0xC7:
      case 0xC8:
      case 0xC9:
      case 0xD4:
      case 0xD5:
      case 0xD6:
      case 0xD7:
      case 0xD8:
        return Unusual(b);
      case 0xC2:
        return Put<bool>(false);
      case 0xC3:
        return Put<bool>(true);
      case 0xC4:
        return Binary(1);
      case 0xC5:
        return Binary(2);
      case 0xC6:
        return Binary(4);
      case 0xCA: {
        std::uint32_t u = 0;
        if (!Read(&u)) return Incomplete();
        return Put<float>(std::bit_cast<float>(u));
      }
      case 0xCB: {
        std::uint64_t u = 0;
        if (!Read(&u)) return Incomplete();
        return Put<double>(std::bit_cast<double>(u));
      }
      case 0xCC:
        return Number<std::uint8_t>();
      case 0xCD:
        return Number<std::uint16_t>();
      case 0xCE:
        return Number<std::uint32_t>();
      case 0xCF:
        return Number<std::uint64_t>();
      case 0xD0:
        return Number<std::int8_t>();
      case 0xD1:
        return Number<std::int16_t>();
      case 0xD2:
        return Number<std::int32_t>();
      case 0xD3:
        return Number<std::int64_t>();
      case 0xD9:
      case 0xDA:
      case 0xDB: {
        std::uint32_t n = 0;
        if (!ReadLength(b == 0xD9 ? 1 : b == 0xDA ? 2 : 4, &n)) return Incomplete();
        return Text(n);
      }
      case 0xDC:
      case 0xDD:
      case 0xDE:
      case 0xDF: {
        std::uint32_t n = 0;
        if (!ReadLength(b == 0xDC || b == 0xDE ? 2 : 4, &n)) return Incomplete();
        return Open(b >= 0xDE, n);
      }
      default:
        break;
    }
    return Fail(MsgPackCode::kUnrecognizedData, "Unrecognized msgPack binary data.");
  }

  // The first bytes payloads rarely carry (extensions, timestamps among them, and 0xC1), apart
  // from the common ones so that their texts stay out of the hot dispatch.
  [[gnu::noinline]] bool Unusual(std::uint8_t b) {
    switch (b) {
      case 0xC1:
        return Fail(MsgPackCode::kUnrecognizedData,
                    "Unrecognized msgPack binary data. first byte: 0xC1");
      case 0xC7: {
        std::uint8_t length = 0;
        std::int8_t type = 0;
        if (!Read(&length) || !Read(&type)) return Incomplete();
        if (length != 12 || type != -1) {
          return Fail(MsgPackCode::kUnsupportedType,
                      "Unsupported msgPack ext8 format. type " + std::to_string(type) +
                          ", data length: " + std::to_string(length));
        }
        std::uint32_t ns = 0;
        std::int64_t s = 0;
        if (!Read(&ns) || !Read(&s)) return Incomplete();
        return Time(s, ns);
      }
      case 0xC8:
      case 0xC9: {
        std::uint32_t length = 0;
        bool ok = false;
        if (b == 0xC8) {
          std::uint16_t l16 = 0;
          ok = Read(&l16);
          length = l16;
        } else {
          ok = Read(&length);
        }
        std::int8_t type = 0;
        if (!ok || !Read(&type)) return Incomplete();
        return Fail(MsgPackCode::kUnsupportedType,
                    std::string(b == 0xC8 ? "Unsupported msgPack ext16 format. type "
                                          : "Unsupported msgPack ext32 format. type ") +
                        std::to_string(type));
      }
      case 0xD4:
      case 0xD5:
      case 0xD8: {
        std::int8_t type = 0;
        if (!Read(&type)) return Incomplete();
        const char* text = b == 0xD4   ? "Unsupported msgPack fix ext 1 format. type "
                           : b == 0xD5 ? "Unsupported msgPack fix ext 2 format. type "
                                       : "Unsupported msgPack fix ext 16 format. type ";
        return Fail(MsgPackCode::kUnsupportedType, text + std::to_string(type));
      }
      case 0xD6: {
        std::int8_t type = 0;
        if (!Read(&type)) return Incomplete();
        if (type != -1) {
          return Fail(MsgPackCode::kUnsupportedType,
                      "Unsupported msgPack fix ext 4 format. type " + std::to_string(type));
        }
        std::uint32_t s = 0;
        if (!Read(&s)) return Incomplete();
        return Time(s, 0);
      }
      case 0xD7: {
        std::int8_t type = 0;
        if (!Read(&type)) return Incomplete();
        if (type != -1) {
          return Fail(MsgPackCode::kUnsupportedType,
                      "Unsupported msgPack fix ext 8 format. type " + std::to_string(type));
        }
        std::uint64_t v = 0;
        if (!Read(&v)) return Incomplete();
        return Time(static_cast<std::int64_t>(v & 0x3FFFFFFFFULL),
                    static_cast<std::uint32_t>(v >> 34));
      }
      default:
        break;
    }
    return Fail(MsgPackCode::kUnrecognizedData, "Unrecognized msgPack binary data.");
  }

  bool HasOpenContainer() const { return m_depth != 0; }
  const engine::Status& failure() const { return m_failure; }
  std::optional<Value>& root() { return m_root; }

 private:
  template <class T>
  bool Read(T* out) {
    if (m_end - m_pos < sizeof(T)) return false;
    std::make_unsigned_t<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      u = static_cast<decltype(u)>((u << 8) | m_data[m_pos + i]);
    }
    m_pos += sizeof(T);
    *out = static_cast<T>(u);
    return true;
  }

  bool ReadLength(int width, std::uint32_t* n) {
    if (width == 1) {
      std::uint8_t v = 0;
      if (!Read(&v)) return false;
      *n = v;
    } else if (width == 2) {
      std::uint16_t v = 0;
      if (!Read(&v)) return false;
      *n = v;
    } else {
      if (!Read(n)) return false;
    }
    return true;
  }

  template <class T>
  bool Number() {
    T v{};
    if (!Read(&v)) return Incomplete();
    return Put<T>(v);
  }

  // Places a scalar of kind T.
  template <class T>
  [[gnu::always_inline]] bool Put(T v) {
    if (m_depth != 0) {
      // Made in its place at once (no empty value first).
      Frame& f = m_stack[m_depth - 1];
      if (!f.isMap) {
        if (f.list->size() == f.list->capacity()) return Incomplete();
        f.list->emplace_back(v);
      } else if (f.wantKey) {
        if (f.entries->size() == f.entries->capacity()) return Incomplete();
        f.entries->emplace_back(Value(v), Value());
      } else {
        Place(&f.entries->back().second, Value(v));
      }
      return Filled();
    }
    Value* slot = nullptr;
    if (!Slot(&slot)) return false;
    Place(slot, Value(v));
    return Filled();
  }

  [[gnu::always_inline]] bool Text(std::uint32_t n) {
    if (m_end - m_pos < n) return Incomplete();
    const auto* p = m_data + m_pos;
    m_pos += n;
    const std::string_view bytes(reinterpret_cast<const char*>(p), n);
    Value* slot = nullptr;
    if (!Slot(&slot)) return false;
    if (IsStrictUtf8(bytes)) {
      slot->AssignText(bytes);
    } else {
      slot->AssignBytes(p, n);
    }
    return Filled();
  }

  bool Binary(int width) {
    std::uint32_t n = 0;
    if (!ReadLength(width, &n)) return Incomplete();
    if (m_end - m_pos < n) return Incomplete();
    const auto* p = m_data + m_pos;
    m_pos += n;
    return Add(Value(Bytes(p, p + n)));
  }

  bool Time(std::int64_t seconds, std::uint32_t nanoseconds) {
    if (seconds < kMinTimestampSeconds || seconds > kMaxTimestampSeconds) {
      return Fail(MsgPackCode::kInvalidData, "MsgPack timestamp is out of range.");
    }
    return Add(Value(Timestamp{seconds * Timestamp::kTicksPerSecond + nanoseconds / 100}));
  }

  bool Open(bool isMap, std::uint32_t n) {
    Value* slot = nullptr;
    if (!Slot(&slot)) return false;
    if (n == 0) {
      if (isMap) {
        slot->MakeMap();
      } else {
        slot->MakeList();
      }
      return Filled();
    }
    if (m_depth >= MsgUnpacker::kMaxDepth) {
      return Fail(MsgPackCode::kInvalidData, "MsgPack binary nests containers too deeply.");
    }
    // Every element takes at least one byte: never reserve more than the input can still hold.
    const std::size_t left = m_end - m_pos;
    Frame& f = m_stack[m_depth++];
    f.isMap = isMap;
    f.wantKey = true;
    f.remaining = isMap ? 2ULL * n : n;
    if (isMap) {
      f.map = &slot->MakeMap();
      f.entries = &f.map->UnorderedEntries();
      f.entries->reserve(std::min<std::size_t>(n, left / 2));
    } else {
      f.list = &slot->MakeList();
      f.list->reserve(std::min<std::size_t>(n, left));
    }
    return true;
  }

  // The place of the next value: the root, the next list element, or a map's next key or value.
  [[gnu::always_inline]] bool Slot(Value** out) {
    if (m_depth == 0) {
      if (m_root) return Fail(MsgPackCode::kInvalidData, "MsgPack binary has parallel roots.");
      *out = &m_root.emplace();
      return true;
    }
    Frame& f = m_stack[m_depth - 1];
    if (!f.isMap) {
      // More elements than the input could hold when the container opened.
      if (f.list->size() == f.list->capacity()) return Incomplete();
      *out = &f.list->emplace_back();
    } else if (f.wantKey) {
      if (f.entries->size() == f.entries->capacity()) return Incomplete();
      *out = &f.entries->emplace_back().first;
    } else {
      *out = &f.entries->back().second;
    }
    return true;
  }

  // After a value was placed: counts it and closes every container it completes.
  [[gnu::always_inline]] bool Filled() {
    while (m_depth != 0) {
      Frame& f = m_stack[m_depth - 1];
      if (f.isMap) f.wantKey = !f.wantKey;
      if (--f.remaining != 0) return true;
      if (f.isMap) {
        if (!f.map->PutInKeyOrder()) {
          return Fail(MsgPackCode::kDuplicateKey,
                      "An item with the same key has already been added.");
        }
      }
      --m_depth;
    }
    return true;
  }

  bool Add(Value v) {
    Value* slot = nullptr;
    if (!Slot(&slot)) return false;
    Place(slot, std::move(v));
    return Filled();
  }

  [[gnu::noinline]] bool Fail(MsgPackCode code, std::string message) {
    m_failure = engine::Failure(code, std::move(message));
    return false;
  }
  [[gnu::noinline]] bool Incomplete() { return Fail(MsgPackCode::kInvalidData, kIncomplete); }

  engine::Status m_failure;
  const std::uint8_t* m_data;
  std::size_t m_pos;
  std::size_t m_end;
  // Open containers, innermost last (left uninitialised past m_depth).
  std::array<Frame, MsgUnpacker::kMaxDepth> m_stack;
  std::size_t m_depth = 0;
  std::optional<Value> m_root;
};

}  // namespace

engine::Result<Map> MsgUnpacker::Unpack(std::span<const std::uint8_t> binary, std::size_t offset,
                                        std::int32_t length) {
  const std::size_t size = binary.size();
  offset = std::min(offset, size);
  std::size_t end = size;
  if (length > 0) end = std::min(size, offset + static_cast<std::size_t>(length));
  const auto insufficient = [] {
    return Fail(MsgPackCode::kInsufficient, "Invalid msgPack binary: insufficient binary data.");
  };
  Run run(binary, offset, end);
  while (!run.AtEnd()) {
    if (!run.Next()) {
      // A window cut short by `length` leaves its open container without its content; reads
      // never go past the window into what follows it.
      if (end < size && run.HasOpenContainer() && run.failure().message() == kIncomplete) {
        return insufficient();
      }
      return run.failure();
    }
  }
  if (run.HasOpenContainer()) return insufficient();
  if (!run.root() || !run.root()->If<Map>()) {
    return Fail(MsgPackCode::kInvalidData, "MsgPack binary is not dictionary.");
  }
  return std::move(*run.root()->If<Map>());
}

engine::Result<Value> MsgUnpacker::Unpack(std::span<const std::uint8_t> binary, std::size_t offset,
                                          std::size_t* endOffset) {
  if (binary.empty()) return Fail(MsgPackCode::kInvalidData, "MsgPack binary is empty.");
  Run run(binary, std::min(offset, binary.size()), binary.size());
  if (!run.Next()) return run.failure();
  if (endOffset) *endOffset = run.pos();
  return std::move(*run.root());
}

}  // namespace rpc
