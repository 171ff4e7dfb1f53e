// Bundle: a string-keyed property bag of values of any type, in insertion order; BitHelper: bit
// set, reset and test on integers of every width.
//
// Bundle is not thread-safe (one thread at a time); BitHelper is pure. Values are stored by copy.
#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace foundation {

class Bundle {
 public:
  Bundle() = default;
  virtual ~Bundle() = default;

  bool Contains(std::string_view key) const { return Find(key) != nullptr; }
  template <class T>
  bool Contains(std::string_view key) const {
    const std::any* v = Find(key);
    return v && std::any_cast<T>(v) != nullptr;
  }
  // The value when present and a T, else T's default (null, 0, false, "").
  template <class T>
  T GetValue(std::string_view key) const {
    const std::any* v = Find(key);
    if (const T* t = v ? std::any_cast<T>(v) : nullptr) return *t;
    return T{};
  }
  // Removes the key, then stores val under it unless val is null (so null removes the key).
  template <class T>
  Bundle& SetValue(std::string_view key, T val) {
    RemoveValue(key);
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
      return *this;
    } else {
      if constexpr (std::is_pointer_v<T>)
        if (val == nullptr) return *this;
      if constexpr (std::is_same_v<std::decay_t<T>, const char*> ||
                    std::is_same_v<std::decay_t<T>, char*>)
        mDict.emplace_back(std::string(key), std::any(std::string(val)));
      else
        mDict.emplace_back(std::string(key), std::any(std::move(val)));
      return *this;
    }
  }
  Bundle& RemoveValue(std::string_view key);
  void Clear() { mDict.clear(); }
  // "[Bundle] : {key:value, key:[a, b]}"
  virtual std::string ToString() const;

 private:
  const std::any* Find(std::string_view key) const;
  std::vector<std::pair<std::string, std::any>> mDict;
};

class BitHelper {
 public:
  // A bit index must lie in 0 .. width - 1; otherwise nothing changes and false comes back.
  template <class T>
  static bool BitSetN(T& data, int nBit) {
    if (!Valid<T>(nBit)) return false;
    data = static_cast<T>(static_cast<U<T>>(data) | (U<T>{1} << nBit));
    return true;
  }
  template <class T>
  static bool BitResetN(T& data, int nBit) {
    if (!Valid<T>(nBit)) return false;
    data = static_cast<T>(static_cast<U<T>>(data) & static_cast<U<T>>(~(U<T>{1} << nBit)));
    return true;
  }
  template <class T>
  static bool BitCheck(T data, int nBit) {
    if (!Valid<T>(nBit)) return false;
    return ((static_cast<U<T>>(data) >> nBit) & 1u) != 0;
  }

 private:
  template <class T>
  using U = std::make_unsigned_t<T>;
  template <class T>
  static constexpr bool Valid(int nBit) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>, "integers only");
    return nBit >= 0 && nBit < static_cast<int>(sizeof(T) * 8);
  }
};

}  // namespace foundation
