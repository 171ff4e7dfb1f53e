// FLog: the static logging facade of host code. Each call names a module id (an integer naming
// the area that writes; LogManager::LogMode_Type_Engine, -1, for the engine's own lines) and a
// text, or a composite format ("{0}", "{1}", ... placeholders) with its values, and hands the line
// to the log manager at its level.
//
// Any thread. A call whose level or module is switched off returns after two reads and builds
// nothing (the format is only filled for lines that pass). No state; nothing returned is owned.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/log_manager.h"

namespace foundation {

// One value of a composite format, viewed or converted without allocating where it can.
class FormatArg {
 public:
  enum class Kind { Text, Char, Signed, Unsigned, Floating, Bool };

  FormatArg(std::string_view v) : m_Kind(Kind::Text), m_Text(v) {}
  FormatArg(const std::string& v) : m_Kind(Kind::Text), m_Text(v) {}
  FormatArg(const char* v) : m_Kind(Kind::Text), m_Text(v ? std::string_view(v) : "") {}
  FormatArg(std::nullptr_t) : m_Kind(Kind::Text) {}
  FormatArg(bool v) : m_Kind(Kind::Bool), m_Unsigned(v ? 1 : 0) {}
  FormatArg(char v) : m_Kind(Kind::Char), m_Char(v) {}
  template <std::signed_integral T>
    requires(!std::same_as<T, char> && !std::same_as<T, bool>)
  FormatArg(T v) : m_Kind(Kind::Signed), m_Signed(v) {}
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  FormatArg(T v) : m_Kind(Kind::Unsigned), m_Unsigned(v) {}
  FormatArg(float v) : m_Kind(Kind::Floating), m_Double(v), m_IsFloat(true) {}
  FormatArg(double v) : m_Kind(Kind::Floating), m_Double(v) {}
  // An exception formats as its message.
  FormatArg(const std::exception& e) : m_Kind(Kind::Text), m_Text(e.what()) {}
  template <class E>
    requires std::is_enum_v<E>
  FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}

  // Appends the value's text: decimal numbers (floating values in their shortest round-trip
  // form), "True"/"False" for booleans.
  void AppendTo(std::string& out) const;

 private:
  Kind m_Kind;
  std::string_view m_Text;
  std::int64_t m_Signed = 0;
  std::uint64_t m_Unsigned = 0;
  double m_Double = 0;
  bool m_IsFloat = false;
  char m_Char = 0;
};

class FLog {
 public:
  static void Log(int logType, std::string_view logStr) {
    LogManager::Write(logType, PLOG_LEVEL_LOG, logStr, true);
  }
  static void LogWarning(int logType, std::string_view logStr) {
    LogManager::Write(logType, PLOG_LEVEL_WARNING, logStr, true);
  }
  static void LogError(int logType, std::string_view logStr) {
    LogManager::Write(logType, PLOG_LEVEL_ERROR, logStr, true);
  }
  static void LogException(int logType, std::string_view logStr) {
    LogManager::Write(logType, PLOG_LEVEL_EXCEPTION, logStr, true);
  }

  template <class A, class... R>
  static void Log(int logType, std::string_view format, const A& a, const R&... rest) {
    Formatted(logType, PLOG_LEVEL_LOG, format, {FormatArg(a), FormatArg(rest)...});
  }
  template <class A, class... R>
  static void LogWarning(int logType, std::string_view format, const A& a, const R&... rest) {
    Formatted(logType, PLOG_LEVEL_WARNING, format, {FormatArg(a), FormatArg(rest)...});
  }
  template <class A, class... R>
  static void LogError(int logType, std::string_view format, const A& a, const R&... rest) {
    Formatted(logType, PLOG_LEVEL_ERROR, format, {FormatArg(a), FormatArg(rest)...});
  }
  template <class A, class... R>
  static void LogException(int logType, std::string_view format, const A& a, const R&... rest) {
    Formatted(logType, PLOG_LEVEL_EXCEPTION, format, {FormatArg(a), FormatArg(rest)...});
  }

  // Composite formatting: "{n}" is replaced by value n, "{{" and "}}" give single braces. A
  // placeholder that is malformed or names a missing value is kept as it stands; alignment and
  // format parts ("{0,5}", "{0:x}") are accepted and ignored.
  static std::string Format(std::string_view format, std::initializer_list<FormatArg> values);

  // Form URL encoding, character by character: ASCII letters, digits and "-_.!*()" unchanged, a
  // space as "+", everything else as "%xx" per UTF-8 byte (lower-case hexadecimal). With
  // bToUpper, each encoded character is upper-cased and every "+" of the result becomes "%2B".
  // Bytes that are not valid UTF-8 encode as the replacement character U+FFFD. `encoding` is not
  // used (the text is UTF-8).
  static std::string UrlEncode(std::string_view strSrc, std::string_view encoding, bool bToUpper);

 private:
  static void Formatted(int logType, int level, std::string_view format,
                        std::initializer_list<FormatArg> values) {
    if (!LogManager::WouldLog(logType, level)) return;
    LogManager::Write(logType, level, Format(format, values), true);
  }
};

}  // namespace foundation
