// WebRequest: the engine's HTTP client. One request (method, URL, headers, optional body, a
// time-out in whole seconds) is sent with SendWebRequest(); the transfer runs on the engine's
// network worker thread (libcurl) and completes on the main thread inside the frame loop, so
// routines can `co_await *request->SendWebRequest()` and completion callbacks see a finished
// request. The connections are kept alive and reused between requests to the same host.
//
//   auto req = WebRequest::Get("http://127.0.0.1:8080/conf/version.txt");
//   req->set_timeout(3);
//   co_await *req->SendWebRequest();
//   if (req->result() == WebRequest::Result::Success) Use(req->text());
//   else Debug::LogWarning(req->error());
//
// Callback form, when nobody keeps the request: WebRequest::Send(std::move(req), callback) hands
// the request to the engine, which calls callback(request) on the main thread when it completes
// and disposes of the request right after the callback returns.
//
// Threads: every member is main-thread only (SendWebRequest, Send and Abort check it). The
// transfer's end is handed back through the engine's posted tasks (engine/task_queue.h), so a
// request completes at the posted-task step of a frame of the engine that sent it; a request
// whose engine is gone never completes. Ownership: whoever creates a request owns it
// (std::unique_ptr); destroying it (disposal) aborts a transfer in flight, destroys its
// operation (routines waiting on it resume as if it had completed) and runs no callback. The
// operation returned by SendWebRequest() belongs to the request.
//
// Requests handed over with Send belong to a small kept scene object "[WebRequests]" (made by the
// first Send), which disposes of them without callbacks when the engine is destroyed.
//
// Results: Success for a 1xx-3xx answer; ProtocolError for an answer with status 400 or above
// (the body is still downloaded; error() is "HTTP/1.1 404 Not Found" from the status line);
// ConnectionError for anything that gave no answer (refused, name not resolved, time-out:
// error() is libcurl's text, e.g. "Operation timed out after 1000 milliseconds with 0 bytes
// received"); a request aborted with Abort() ends as ConnectionError "Request aborted". error()
// is empty on success.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/async_operation.h"

namespace engine {

class WebRequest;

namespace detail {
struct WebTransfer;
}

// The operation of one sent request.
class WebRequestAsyncOperation final : public AsyncOperation {
 public:
  explicit WebRequestAsyncOperation(WebRequest* request) : m_request(request) {}
  WebRequest* webRequest() const { return m_request; }

 private:
  WebRequest* m_request;
};

// Fields of a form post, sent as "application/x-www-form-urlencoded".
class WWWForm {
 public:
  void AddField(std::string_view name, std::string_view value);
  void AddField(std::string_view name, int value);
  // "a=1&b=x+y": names and values percent-encoded, spaces as "+".
  const std::string& data() const { return m_data; }
  static constexpr std::string_view kContentType = "application/x-www-form-urlencoded";

 private:
  std::string m_data;
};

class WebRequest {
 public:
  enum class Result { InProgress, Success, ConnectionError, ProtocolError };
  using Callback = std::function<void(WebRequest&)>;

  static std::unique_ptr<WebRequest> Get(std::string url);
  // The address of a local path or of an address: `pathOrUrl` as it is when it names a scheme
  // ("http://...", "file://..."), else "file://" followed by the path. Empty stays empty.
  static std::string UrlOf(std::string_view pathOrUrl);
  // A form post.
  static std::unique_ptr<WebRequest> Post(std::string url, const WWWForm& form);
  // A post of `body` with the given content type.
  static std::unique_ptr<WebRequest> Post(std::string url, std::string body,
                                          std::string_view contentType);
  // The CA file that HTTPS answers are checked against: the device profile's setting
  // "Network.CaFile" (a PEM file of trusted certificates), empty when it is not set, which
  // means the system's trust store. The engine's requests read it when a request is sent; the
  // HTTP managers when they start, the downloaders when they start a download and the log upload
  // client at its SetUp. Main thread.
  static std::string TrustedCaFile();
  // Hands `request` to the engine, sends it, calls `done` on the main thread when it completes
  // and then disposes of it. A request already sent is refused (error line; `done` not called).
  static void Send(std::unique_ptr<WebRequest> request, Callback done);

  WebRequest(std::string url, std::string method);
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Settable until the request is sent.
  const std::string& url() const { return m_url; }
  void set_url(std::string url);
  const std::string& method() const { return m_method; }
  void set_method(std::string method);
  // Seconds; 0 (the default) waits as long as the transfer takes. Negative values count as 0.
  int timeout() const { return m_timeout; }
  void set_timeout(int seconds);
  // Sets (or replaces) a request header. Names and values holding line breaks are refused with
  // an error line, so a caller's text cannot add headers of its own.
  void SetRequestHeader(std::string_view name, std::string_view value);
  std::string GetRequestHeader(std::string_view name) const;
  // The raw request body; a non-empty content type sets the "Content-Type" header.
  void SetUploadData(std::string body, std::string_view contentType = {});
  const std::string& uploadData() const { return m_body; }

  // Starts the transfer; the operation completes on the main thread. A second call returns the
  // same operation.
  WebRequestAsyncOperation* SendWebRequest();
  // Ends a transfer in flight as ConnectionError "Request aborted" (completed in the next frame).
  void Abort();

  bool isDone() const { return m_result != Result::InProgress; }
  Result result() const { return m_result; }
  bool isNetworkError() const { return m_result == Result::ConnectionError; }
  bool isHttpError() const { return m_result == Result::ProtocolError; }
  const std::string& error() const { return m_error; }
  // The status code of the answer; 0 when nothing arrived.
  long responseCode() const { return m_responseCode; }
  // Response headers by lower-case name (the last value of a repeated header).
  std::string GetResponseHeader(std::string_view name) const;
  const std::map<std::string, std::string>& GetResponseHeaders() const { return m_responseHeaders; }
  // The body as received, and as text (the same bytes).
  const std::string& data() const { return m_data; }
  const std::string& text() const { return m_data; }
  std::uint64_t downloadedBytes() const;
  // 0..1 while the size is known, 0.5 while it is not, 1 when done; -1 before the request is sent.
  float downloadProgress() const;

 private:
  friend struct detail::WebTransfer;
  friend class WebRequestKeeper;
  void Finish();

  std::string m_url;
  std::string m_method;
  int m_timeout = 0;
  std::vector<std::pair<std::string, std::string>> m_headers;
  std::string m_body;

  std::shared_ptr<detail::WebTransfer> m_transfer;
  std::unique_ptr<WebRequestAsyncOperation> m_operation;
  Result m_result = Result::InProgress;
  std::string m_error;
  long m_responseCode = 0;
  std::map<std::string, std::string> m_responseHeaders;
  std::string m_data;
};

}  // namespace engine
