// Dynamic values, the content of every payload map: null, boolean, signed and unsigned integers of
// 8 to 64 bits (width and signedness kept), 32- and 64-bit floats, text, byte arrays, timestamps,
// lists and maps. Map keys are compared by kind and value; a map keeps no order a peer relies on.
// Plain values: one thread at a time; copies own their content.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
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

 private:
  iterator LowerBound(const Value& key);
  std::vector<value_type> m_entries;
};

class Value {
 public:
  // The order of the alternatives below.
  enum class Kind {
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
  using Storage =
      std::variant<std::monostate, bool, std::int8_t, std::int16_t, std::int32_t, std::int64_t,
                   std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, float, double,
                   std::string, Bytes, Timestamp, List, Map>;

  Value() = default;
  Value(std::nullptr_t) {}                            // NOLINT: implicit, as payload literals read
  Value(bool v) : m_v(v) {}                           // NOLINT
  Value(float v) : m_v(v) {}                          // NOLINT
  Value(double v) : m_v(v) {}                         // NOLINT
  Value(std::string v) : m_v(std::move(v)) {}         // NOLINT
  Value(std::string_view v) : m_v(std::string(v)) {}  // NOLINT
  Value(const char* v) : m_v(std::string(v)) {}       // NOLINT
  Value(Bytes v) : m_v(std::move(v)) {}               // NOLINT
  Value(Timestamp v) : m_v(v) {}                      // NOLINT
  Value(List v) : m_v(std::move(v)) {}                // NOLINT
  Value(Map v) : m_v(std::move(v)) {}                 // NOLINT
  // A 16-bit character is carried as an unsigned 16-bit integer.
  Value(char16_t v) : m_v(static_cast<std::uint16_t>(v)) {}  // NOLINT
  // Any other integer keeps its width and signedness.
  template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t>)
      Value(T v)
      : m_v(Widen(v)) {}  // NOLINT

  // A tuple's components in order, carried as a list.
  template <class... T>
  static Value Tuple(T&&... components) {
    return Value(List{Value(std::forward<T>(components))...});
  }

  Kind kind() const { return static_cast<Kind>(m_v.index()); }
  bool IsNull() const { return kind() == Kind::kNull; }
  bool IsInteger() const { return kind() >= Kind::kInt8 && kind() <= Kind::kUInt64; }
  template <class T>
  const T* If() const {
    return std::get_if<T>(&m_v);
  }
  template <class T>
  T* If() {
    return std::get_if<T>(&m_v);
  }
  const Storage& storage() const { return m_v; }
  // Replaces the content with a T made from `args`, in place.
  template <class T, class... A>
  T& Emplace(A&&... args) {
    return m_v.template emplace<T>(std::forward<A>(args)...);
  }

  friend bool operator==(const Value& a, const Value& b) { return Compare(a, b) == 0; }
  // -1, 0 or 1 in the order of ValueLess.
  static int Compare(const Value& a, const Value& b);

 private:
  template <class T>
  static Storage Widen(T v) {
    if constexpr (std::is_signed_v<T>) {
      if constexpr (sizeof(T) == 1) return static_cast<std::int8_t>(v);
      if constexpr (sizeof(T) == 2) return static_cast<std::int16_t>(v);
      if constexpr (sizeof(T) == 4) return static_cast<std::int32_t>(v);
      if constexpr (sizeof(T) == 8) return static_cast<std::int64_t>(v);
    } else {
      if constexpr (sizeof(T) == 1) return static_cast<std::uint8_t>(v);
      if constexpr (sizeof(T) == 2) return static_cast<std::uint16_t>(v);
      if constexpr (sizeof(T) == 4) return static_cast<std::uint32_t>(v);
      if constexpr (sizeof(T) == 8) return static_cast<std::uint64_t>(v);
    }
  }

  Storage m_v;
};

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
