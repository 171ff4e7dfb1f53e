// The records of one HTTP exchange: HttpRequest (filled by a router, performed by a manager),
// HttpResponse (made by the manager with the router's factory), their factories, the queued
// HttpContext and the manager interface IHttpManager.
//
// Threads: a router fills a request on the main thread; from IHttpManager::Request until its
// handler has run the request belongs to the manager (a worker reads it and calls Encode). A
// response is made and decoded on the worker, then handed to the main thread through the
// router's queue. Records are shared (std::shared_ptr) by whoever holds them.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace net {

class HttpRouter;
class HttpResponse;

// The transport result of a response.
enum class HttpError : std::int32_t {
  ERR_NO = 0,
  ERR_SYSTEM = -1,
  ERR_NETWORK = -2,
  ERR_HTTP = -3,
  ERR_MESSAGE = -4,
};

// "ERR_NO", "ERR_HTTP", ...
std::string_view HttpErrorName(HttpError error);

// Bytes of a body; none for a missing body.
using HttpBytes = std::optional<std::string>;

class HttpRequest;

// Receives a response on the main thread.
using HttpHandler = std::function<void(HttpRequest&, HttpResponse&)>;

class HttpRequest {
 public:
  static constexpr std::int32_t DefaultTimeout = 30000;

  HttpRequest() = default;
  virtual ~HttpRequest() = default;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  std::string Scheme;
  std::string Host;
  std::string Uri;
  std::string Method;
  std::int32_t Timeout = DefaultTimeout;
  bool Gzip = false;
  std::string BodyType;
  HttpBytes Data;
  HttpHandler Handler;

  const std::map<std::string, std::string>& Queries() const { return m_Queries; }
  const std::map<std::string, std::string>& Headers() const { return m_Headers; }
  const std::map<std::string, std::any>& UserData() const { return m_UserData; }
  void SetQuery(const std::string& key, const std::string& value) { m_Queries[key] = value; }
  void SetHeader(const std::string& name, const std::string& value) { m_Headers[name] = value; }
  void SetUserData(const std::string& key, std::any value) { m_UserData[key] = std::move(value); }

  // CombineUrl(Scheme, Host, Uri), then "?" and EncodeQueries() when there is any query.
  std::string UrlWithQueries() const;
  // The keys in ascending order, key "=" value for each non-empty value, joined with "&"; keys
  // and values percent-encoded (RFC 3986 unreserved characters stay as they are).
  std::string EncodeQueries() const;
  // "{scheme}://{host}/{uri}" with every "/" removed at both ends of host and uri.
  static std::string CombineUrl(std::string_view scheme, std::string_view host,
                                std::string_view uri);
  // "/" followed by uri without its leading and trailing "/".
  static std::string NormaliazeUri(std::string_view uri);

  // The bytes to send: Data unchanged.
  virtual HttpBytes Encode() const;
  // Data as text (empty without data).
  std::string StringMsg() const { return Data.value_or(std::string()); }
  // Data decoded as the message T (a missing body decodes as an empty message).
  template <class T>
  engine::Result<T> PbMsg() const;
  // The value under key; none for an empty key or a key not present.
  const std::any* GetUserData(const std::string& key) const;

 private:
  std::map<std::string, std::string> m_Queries;
  std::map<std::string, std::string> m_Headers;
  std::map<std::string, std::any> m_UserData;
};

class HttpResponse {
 public:
  HttpResponse() = default;
  virtual ~HttpResponse() = default;
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;

  HttpError ErrorCode = HttpError::ERR_NO;
  std::int32_t HttpCode = 200;
  std::map<std::string, std::string> Headers;
  HttpBytes Data;

  bool OK() const { return ErrorCode == HttpError::ERR_NO; }
  // Stores body in Data.
  virtual void Decode(HttpBytes body);
  std::string StringMsg() const { return Data.value_or(std::string()); }
  template <class T>
  engine::Result<T> PbMsg() const;
};

class DefaultHttpRequest : public HttpRequest {};
class DefaultHttpResponse : public HttpResponse {};

class HttpRequestFactory {
 public:
  virtual ~HttpRequestFactory() = default;
  virtual std::shared_ptr<HttpRequest> Create() = 0;
};
class HttpResponseFactory {
 public:
  virtual ~HttpResponseFactory() = default;
  virtual std::shared_ptr<HttpResponse> Create() = 0;
};
class DefaultHttpRequestFactory : public HttpRequestFactory {
 public:
  std::shared_ptr<HttpRequest> Create() override { return std::make_shared<DefaultHttpRequest>(); }
};
class DefaultHttpResponseFactory : public HttpResponseFactory {
 public:
  std::shared_ptr<HttpResponse> Create() override {
    return std::make_shared<DefaultHttpResponse>();
  }
};

// One queued exchange; rsp is empty while the request waits to be performed.
struct HttpContext {
  std::shared_ptr<HttpRouter> router;
  std::shared_ptr<HttpRequest> req;
  std::shared_ptr<HttpResponse> rsp;
};

class IHttpManager {
 public:
  virtual ~IHttpManager() = default;
  virtual void Request(std::shared_ptr<HttpRouter> router,
                       std::shared_ptr<HttpRequest> request) = 0;
  virtual void Start() = 0;
  virtual void Update() = 0;
  virtual void Release() = 0;
  virtual void InitRouters() = 0;
};

}  // namespace net

#include "net/proto_buf_util.h"

namespace net {

template <class T>
engine::Result<T> HttpRequest::PbMsg() const {
  return ProtoBufUtil::Deserialize<T>(Data);
}
template <class T>
engine::Result<T> HttpResponse::PbMsg() const {
  return ProtoBufUtil::Deserialize<T>(Data);
}

}  // namespace net
