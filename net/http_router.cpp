#include "net/http_router.h"

#include "foundation/flog.h"
#include "foundation/log_manager.h"

namespace net {

// --- filters ---

void HttpFilter::NextRequest(const std::shared_ptr<HttpRequest>& request) {
  if (Next) {
    Next->OnRequest(request);
    return;
  }
  if (Owner == nullptr || Owner->Owner == nullptr) return;  // a router without a manager
  Owner->Owner->Request(Owner->shared_from_this(), request);
}

void HttpFilter::NextResponse(HttpRequest& request, HttpResponse& response) {
  if (Next) {
    Next->OnResponse(request, response);
    return;
  }
  if (request.Handler) request.Handler(request, response);
}

void InspectFilter::OnRequest(const std::shared_ptr<HttpRequest>& request) {
  NextRequest(request);
  inspects[request.get()] = InspectData{};
  DumpReq(*request);
  inspects[request.get()].st = std::chrono::steady_clock::now();
}

void InspectFilter::OnResponse(HttpRequest& request, HttpResponse& response) {
  const auto it = inspects.find(&request);
  if (it != inspects.end()) {
    it->second.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - it->second.st)
                               .count();
    DumpRes(request, response);
    inspects.erase(&request);
  }
  NextResponse(request, response);
}

long long InspectFilter::ElapsedMs(const HttpRequest& request) const {
  const auto it = inspects.find(&request);
  return it == inspects.end() ? 0 : it->second.elapsedMs;
}

void InspectFilter::DumpReq(const HttpRequest& request) {
  foundation::FLog::Log(foundation::LogManager::LogMode_Type_Engine, RequestDump(request));
}

void InspectFilter::DumpRes(const HttpRequest& request, const HttpResponse& response) {
  foundation::FLog::Log(foundation::LogManager::LogMode_Type_Engine,
                        ResponseDump(request, response, ElapsedMs(request)));
}

std::string InspectFilter::HeaderDump(const std::map<std::string, std::string>& headers) {
  std::string out;
  for (const auto& [name, value] : headers) {
    out += name;
    if (name == kTokenHeader) continue;  // never the token itself
    out += "=";
    out += value;
  }
  return out;
}

std::string InspectFilter::RequestDump(const HttpRequest& request) {
  return "http req:" + request.UrlWithQueries() + "\n" +
         "headers:" + HeaderDump(request.Headers()) + "\n" + "method:" + request.Method +
         ",timeout:" + std::to_string(request.Timeout) +
         ",gzip:" + (request.Gzip ? "True" : "False") + "\n" + "body type:" + request.BodyType +
         ",data len:" + std::to_string(request.Data ? request.Data->size() : 0) + "\n";
}

std::string InspectFilter::ResponseDump(const HttpRequest& request, const HttpResponse& response,
                                        long long elapsedMs) {
  return "http res:" + request.Uri + ",err code:" + std::string(HttpErrorName(response.ErrorCode)) +
         ",http code:" + std::to_string(response.HttpCode) +
         ",data len:" + std::to_string(response.Data ? response.Data->size() : 0) +
         ",time:" + std::to_string(elapsedMs) + "ms\n" + "headers:" + HeaderDump(response.Headers) +
         "\n";
}

// --- router ---

HttpRouter::HttpRouter(std::shared_ptr<HttpRequestFactory> reqFact,
                       std::shared_ptr<HttpResponseFactory> resFact)
    : m_RequestFactory(reqFact ? std::move(reqFact)
                               : std::make_shared<DefaultHttpRequestFactory>()),
      m_ResponseFactory(resFact ? std::move(resFact)
                                : std::make_shared<DefaultHttpResponseFactory>()) {}

std::string HttpRouter::Scheme() const {
  const std::string url = ServerUrl();
  return url.substr(0, url.find(':'));
}

std::string HttpRouter::Host() const {
  std::string url = ServerUrl();
  if (url.empty()) return {};
  const std::string marker = Scheme() + "://";
  for (auto pos = url.find(marker); pos != std::string::npos; pos = url.find(marker, pos))
    url.erase(pos, marker.size());
  return url;
}

