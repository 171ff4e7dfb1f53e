// Status and Result<T>: how the host's own code reports a failure.
//
// The rule (every layer): a failure is an integer code from the subsystem's own list, 0 meaning
// success, with a message for the log. Where the game's own rules give codes, those are the codes;
// otherwise the subsystem keeps one enumeration of its codes (over int, 0 for success) with a
// function `std::string_view CodeText(Code)` beside it, and makes its failures with
// engine::Failure(code, message) and reads them back with engine::CodeOf<Code>(status). A function
// that can fail returns Status (nothing else to return) or Result<T> (a value on success); both
// are [[nodiscard]]. No out-parameters for errors, no error text as the return value, no
// exceptions for the host's own failures (a script error or a throwing callback is caught at the
// dispatch boundary and becomes a Status there).
//
//   engine::Result<Index> ReadIndex(Source& s);
//   auto index = ReadIndex(source);
//   if (!index) { Debug::LogError(index.status().message()); return index.status(); }
//   Use(*index);
//
// Plain values; any thread.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

// A subsystem's enumeration of failure codes.
template <class Code>
concept CodeList = std::is_enum_v<Code>;

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  // A failure: `code` must not be 0.
  Status(int code, std::string message) : m_code(code), m_message(std::move(message)) {
    assert(code != 0);
  }
  template <CodeList Code>
  Status(Code code, std::string message) : Status(static_cast<int>(code), std::move(message)) {}
  static Status Ok() { return Status(); }

  bool ok() const { return m_code == 0; }
  explicit operator bool() const { return ok(); }
  int code() const { return m_code; }
  const std::string& message() const { return m_message; }

 private:
  int m_code = 0;
  std::string m_message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : m_value(std::move(value)) {}  // NOLINT: implicit, as the success path reads
  Result(Status failure) : m_status(std::move(failure)) {  // NOLINT: implicit, likewise
    assert(!m_status.ok());
  }

  bool ok() const { return m_value.has_value(); }
  explicit operator bool() const { return ok(); }
  // Success (code 0) when a value is held.
  const Status& status() const { return m_status; }
  int code() const { return m_status.code(); }
  const std::string& message() const { return m_status.message(); }

  T& value() & { return *m_value; }
  const T& value() const& { return *m_value; }
  T&& value() && { return std::move(*m_value); }
  T& operator*() & { return *m_value; }
  const T& operator*() const& { return *m_value; }
  T&& operator*() && { return std::move(*m_value); }
  T* operator->() { return &*m_value; }
  const T* operator->() const { return &*m_value; }
  template <class U>
  T value_or(U&& fallback) const& {
    return m_value ? *m_value : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::optional<T> m_value;
  Status m_status;
};

// The failure `code` with `message`, or with the code's own text (CodeText(code), found beside the
// enumeration) when `message` is empty; success when `code` is 0.
template <CodeList Code>
Status Failure(Code code, std::string message = {}) {
  if (static_cast<int>(code) == 0) return Status();
  if (message.empty()) message = std::string(CodeText(code));
  return Status(code, std::move(message));
}

// The code a status holds, as the subsystem's enumeration (its 0 value for success).
template <CodeList Code>
Code CodeOf(const Status& status) {
  return static_cast<Code>(status.code());
}

}  // namespace engine
