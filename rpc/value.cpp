/*
 * Implements a variant value's heap-side storage, its ordering, its conversions between kinds, and
 * a map kept as a sorted vector of entries. Copying, moving and releasing work by hand on a
 * union-like store, so each depends on the kind tag matching what was last constructed there. The
 * comparisons here and the map's lookups rely on one another: maps search by value order, and
 * comparing two maps walks their sorted entries. Conversions route integers through one wide form
 * and report a failure as an empty optional. A separate check validates UTF-8 bytes.
 */
#include "rpc/value.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace rpc {

namespace {

// Gives floats a total order, which sorting and binary search need and plain < can't supply once
// NaN appears. NaN equals NaN and comes after every number, infinity included: (NaN, 1) gives 1,
// (1, NaN) gives -1. Zero and negative zero compare equal.
template <class F>
int CompareFloat(F a, F b) {
  const bool na = std::isnan(a);
  const bool nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return a < b ? -1 : (b < a ? 1 : 0);
}

template <class T>
int CompareLess(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A value as a wide integer: the signed or unsigned form it fits, when it is an integer or bool.
struct Wide {
  bool negative = false;
  std::uint64_t magnitude = 0;  // the value itself when not negative
};

// A negative number is kept as its 64-bit two's complement pattern, not its absolute value: -5
// becomes magnitude 2^64 - 5, and casting that back to int64 restores -5. Users of Wide must
// therefore test `negative` before reading `magnitude`. Kinds other than bool and the integers
// give nullopt, so callers can go on to try floats and text.
std::optional<Wide> AsWide(const Value& v) {
  const auto signedWide = [](std::int64_t x) {
    return x < 0 ? Wide{true, static_cast<std::uint64_t>(x)}
                 : Wide{false, static_cast<std::uint64_t>(x)};
  };
  switch (v.kind()) {
    case Value::Kind::kBool:
      return Wide{false, v.As<bool>() ? 1u : 0u};
    case Value::Kind::kInt8:
      return signedWide(v.As<std::int8_t>());
    case Value::Kind::kInt16:
      return signedWide(v.As<std::int16_t>());
    case Value::Kind::kInt32:
      return signedWide(v.As<std::int32_t>());
    case Value::Kind::kInt64:
      return signedWide(v.As<std::int64_t>());
    case Value::Kind::kUInt8:
      return Wide{false, v.As<std::uint8_t>()};
    case Value::Kind::kUInt16:
      return Wide{false, v.As<std::uint16_t>()};
    case Value::Kind::kUInt32:
      return Wide{false, v.As<std::uint32_t>()};
    case Value::Kind::kUInt64:
      return Wide{false, v.As<std::uint64_t>()};
    default:
      return std::nullopt;
  }
}

// Narrows with a range check instead of wrapping. For int8, 200 fails against 127 and -200 fails
// against -128, while -5 passes. Any negative value fails for an unsigned T.
template <class T>
std::optional<T> FromWide(Wide w) {
  if (w.negative) {
    if constexpr (std::is_signed_v<T>) {
      const auto s = static_cast<std::int64_t>(w.magnitude);
      if (s < std::numeric_limits<T>::min()) return std::nullopt;
      return static_cast<T>(s);
    } else {
      return std::nullopt;
    }
  }
  if (w.magnitude > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return std::nullopt;
  return static_cast<T>(w.magnitude);
}

template <class T>
std::optional<T> FromFloating(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  // Rounding happens before the range check, so 2.5 gives 2, 3.5 gives 4, and 127.5 becomes 128,
  // which is then refused for int8.
  const double r = std::nearbyint(d);  // the default rounding: to nearest, halves to even
  // Compare in double: the bounds are exact powers of two (or one less, rounding up to them).
  if (r < static_cast<double>(std::numeric_limits<T>::min())) return std::nullopt;
  // Uses >= against max + 1 because int64's max isn't representable as a double: it rounds to
  // 2^63, and adding 1.0 leaves it there, so 2^63 itself is still refused. For int32 the limit is
  // exactly 2147483648. Without this the cast below could overflow, which is undefined behaviour.
  if (r >= static_cast<double>(std::numeric_limits<T>::max()) + 1.0) return std::nullopt;
  return static_cast<T>(r);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be a decimal number that fits T: "12x", an empty string and "300"
// for uint8 all give nullopt. from_chars accepts neither leading blanks nor a plus sign, hence the
// trimming and the stripping first.
template <class T>
std::optional<T> ParseInteger(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  T out{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return out;
}

std::optional<double> ParseDouble(std::string_view s) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double out = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return out;
}

// Folds only ASCII letters and ignores the locale, which is enough for the words "true" and
// "false".
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// to_chars without a precision writes the shortest text that reads back as the same F, so float
// and double keep separate instantiations: 0.1f prints as 0.1, not as the longer digits it would
// show once widened to double.
template <class F>
std::string FloatText(F f) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

}  // namespace

// Overwrites the text member without freeing anything, so the value must own nothing when this is
// called. The allocation comes first: if it throws, the kind and the flag are still unchanged. The
// buffer has no terminating zero; its length is stored beside it.
void Value::SetLongText(std::string_view v) {
  char* data = new char[v.size()];
  std::memcpy(data, v.data(), v.size());
  m_s.text = LongText{data, v.size()};
  m_kind = Kind::kText;
  m_longText = true;
}

// Makes a deep copy. Placement new is needed because the store holds no live Bytes, List or Map
// yet; plain assignment would run on an unconstructed object. Any earlier content must already
// have been released.
void Value::CopyFrom(const Value& other) {
  switch (other.m_kind) {
    case Kind::kText:
      SetLongText(other.Text());
      break;
    case Kind::kBinary:
      new (&m_s.bytes) Bytes(other.m_s.bytes);
      break;
    case Kind::kList:
      new (&m_s.list) List(other.m_s.list);
      break;
    case Kind::kMap:
      new (&m_s.map) Map(other.m_s.map);
      break;
    default:
      CopyPlain(other);
      break;
  }
}

// The text case takes over the heap pointer without looking at m_longText, so it is meant for a
// source whose text lies in a heap buffer. Clearing the source's flag and inline size ends its
// claim to that buffer, so it has one owner. A binary, list or map source keeps its kind and a
// moved-from object that still needs destroying.
void Value::MoveFrom(Value& other) noexcept {
  switch (other.m_kind) {
    case Kind::kText:
      // The buffer changes hands; the source is left with empty text.
      m_s.text = other.m_s.text;
      other.m_longText = false;
      other.m_inlineSize = 0;
      break;
    case Kind::kBinary:
      new (&m_s.bytes) Bytes(std::move(other.m_s.bytes));
      break;
    case Kind::kList:
      new (&m_s.list) List(std::move(other.m_s.list));
      break;
    case Kind::kMap:
      new (&m_s.map) Map(std::move(other.m_s.map));
      break;
    default:
      CopyPlain(other);
      break;
  }
}

// Ends the life of the content but leaves m_kind and m_longText as they were, so a second call
// without new content would free twice. The text case deletes the pointer unconditionally and thus
// needs text held in a heap buffer.
void Value::Release() noexcept {
  switch (m_kind) {
    case Kind::kText:
      delete[] m_s.text.data;
      break;
    case Kind::kBinary:
      m_s.bytes.~Bytes();
      break;
    case Kind::kList:
      m_s.list.~List();
      break;
    case Kind::kMap:
      m_s.map.~Map();
      break;
    default:
      break;
  }
}

int Value::CompareContent(const Value& a, const Value& b) {
  // Different kinds are ordered by enumerator position, never by numeric value: an int32 1 and an
  // int64 1 are unequal here. Reordering the Kind enumerators would change this order.
  if (a.m_kind != b.m_kind) return a.m_kind < b.m_kind ? -1 : 1;
  switch (a.m_kind) {
    case Kind::kNull:
      return 0;
    case Kind::kBool:
      return CompareLess(a.m_s.b, b.m_s.b);
    case Kind::kInt8:
      return CompareLess(a.m_s.i8, b.m_s.i8);
    case Kind::kInt16:
      return CompareLess(a.m_s.i16, b.m_s.i16);
    case Kind::kInt32:
      return CompareLess(a.m_s.i32, b.m_s.i32);
    case Kind::kInt64:
      return CompareLess(a.m_s.i64, b.m_s.i64);
    case Kind::kUInt8:
      return CompareLess(a.m_s.u8, b.m_s.u8);
    case Kind::kUInt16:
      return CompareLess(a.m_s.u16, b.m_s.u16);
    case Kind::kUInt32:
      return CompareLess(a.m_s.u32, b.m_s.u32);
    case Kind::kUInt64:
      return CompareLess(a.m_s.u64, b.m_s.u64);
    case Kind::kFloat:
      return CompareFloat(a.m_s.f, b.m_s.f);
    case Kind::kDouble:
      return CompareFloat(a.m_s.d, b.m_s.d);
    case Kind::kText: {
      const int c = a.Text().compare(b.Text());
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Kind::kBinary:
      return CompareLess(a.m_s.bytes, b.m_s.bytes);
    case Kind::kTimestamp:
      return CompareLess(a.m_s.t.ticks, b.m_s.t.ticks);
    // Lexicographic: the first differing element decides, and otherwise the shorter list comes
    // first, so [1, 2] precedes [1, 2, 3] and [2] follows both.
    case Kind::kList: {
      const List& x = a.m_s.list;
      const List& y = b.m_s.list;
      for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (const int c = Value::Compare(x[i], y[i]); c != 0) return c;
      }
      return CompareLess(x.size(), y.size());
    }
    // Both maps are in key order, so walking them in step lines up equal keys. A key difference
    // decides before the values are looked at: {1:a, 2:b} precedes {1:a, 3:a} because 2 < 3.
    case Kind::kMap: {
      const Map& x = a.m_s.map;
      const Map& y = b.m_s.map;
      auto i = x.begin();
      auto j = y.begin();
      for (; i != x.end() && j != y.end(); ++i, ++j) {
        if (const int c = Value::Compare(i->first, j->first); c != 0) return c;
        if (const int c = Value::Compare(i->second, j->second); c != 0) return c;
      }
      return CompareLess(x.size(), y.size());
    }
  }
  return 0;
}

bool ValueLess::operator()(const Value& a, const Value& b) const {
  return Value::Compare(a, b) < 0;
}

// Goes through emplace, so the entries may come in any order, and the first of several equal keys
// wins.
Map::Map(std::initializer_list<value_type> entries) {
  for (const auto& e : entries) emplace(e.first, e.second);
}

// Replaces whatever `out` held. Unlike the initializer list, a duplicate key is an error here: the
// result is false and `out` ends up empty.
bool Map::FromEntries(std::vector<value_type> entries, Map* out) {
  out->m_entries = std::move(entries);
  return out->PutInKeyOrder();
}

// Restores the rule every lookup depends on: strictly ascending, unique keys. If the first scan
// reaches the end, each key was less than the next, so no duplicates can exist. Otherwise sorting
// brings equal keys together for the second scan: keys 1, 3, 1 stop at 3 > 1, sort to 1, 1, 3 and
// fail.
bool Map::PutInKeyOrder() {
  const auto keyLess = [](const value_type& a, const value_type& b) {
    return Value::Compare(a.first, b.first) < 0;
  };
  // Maps written by this library come in key order already: check before sorting.
  bool sorted = true;
  for (std::size_t i = 1; i < m_entries.size(); ++i) {
    const int c = Value::Compare(m_entries[i - 1].first, m_entries[i].first);
    if (c == 0) {
      m_entries.clear();
      return false;
    }
    if (c > 0) {
      sorted = false;
      break;
    }
  }
  if (!sorted) {
    std::sort(m_entries.begin(), m_entries.end(), keyLess);
    for (std::size_t i = 1; i < m_entries.size(); ++i) {
      if (Value::Compare(m_entries[i - 1].first, m_entries[i].first) == 0) {
        m_entries.clear();
        return false;
      }
    }
  }
  return true;
}

// Finds the first entry whose key is not less than `key`. That is either the match or the place
// where inserting keeps the order, so emplace and insert_or_assign reuse the iterator.
Map::iterator Map::LowerBound(const Value& key) {
  return std::lower_bound(
      m_entries.begin(), m_entries.end(), key,
      [](const value_type& e, const Value& k) { return Value::Compare(e.first, k) < 0; });
}

Map::iterator Map::find(const Value& key) {
  const auto it = LowerBound(key);
  return it != m_entries.end() && Value::Compare(it->first, key) == 0 ? it : m_entries.end();
}

Map::const_iterator Map::find(const Value& key) const { return const_cast<Map*>(this)->find(key); }

// The key must be present. The assert checks this only in builds without NDEBUG, so use find when
// the key may be missing.
const Value& Map::at(const Value& key) const {
  const auto it = find(key);
  assert(it != end());
  return it->second;
}

// An existing key keeps its old value and the second result is false; use insert_or_assign to
// overwrite. Inserting shifts the later entries, so iterators and references held into the map may
// become invalid.
std::pair<Map::iterator, bool> Map::emplace(Value key, Value value) {
  const auto it = LowerBound(key);
  if (it != m_entries.end() && Value::Compare(it->first, key) == 0) return {it, false};
  return {m_entries.emplace(it, std::move(key), std::move(value)), true};
}

void Map::insert_or_assign(Value key, Value value) {
  const auto it = LowerBound(key);
  if (it != m_entries.end() && Value::Compare(it->first, key) == 0) {
    it->second = std::move(value);
  } else {
    m_entries.emplace(it, std::move(key), std::move(value));
  }
}

// Tries the source kinds in turn and gives nullopt when none fits or the number is out of range.
// Text converts to bool only as "true" or "false" in any case, so "1" fails although the integer 1
// gives true. Bool turns into "True" or "False", which converts back.
template <class T>
std::optional<T> ConvertTo(const Value& v) {
  if constexpr (std::is_same_v<T, bool>) {
    if (const auto* b = v.If<bool>()) return *b;
    if (const auto w = AsWide(v)) return w->magnitude != 0;
    if (const auto* f = v.If<float>()) return *f != 0;
    if (const auto* d = v.If<double>()) return *d != 0;
    if (v.IsText()) {
      const auto t = Trim(v.Text());
      if (EqualsIgnoreCase(t, "true")) return true;
      if (EqualsIgnoreCase(t, "false")) return false;
    }
    return std::nullopt;
  } else if constexpr (std::is_integral_v<T>) {
    if (const auto w = AsWide(v)) return FromWide<T>(*w);
    if (const auto* f = v.If<float>()) return FromFloating<T>(*f);
    if (const auto* d = v.If<double>()) return FromFloating<T>(*d);
    if (v.IsText()) return ParseInteger<T>(v.Text());
    return std::nullopt;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (const auto* f = v.If<float>()) return static_cast<T>(*f);
    if (const auto* d = v.If<double>()) return static_cast<T>(*d);
    if (const auto w = AsWide(v)) {
      return w->negative ? static_cast<T>(static_cast<std::int64_t>(w->magnitude))
                         : static_cast<T>(w->magnitude);
    }
    if (v.IsText()) {
      if (const auto d = ParseDouble(v.Text())) return static_cast<T>(*d);
    }
    return std::nullopt;
  } else {
    static_assert(std::is_same_v<T, std::string>);
    if (v.IsText()) return std::string(v.Text());
    if (const auto* b = v.If<bool>()) return std::string(*b ? "True" : "False");
    if (const auto w = AsWide(v)) {
      return w->negative ? std::to_string(static_cast<std::int64_t>(w->magnitude))
                         : std::to_string(w->magnitude);
    }
    if (const auto* f = v.If<float>()) return FloatText(*f);
    if (const auto* d = v.If<double>()) return FloatText(*d);
    return std::nullopt;
  }
}

// The template body is in this source file, so other translation units can link only against the
// types instantiated here. A new target type needs its own line.
template std::optional<bool> ConvertTo<bool>(const Value&);
template std::optional<std::int8_t> ConvertTo<std::int8_t>(const Value&);
template std::optional<std::int16_t> ConvertTo<std::int16_t>(const Value&);
template std::optional<std::int32_t> ConvertTo<std::int32_t>(const Value&);
template std::optional<std::int64_t> ConvertTo<std::int64_t>(const Value&);
template std::optional<std::uint8_t> ConvertTo<std::uint8_t>(const Value&);
template std::optional<std::uint16_t> ConvertTo<std::uint16_t>(const Value&);
template std::optional<std::uint32_t> ConvertTo<std::uint32_t>(const Value&);
template std::optional<std::uint64_t> ConvertTo<std::uint64_t>(const Value&);
template std::optional<float> ConvertTo<float>(const Value&);
template std::optional<double> ConvertTo<double>(const Value&);
template std::optional<std::string> ConvertTo<std::string>(const Value&);

// Accepts empty input and rejects truncated sequences, stray continuation bytes, overlong forms,
// surrogates and code points above 0x10FFFF.
bool IsStrictUtf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  // ASCII runs, eight bytes at a time.
  while (end - p >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, 8);
    // A set top bit in any of the eight bytes ends the fast loop, whatever the machine's byte
    // order. `p` stays at the start of that block, and the loop below handles everything from
    // there on.
    if ((word & 0x8080808080808080ULL) != 0) break;
    p += 8;
  }
  while (p < end) {
    const unsigned c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int extra = 0;
    unsigned min = 0;
    unsigned cp = 0;
    if ((c & 0xE0) == 0xC0) {
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its `extra` followers must all lie before `end`, otherwise the reads below
    // would run past the buffer.
    if (end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused. E2 82 AC
    // starts with 2, becomes 0x82 and then 0x20AC, which is at least 0x800 and passes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace rpc
