// HttpRouter: the caller-facing half of the HTTP engine. It builds requests (Get, Post, ...),
// passes them through its filter chain to the manager that owns it, keeps the responses that
// workers hand back (RecvResponse) and, in Dispatch on the main thread, passes them through the
// same chain, first filter to last, to each request's handler. HttpFilter is the base of the
// filters; InspectFilter logs a dump of each request and response with its duration.
//
// Threads: RecvResponse may be called from any thread (the response queue has its own lock,
// never held while a handler runs); everything else, the filters' response side and the handlers
// run on the main thread. Requests are sent from the main thread. The router owns its filters
// (shared) and its factories; the manager that adopts it owns it. Routers are made with
// std::make_shared (a queued request holds its router).
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/thread_annotations.h"
#include "net/http_request.h"

namespace net {

class HttpRouter;

class HttpFilter {
 public:
  virtual ~HttpFilter() = default;

  virtual std::string Name() const { return {}; }
  // Passes the request on; a filter that does not stops it (nothing is sent).
  virtual void OnRequest(const std::shared_ptr<HttpRequest>& request) { NextRequest(request); }
  virtual void OnResponse(HttpRequest& request, HttpResponse& response) {
    NextResponse(request, response);
  }

  // The next filter's OnRequest, or at the end of the chain the owning manager's Request.
  void NextRequest(const std::shared_ptr<HttpRequest>& request);
  // The next filter's OnResponse, or at the end of the chain the request's handler.
  void NextResponse(HttpRequest& request, HttpResponse& response);

  HttpRouter* Owner = nullptr;
  std::shared_ptr<HttpFilter> Next;
};

class InspectFilter : public HttpFilter {
 public:
  std::string Name() const override { return "InspectFilter"; }
  void OnRequest(const std::shared_ptr<HttpRequest>& request) override;
  void OnResponse(HttpRequest& request, HttpResponse& response) override;
  // Log the dumps through the logging facade (engine module, log level).
  virtual void DumpReq(const HttpRequest& request);
  virtual void DumpRes(const HttpRequest& request, const HttpResponse& response);

  // The texts of the two dumps; `elapsedMs` is the exchange's duration.
  static std::string RequestDump(const HttpRequest& request);
  static std::string ResponseDump(const HttpRequest& request, const HttpResponse& response,
                                  long long elapsedMs);
  // name "=" value for every header, nothing between the pairs; the session token header is
  // listed by its name only.
  static std::string HeaderDump(const std::map<std::string, std::string>& headers);

  // The session token header, which the dumps list without its value.
  static constexpr std::string_view kTokenHeader = "X-Yurtel-Session-Token";

 protected:
  // The duration measured for the request whose response is being dumped (main thread).
  long long ElapsedMs(const HttpRequest& request) const;

 private:
  // The stopwatch of one request: started after its dump, stopped when its response arrives.
  struct InspectData {
    std::chrono::steady_clock::time_point st;
    long long elapsedMs = 0;
  };
  std::unordered_map<const HttpRequest*, InspectData> inspects;
};

class HttpRouter : public std::enable_shared_from_this<HttpRouter> {
 public:
  using HttpHandler = net::HttpHandler;

  // Either factory may be null: the default one is used then.
  HttpRouter(std::shared_ptr<HttpRequestFactory> reqFact,
             std::shared_ptr<HttpResponseFactory> resFact);
  virtual ~HttpRouter() = default;
  HttpRouter(const HttpRouter&) = delete;
  HttpRouter& operator=(const HttpRouter&) = delete;

  virtual std::string ServerUrl() const { return m_ServerUrl; }
  virtual void SetServerUrl(const std::string& url) { m_ServerUrl = url; }
  // Drops the responses not yet dispatched.
  virtual void Release();
  // Hands every queued response to HandleResponse, in arrival order (main thread).
  virtual void Dispatch();
  virtual void SendRequest(const std::shared_ptr<HttpRequest>& request);
  // Queues a response for Dispatch (any thread).
  virtual void RecvResponse(std::shared_ptr<HttpRequest> request,
                            std::shared_ptr<HttpResponse> response);
  virtual void HandleResponse(HttpRequest& request, HttpResponse& response);

  // The part of ServerUrl before its first ":"; ServerUrl without every scheme "://".
  std::string Scheme() const;
  std::string Host() const;

  void AddFilter(const std::shared_ptr<HttpFilter>& filter);
  void RemoveFilter(const std::shared_ptr<HttpFilter>& filter);
  std::shared_ptr<HttpFilter> GetFilter(std::string_view name) const;
  template <class T>
  std::shared_ptr<T> GetFilter() const {
    for (auto f = rootFilter; f; f = f->Next)
      if (auto t = std::dynamic_pointer_cast<T>(f)) return t;
    return nullptr;
  }

  using Queries = std::map<std::string, std::string>;
  using UserData = std::map<std::string, std::any>;

  std::shared_ptr<HttpRequest> Get(const std::string& uri, const Queries* queries, HttpHandler h,
                                   bool gzip, int timeout, const UserData* udata);
  std::shared_ptr<HttpRequest> Post(const std::string& uri, HttpBytes data, HttpHandler h,
                                    bool gzip, int timeout, const UserData* udata);
  std::shared_ptr<HttpRequest> PostString(const std::string& uri, const std::string& msg,
                                          HttpHandler h, bool gzip, int timeout,
                                          const UserData* udata);
  template <class T>
  std::shared_ptr<HttpRequest> PostPbMsg(const std::string& uri, const T* msg, HttpHandler h,
                                         bool gzip, int timeout, const UserData* udata) {
    auto request = BuildRequest(uri, "POST", nullptr, ProtoBufUtil::Serialize<T>(msg),
                                "application/x-protobuf", std::move(h), gzip, timeout, udata);
    SendRequest(request);
    return request;
  }
  std::shared_ptr<HttpRequest> BuildRequest(const std::string& uri, const std::string& method,
                                            const Queries* queries, HttpBytes data,
                                            const std::string& bodyType, HttpHandler h, bool gzip,
                                            int timeout, const UserData* udata);

  std::shared_ptr<HttpRequest> CreateRequest() { return m_RequestFactory->Create(); }
  std::shared_ptr<HttpResponse> CreateResponse() { return m_ResponseFactory->Create(); }

  // The manager that performs the requests; set by the manager that adopts the router.
  IHttpManager* Owner = nullptr;
  std::shared_ptr<HttpFilter> rootFilter;

 private:
  engine::Mutex m_Lock;
  std::deque<HttpContext> ctxQ HOST_GUARDED_BY(m_Lock);
  std::string m_ServerUrl;
  std::shared_ptr<HttpRequestFactory> m_RequestFactory;
  std::shared_ptr<HttpResponseFactory> m_ResponseFactory;
};

}  // namespace net
