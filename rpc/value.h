// Dynamic values, the content of every payload map: null, boolean, signed and unsigned integers of
// 8 to 64 bits (width and signedness kept), 32- and 64-bit floats, text, byte arrays, timestamps,
// lists and maps. Map keys are compared by kind and value; a map keeps no order a peer relies on.
// A value takes 32 bytes: its kind and its content, with numbers and texts of up to kInlineText
// bytes held in place and longer texts, byte arrays, lists and maps owning their storage.
// Plain values: one thread at a time; copies own their content.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace rpc {

using Bytes = std::vector<std::uint8_t>;

// A UTC point in time, in 100-nanosecond ticks since 1970-01-01T00:00:00Z.
struct Timestamp {
  std::int64_t ticks = 0;
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;
  static Timestamp FromSeconds(std::int64_t seconds) { return {seconds * kTicksPerSecond}; }
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

class Value;
using List = std::vector<Value>;

// Orders values by kind, then by content (NaN after every other float and equal to itself).
struct ValueLess {
  bool operator()(const Value& a, const Value& b) const;
};

// A map from value to value, kept sorted by key (ValueLess) in one array: look-ups are binary
// searches, iteration runs in key order, each key is present once.
class Map {
 public:
  using value_type = std::pair<Value, Value>;
  using iterator = std::vector<value_type>::iterator;
  using const_iterator = std::vector<value_type>::const_iterator;

  Map() = default;
  // Entries in any order; of a key given twice the first is kept.
  Map(std::initializer_list<value_type> entries);
  // Takes entries in any order; false (and an empty map) when a key is given twice.
  static bool FromEntries(std::vector<value_type> entries, Map* out);

  std::size_t size() const;
  bool empty() const;
  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;

  iterator find(const Value& key);
  const_iterator find(const Value& key) const;
  // The value for `key`, which must be present.
  const Value& at(const Value& key) const;
  // Adds the entry unless the key is present (then nothing changes; the bool is false).
  std::pair<iterator, bool> emplace(Value key, Value value);
  // Adds the entry or replaces the value of the present key.
  void insert_or_assign(Value key, Value value);

  // For decoders: the entries to append to in any order, then PutInKeyOrder once they are all in
  // (false, and an empty map, when a key came twice).
  std::vector<value_type>& UnorderedEntries() { return m_entries; }
  bool PutInKeyOrder();

 private:
  iterator LowerBound(const Value& key);
  std::vector<value_type> m_entries;
};

class Value {
 public:
  // Kinds in the order values of different kinds compare.
  enum class Kind : std::uint8_t {
    kNull,
    kBool,
    kInt8,
    kInt16,
    kInt32,
    kInt64,
    kUInt8,
    kUInt16,
    kUInt32,
    kUInt64,
    kFloat,
    kDouble,
    kText,
    kBinary,
    kTimestamp,
    kList,
    kMap,
  };
  // Texts up to this many bytes are kept inside the value (no allocation).
  static constexpr std::size_t kInlineText = 24;

  Value() noexcept {}
  Value(std::nullptr_t) noexcept {}  // NOLINT: implicit, as payload literals read
  Value(bool v) noexcept : m_kind(Kind::kBool) { m_s.b = v; }                       // NOLINT
  Value(float v) noexcept : m_kind(Kind::kFloat) { m_s.f = v; }                     // NOLINT
  Value(double v) noexcept : m_kind(Kind::kDouble) { m_s.d = v; }                   // NOLINT
  Value(const std::string& v) { SetText(v); }                                       // NOLINT
  Value(std::string_view v) { SetText(v); }                                         // NOLINT
  Value(const char* v) { SetText(v); }                                              // NOLINT
  Value(Bytes v) : m_kind(Kind::kBinary) { new (&m_s.bytes) Bytes(std::move(v)); }  // NOLINT
  Value(Timestamp v) noexcept : m_kind(Kind::kTimestamp) { m_s.t = v; }             // NOLINT
  Value(List v) : m_kind(Kind::kList) { new (&m_s.list) List(std::move(v)); }       // NOLINT
  Value(Map v) : m_kind(Kind::kMap) { new (&m_s.map) Map(std::move(v)); }           // NOLINT
  // A 16-bit character is carried as an unsigned 16-bit integer.
  Value(char16_t v) noexcept : m_kind(Kind::kUInt16) { m_s.u16 = v; }  // NOLINT
  // Any other integer keeps its width and signedness.
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t>)
      Value(T v)
  noexcept {  // NOLINT
    SetInteger(v);
  }

