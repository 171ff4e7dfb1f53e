// A blocking transfer (libcurl) for worker threads that stream a body to a sink of their own.
// It takes the host's shared transfer options (engine/transfer_options.h): http and https only,
// redirects only to those, the CA file it is given.
//
// BlockingWebRequest performs one request on the calling thread and returns when it has ended.
// Meant for worker threads (it never touches engine objects); a main-thread caller would stall
// the frame. The body reaches the sink in pieces of at most `blockSize` bytes on the calling
// thread; the sink answers false to stop the transfer (the result is then Stopped). Owned by the
// caller; one Perform() per object, not shared between threads.
//
//   engine::BlockingWebRequest head(url, "HEAD");
//   head.Perform();
//   if (head.result() == engine::WebRequest::Result::Success) ... head.GetResponseHeader(...)
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/web_request.h"

namespace engine {

class BlockingWebRequest {
 public:
  // false stops the transfer after this piece.
  using Sink = std::function<bool(std::string_view piece)>;

  // `method` is "GET" or "HEAD" (a HEAD asks for the headers only).
  BlockingWebRequest(std::string url, std::string method = "GET");

  // Settable before Perform().
  // Time allowed to connect, in milliseconds (0: the shared kConnectTimeoutMs).
  void set_responseTimeoutMs(long ms) { m_responseTimeoutMs = ms; }
  // Time without any byte received after which the transfer ends, in milliseconds (0: none).
  void set_readWriteTimeoutMs(long ms) { m_readWriteTimeoutMs = ms; }
  // The largest piece handed to the sink (libcurl's receive buffer; at least 1024).
  void set_blockSize(std::size_t bytes) { m_blockSize = bytes; }
  // Asks for the body from byte `offset` to its end ("Range: bytes=<offset>-").
  void set_rangeFrom(std::int64_t offset) { m_rangeFrom = offset; }
  // Refused (error line) when the name or value holds a line break.
  void SetRequestHeader(std::string_view name, std::string_view value);
  // The trusted certificates (WebRequest::TrustedCaFile(), read on the main thread); empty: the
  // system's trust store.
  void set_caFile(std::string caFile) { m_caFile = std::move(caFile); }
  // Without a sink the body is dropped.
  void set_sink(Sink sink) { m_sink = std::move(sink); }

  enum class Result { NotSent, Success, ConnectionError, ProtocolError, Stopped };
  // Sends the request and returns when the transfer ended. A second call does nothing.
  Result Perform();

  Result result() const { return m_result; }
  // Empty on success; "HTTP/1.1 404 Not Found" for a ProtocolError (status >= 400); libcurl's
  // text for a ConnectionError; "Stopped by the receiver" when the sink stopped it.
  const std::string& error() const { return m_error; }
  long responseCode() const { return m_responseCode; }
  // By lower-case name; empty when absent.
  std::string GetResponseHeader(std::string_view name) const;
  // The value of "Content-Length", -1 when absent or not a number.
  std::int64_t contentLength() const;

 private:
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user);

  std::string m_url;
  std::string m_method;
  std::string m_caFile;
  long m_responseTimeoutMs = 0;
  long m_readWriteTimeoutMs = 0;
  std::size_t m_blockSize = 0;
  std::int64_t m_rangeFrom = -1;
  std::vector<std::pair<std::string, std::string>> m_headers;
  Sink m_sink;

  Result m_result = Result::NotSent;
  std::string m_error;
  long m_responseCode = 0;
  std::string m_statusLine;
  std::map<std::string, std::string> m_responseHeaders;
  bool m_stopped = false;
};

}  // namespace engine
