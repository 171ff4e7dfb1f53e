// ErrorRecorder: where the RPC library writes its log lines and the errors of pool tasks; supplied
// by the library's user (every use is skipped when none is set). Called from any library thread:
// an implementation must be thread-safe. RecordedError carries a codec or socket failure as an
// error object for the two-argument form.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rpc {

class ErrorRecorder {
 public:
  virtual ~ErrorRecorder() = default;
  virtual void RecordError(const std::exception& error) = 0;
  virtual void RecordError(std::string_view message) = 0;
  virtual void RecordError(std::string_view message, const std::exception& error) = 0;
};

// A failure of the library's own (a status message, a socket error name) as an error object.
class RecordedError : public std::runtime_error {
 public:
  explicit RecordedError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace rpc