  Value(const Value& other)
      : m_kind(other.m_kind), m_longText(other.m_longText), m_inlineSize(other.m_inlineSize) {
    if (other.IsPlain()) {
      CopyPlain(other);
    } else {
      CopyFrom(other);
    }
  }
  Value(Value&& other) noexcept
      : m_kind(other.m_kind), m_longText(other.m_longText), m_inlineSize(other.m_inlineSize) {
    if (other.IsPlain()) {
      CopyPlain(other);
    } else {
      MoveFrom(other);
    }
  }
  Value& operator=(const Value& other) {
    if (this != &other) *this = Value(other);
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (IsPlain() && other.IsPlain()) {
      m_kind = other.m_kind;
      m_longText = false;
      m_inlineSize = other.m_inlineSize;
      CopyPlain(other);
    } else if (this != &other) {
      // `other` may live inside this value: take it out before letting go of the content.
      Value taken(std::move(other));
      Reset();
      m_kind = taken.m_kind;
      m_longText = taken.m_longText;
      m_inlineSize = taken.m_inlineSize;
      if (taken.IsPlain()) {
        CopyPlain(taken);
      } else {
        MoveFrom(taken);
      }
    }
    return *this;
  }
  ~Value() {
    if (!IsPlain()) Release();
  }

  // A tuple's components in order, carried as a list.
  template <class... T>
  static Value Tuple(T&&... components) {
    return Value(List{Value(std::forward<T>(components))...});
  }

  Kind kind() const { return m_kind; }
  bool IsNull() const { return m_kind == Kind::kNull; }
  bool IsInteger() const { return m_kind >= Kind::kInt8 && m_kind <= Kind::kUInt64; }
  bool IsText() const { return m_kind == Kind::kText; }
  // The text (empty unless IsText()); valid while the value lives unchanged.
  std::string_view Text() const {
    if (m_kind != Kind::kText) return {};
    return m_longText ? std::string_view(m_s.text.data, m_s.text.size)
                      : std::string_view(m_s.inline_text.data(), m_inlineSize);
  }
  // The content when the value is of kind T (bool, the integers, float, double, Bytes,
  // Timestamp, List or Map), otherwise null. Text has Text().
  template <class T>
  const T* If() const {
    return m_kind == KindOf<T>() ? &Member<T>(m_s) : nullptr;
  }
  template <class T>
  T* If() {
    return m_kind == KindOf<T>() ? &Member<T>(m_s) : nullptr;
  }
  // The content of a value known to be of kind T.
  template <class T>
  const T& As() const {
    return Member<T>(m_s);
  }

  // Replace the content with an empty list or map, in place.
  List& MakeList() {
    Reset();
    m_kind = Kind::kList;
    return *new (&m_s.list) List();
  }
  Map& MakeMap() {
    Reset();
    m_kind = Kind::kMap;
    return *new (&m_s.map) Map();
  }
  // Replace the content with a copy of `bytes` as text or as a byte array.
  void AssignText(std::string_view bytes) {
    Reset();
    SetText(bytes);
  }
  void AssignBytes(const std::uint8_t* p, std::size_t n) {
    Reset();
    new (&m_s.bytes) Bytes(p, p + n);
    m_kind = Kind::kBinary;  // only once the bytes are there
  }