void HttpRouter::AddFilter(const std::shared_ptr<HttpFilter>& filter) {
  if (!filter) return;
  filter->Owner = this;
  if (!rootFilter) {
    rootFilter = filter;
    return;
  }
  auto last = rootFilter;
  while (last->Next) last = last->Next;
  last->Next = filter;
}

void HttpRouter::RemoveFilter(const std::shared_ptr<HttpFilter>& filter) {
  if (!filter) return;
  filter->Owner = nullptr;
  if (rootFilter == filter) {
    rootFilter = filter->Next;
    return;
  }
  for (auto f = rootFilter; f; f = f->Next) {
    if (f->Next == filter) {
      f->Next = filter->Next;
      return;
    }
  }
}

std::shared_ptr<HttpFilter> HttpRouter::GetFilter(std::string_view name) const {
  for (auto f = rootFilter; f; f = f->Next)
    if (f->Name() == name) return f;
  return nullptr;
}

std::shared_ptr<HttpRequest> HttpRouter::BuildRequest(
    const std::string& uri, const std::string& method, const Queries* queries, HttpBytes data,
    const std::string& bodyType, HttpHandler h, bool gzip, int timeout, const UserData* udata) {
  auto request = CreateRequest();
  request->Scheme = Scheme();
  request->Host = Host();
  request->Uri = HttpRequest::NormaliazeUri(uri);
  request->Method = method;
  request->Data = std::move(data);
  request->BodyType = bodyType;
  request->Gzip = gzip;
  if (queries != nullptr)
    for (const auto& [key, value] : *queries) request->SetQuery(key, value);
  if (timeout > 0) request->Timeout = timeout;
  if (udata != nullptr)
    for (const auto& [key, value] : *udata) request->SetUserData(key, value);
  if (h) request->Handler = std::move(h);
  return request;
}

std::shared_ptr<HttpRequest> HttpRouter::Get(const std::string& uri, const Queries* queries,
                                             HttpHandler h, bool gzip, int timeout,
                                             const UserData* udata) {
  auto request =
      BuildRequest(uri, "GET", queries, std::nullopt, "", std::move(h), gzip, timeout, udata);
  SendRequest(request);
  return request;
}

std::shared_ptr<HttpRequest> HttpRouter::Post(const std::string& uri, HttpBytes data, HttpHandler h,
                                              bool gzip, int timeout, const UserData* udata) {
  auto request = BuildRequest(uri, "POST", nullptr, std::move(data), "application/octet-stream",
                              std::move(h), gzip, timeout, udata);
  SendRequest(request);
  return request;
}

std::shared_ptr<HttpRequest> HttpRouter::PostString(const std::string& uri, const std::string& msg,
                                                    HttpHandler h, bool gzip, int timeout,
                                                    const UserData* udata) {
  auto request = BuildRequest(uri, "POST", nullptr, msg, "text/plain; charset=utf-8", std::move(h),
                              gzip, timeout, udata);
  SendRequest(request);
  return request;
}

void HttpRouter::SendRequest(const std::shared_ptr<HttpRequest>& request) {
  if (rootFilter) {
    rootFilter->OnRequest(request);
    return;
  }
  if (Owner != nullptr) Owner->Request(shared_from_this(), request);
}

void HttpRouter::RecvResponse(std::shared_ptr<HttpRequest> request,
                              std::shared_ptr<HttpResponse> response) {
  engine::MutexLock lock(m_Lock);
  // The queue is this router's own: its entries leave the router out (no reference to itself).
  ctxQ.push_back(HttpContext{nullptr, std::move(request), std::move(response)});
}

void HttpRouter::Dispatch() {
  for (;;) {
    std::deque<HttpContext> taken;
    {
      engine::MutexLock lock(m_Lock);
      taken.swap(ctxQ);
    }
    if (taken.empty()) return;
    for (HttpContext& ctx : taken) HandleResponse(*ctx.req, *ctx.rsp);
  }
}

void HttpRouter::HandleResponse(HttpRequest& request, HttpResponse& response) {
  if (rootFilter) {
    rootFilter->OnResponse(request, response);
    return;
  }
  if (request.Handler) request.Handler(request, response);
}

void HttpRouter::Release() {
  engine::MutexLock lock(m_Lock);
  ctxQ.clear();
}

}  // namespace net