  friend bool operator==(const Value& a, const Value& b) { return Compare(a, b) == 0; }
  // -1, 0 or 1 in the order of ValueLess.
  static int Compare(const Value& a, const Value& b) {
    // Text keys are the common case: no dispatch for them.
    if (a.m_kind == Kind::kText && b.m_kind == Kind::kText) {
      const int c = a.Text().compare(b.Text());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return CompareContent(a, b);
  }

 private:
  struct LongText {
    char* data;
    std::size_t size;
  };
  // The content; which member is alive follows from m_kind (and m_longText for text).
  union Storage {
    Storage() noexcept {}
    ~Storage() {}
    bool b;
    std::int8_t i8;
    std::int16_t i16;
    std::int32_t i32;
    std::int64_t i64;
    std::uint8_t u8;
    std::uint16_t u16;
    std::uint32_t u32;
    std::uint64_t u64;
    float f;
    double d;
    Timestamp t;
    std::array<char, kInlineText> inline_text;
    LongText text;
    Bytes bytes;
    List list;
    Map map;
  };
  static_assert(sizeof(Bytes) <= 24 && sizeof(List) <= 24 && sizeof(Map) <= 24);

  template <class T>
  static constexpr Kind KindOf() {
    if constexpr (std::is_same_v<T, bool>) return Kind::kBool;
    if constexpr (std::is_same_v<T, std::int8_t>) return Kind::kInt8;
    if constexpr (std::is_same_v<T, std::int16_t>) return Kind::kInt16;
    if constexpr (std::is_same_v<T, std::int32_t>) return Kind::kInt32;
    if constexpr (std::is_same_v<T, std::int64_t>) return Kind::kInt64;
    if constexpr (std::is_same_v<T, std::uint8_t>) return Kind::kUInt8;
    if constexpr (std::is_same_v<T, std::uint16_t>) return Kind::kUInt16;
    if constexpr (std::is_same_v<T, std::uint32_t>) return Kind::kUInt32;
    if constexpr (std::is_same_v<T, std::uint64_t>) return Kind::kUInt64;
    if constexpr (std::is_same_v<T, float>) return Kind::kFloat;
    if constexpr (std::is_same_v<T, double>) return Kind::kDouble;
    if constexpr (std::is_same_v<T, Bytes>) return Kind::kBinary;
    if constexpr (std::is_same_v<T, Timestamp>) return Kind::kTimestamp;
    if constexpr (std::is_same_v<T, List>) return Kind::kList;
    if constexpr (std::is_same_v<T, Map>) return Kind::kMap;
  }
  template <class T, class S>
  static auto& Member(S& s) {
    static_assert(!std::is_same_v<T, std::string>, "text is read with Text()");
    if constexpr (std::is_same_v<T, bool>) return s.b;
    if constexpr (std::is_same_v<T, std::int8_t>) return s.i8;
    if constexpr (std::is_same_v<T, std::int16_t>) return s.i16;
    if constexpr (std::is_same_v<T, std::int32_t>) return s.i32;
    if constexpr (std::is_same_v<T, std::int64_t>) return s.i64;
    if constexpr (std::is_same_v<T, std::uint8_t>) return s.u8;
    if constexpr (std::is_same_v<T, std::uint16_t>) return s.u16;
    if constexpr (std::is_same_v<T, std::uint32_t>) return s.u32;
    if constexpr (std::is_same_v<T, std::uint64_t>) return s.u64;
    if constexpr (std::is_same_v<T, float>) return s.f;
    if constexpr (std::is_same_v<T, double>) return s.d;
    if constexpr (std::is_same_v<T, Bytes>) return s.bytes;
    if constexpr (std::is_same_v<T, Timestamp>) return s.t;
    if constexpr (std::is_same_v<T, List>) return s.list;
    if constexpr (std::is_same_v<T, Map>) return s.map;
  }

  template <class T>
  void SetInteger(T v) {
    if constexpr (std::is_signed_v<T>) {
      if constexpr (sizeof(T) == 1) m_kind = Kind::kInt8, m_s.i8 = static_cast<std::int8_t>(v);
      if constexpr (sizeof(T) == 2) m_kind = Kind::kInt16, m_s.i16 = static_cast<std::int16_t>(v);
      if constexpr (sizeof(T) == 4) m_kind = Kind::kInt32, m_s.i32 = static_cast<std::int32_t>(v);
      if constexpr (sizeof(T) == 8) m_kind = Kind::kInt64, m_s.i64 = static_cast<std::int64_t>(v);
    } else {
      if constexpr (sizeof(T) == 1) m_kind = Kind::kUInt8, m_s.u8 = static_cast<std::uint8_t>(v);
      if constexpr (sizeof(T) == 2) {
        m_kind = Kind::kUInt16, m_s.u16 = static_cast<std::uint16_t>(v);
      }
      if constexpr (sizeof(T) == 4) {
        m_kind = Kind::kUInt32, m_s.u32 = static_cast<std::uint32_t>(v);
      }
      if constexpr (sizeof(T) == 8) {
        m_kind = Kind::kUInt64, m_s.u64 = static_cast<std::uint64_t>(v);
      }
    }
  }

  // Whether the content is held in the value itself, with nothing to copy deeply or release.
  bool IsPlain() const {
    return m_kind < Kind::kText || m_kind == Kind::kTimestamp ||
           (m_kind == Kind::kText && !m_longText);
  }
  // Starts text content on a value that holds nothing to release (it still holds nothing when the
  // allocation of a long text fails).
  void SetText(std::string_view v) {
    m_kind = Kind::kText;
    if (v.size() <= kInlineText) {
      m_longText = false;
      if (!v.empty()) std::memcpy(m_s.inline_text.data(), v.data(), v.size());
      m_inlineSize = static_cast<std::uint8_t>(v.size());
    } else {
      SetLongText(v);
    }
  }
  // The content of a plain value is its bytes.
  void CopyPlain(const Value& other) noexcept {
    std::memcpy(static_cast<void*>(&m_s), static_cast<const void*>(&other.m_s), sizeof(Storage));
  }
  static int CompareContent(const Value& a, const Value& b);
  void SetLongText(std::string_view v);
  void CopyFrom(const Value& other);
  void MoveFrom(Value& other) noexcept;
  void Release() noexcept;
  void Reset() noexcept {
    if (!IsPlain()) Release();
    m_kind = Kind::kNull;
    m_longText = false;
  }

  Storage m_s;
  Kind m_kind = Kind::kNull;
  bool m_longText = false;
  std::uint8_t m_inlineSize = 0;  // the length of inline text
};

static_assert(sizeof(Value) == 32);

inline std::size_t Map::size() const { return m_entries.size(); }
inline bool Map::empty() const { return m_entries.empty(); }
inline Map::iterator Map::begin() { return m_entries.begin(); }
inline Map::iterator Map::end() { return m_entries.end(); }
inline Map::const_iterator Map::begin() const { return m_entries.begin(); }
inline Map::const_iterator Map::end() const { return m_entries.end(); }

// The general value conversion: between numeric widths and signedness (in range only; floats
// round to the nearest integer, halves to even), between numbers and text (decimal), booleans to
// and from numbers and the texts "True"/"False". Empty when the value does not convert.
template <class T>
std::optional<T> ConvertTo(const Value& v);

extern template std::optional<bool> ConvertTo<bool>(const Value&);
extern template std::optional<std::int8_t> ConvertTo<std::int8_t>(const Value&);
extern template std::optional<std::int16_t> ConvertTo<std::int16_t>(const Value&);
extern template std::optional<std::int32_t> ConvertTo<std::int32_t>(const Value&);
extern template std::optional<std::int64_t> ConvertTo<std::int64_t>(const Value&);
extern template std::optional<std::uint8_t> ConvertTo<std::uint8_t>(const Value&);
extern template std::optional<std::uint16_t> ConvertTo<std::uint16_t>(const Value&);
extern template std::optional<std::uint32_t> ConvertTo<std::uint32_t>(const Value&);
extern template std::optional<std::uint64_t> ConvertTo<std::uint64_t>(const Value&);
extern template std::optional<float> ConvertTo<float>(const Value&);
extern template std::optional<double> ConvertTo<double>(const Value&);
extern template std::optional<std::string> ConvertTo<std::string>(const Value&);

// Whether `bytes` are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsStrictUtf8(std::string_view bytes);

}  // namespace rpc
