/*
 * Runs queued HTTP requests in one of two ways and returns a response to the router that sent
 * each. In the threaded way, Request appends to a locked queue, a worker takes the front entry,
 * DoRequest runs it through libcurl, and the router receives the response on that worker's thread;
 * Update later dispatches on the main thread. In the main-thread way, the routine Process takes
 * entries from an unlocked queue and awaits them one by one. Both inherit the handling of router
 * ownership. Start must come before requests can be served, because it launches the workers or the
 * routine and installs the main router.
 */
#include "net/http_manager.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <exception>
#include <mutex>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/transfer_options.h"
#include "engine/web_request.h"
#include "foundation/flog.h"

namespace net {

namespace {

std::string Upper(std::string text) {
  // The lambda takes unsigned char because std::toupper has undefined behaviour for negative
  // values, which a plain char above 0x7F can become.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  // The size test must come first: this form of std::equal reads as many characters from b as a
  // has, so a shorter b would be read past its end.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Headers the HTTP client sets itself; a caller's value for them is skipped.
bool IsRestrictedHeader(std::string_view name) {
  // Matching ignores case, so "user-agent" is skipped just like "User-Agent". Content-Type is
  // listed because DoRequest builds that header itself from the request's BodyType.
  static constexpr std::array<std::string_view, 14> kRestricted = {
      "Accept", "Connection", "Content-Length",    "Content-Type", "Date",
      "Expect", "Host",       "If-Modified-Since", "Keep-Alive",   "Proxy-Connection",
      "Range",  "Referer",    "Transfer-Encoding", "User-Agent"};
  return std::any_of(kRestricted.begin(), kRestricted.end(),
                     [&](std::string_view r) { return SameName(r, name); });
}

// The name of an HTTP status; its number when it has none here.
std::string StatusName(long status) {
  // DoRequest puts the result in its log lines: 404 gives "NotFound", while 418, which has no
  // case, gives "418".
  switch (status) {
    case 400:
      return "BadRequest";
    case 401:
      return "Unauthorized";
    case 402:
      return "PaymentRequired";
    case 403:
      return "Forbidden";
    case 404:
      return "NotFound";
    case 405:
      return "MethodNotAllowed";
    case 406:
      return "NotAcceptable";
    case 408:
      return "RequestTimeout";
    case 409:
      return "Conflict";
    case 410:
      return "Gone";
    case 411:
      return "LengthRequired";
    case 413:
      return "RequestEntityTooLarge";
    case 414:
      return "RequestUriTooLong";
    case 415:
      return "UnsupportedMediaType";
    case 429:
      return "TooManyRequests";
    case 500:
      return "InternalServerError";
    case 501:
      return "NotImplemented";
    case 502:
      return "BadGateway";
    case 503:
      return "ServiceUnavailable";
    case 504:
      return "GatewayTimeout";
    case 505:
      return "HttpVersionNotSupported";
    default:
      return std::to_string(status);
  }
}

// The kind of a transfer failure that gave no HTTP answer.
const char* FailureKind(CURLcode code) {
  // The text goes only into the log line; DoRequest reports all these failures to the caller as
  // ERR_NETWORK. Codes without a case fall to "ConnectionClosed".
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "NameResolutionFailure";
    case CURLE_COULDNT_CONNECT:
      return "ConnectFailure";
    case CURLE_OPERATION_TIMEDOUT:
      return "Timeout";
    case CURLE_SEND_ERROR:
      return "SendFailure";
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "ReceiveFailure";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
      return "UnknownError";
    default:
      return "ConnectionClosed";
  }
}

// What one transfer collects. It lives on DoRequest's stack, and both libcurl callbacks reach it
// through their user pointer, so those pointers must not outlast the call.
struct Exchange {
  HttpBodyBuffer body;
  std::map<std::string, std::string> headers;
  engine::Status bodyStatus;
};

// libcurl calls this on the worker thread, inside curl_easy_perform, once for each piece of the
// body. Returning a count other than the one received makes the transfer end with
// CURLE_WRITE_ERROR; bodyStatus keeps the real reason so that DoRequest can tell an oversized body
// from a network failure.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (engine::Status status = ex->body.Append(data, n); !status) {
    ex->bodyStatus = std::move(status);
    return 0;  // ends the transfer
  }
  return n;
}

// Called once per header line. The data is not null-terminated, so the line is handled as a view
// of exactly n bytes. Returning n in every branch keeps the transfer going, even for lines that
// are ignored.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* ex = static_cast<Exchange*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    ex->headers.clear();  // a new answer (after a 100 Continue, say)
    return n;
  }
  const auto colon = line.find(':');
  // Skips lines that are not "name: value", such as the blank line that ends the headers.
  if (colon == std::string_view::npos) return n;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  // A repeated header overwrites the earlier value, so the last one wins. Names keep the server's
  // spelling and the map compares them with case.
  ex->headers[std::string(line.substr(0, colon))] = std::string(value);
  return n;
}

// call_once makes the libcurl set-up happen a single time, however many managers are built. The
// HttpManager constructor calls it before making the cookie share, since other libcurl calls rely
// on it.
void CurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// --- body buffer ---

std::string_view CodeText(HttpBodyCode code) {
  switch (code) {
    case HttpBodyCode::kOk:
      return "success";
    case HttpBodyCode::kTooLarge:
      return "body too large";
  }
  return "unknown body buffer code";
}

// A step below 1 becomes 1: with a step of 0 the buffer would stay empty and Append would loop
// without copying anything. m_Step is declared before m_Buffer, so it is ready when the buffer is
// sized from it.
HttpBodyBuffer::HttpBodyBuffer(int step)
    : m_Step(static_cast<std::size_t>(std::max(step, 1))), m_Buffer(m_Step) {}

// Copies at most one step at a time and grows as soon as the buffer is full, so there is free room
// at the start of each pass. With step 16, pieces of 13 and 27 bytes go in as 13, 3 (full, grow to
// 32), 16 (full, grow to 48) and 8, leaving 40 bytes in a capacity of 48.
engine::Status HttpBodyBuffer::Append(const char* data, std::size_t size) {
  while (size > 0) {
    const std::size_t n = std::min({m_Buffer.size() - m_Fill, m_Step, size});
    std::copy_n(data, n, m_Buffer.data() + m_Fill);
    m_Fill += n;
    data += n;
    size -= n;
    if (m_Fill == m_Buffer.size()) {
      // The bound applies to the capacity the buffer would grow to, not to the bytes held. Because
      // size has already been reduced, m_Fill + size in the message is the length the body would
      // have reached with this piece.
      if (m_Buffer.size() + m_Step > kMaxBodyBytes) {
        return engine::Failure(HttpBodyCode::kTooLarge,
                               "read data more than buffer size:" + std::to_string(m_Fill + size) +
                                   "," + std::to_string(m_Buffer.size()));
      }
      m_Buffer.resize(m_Buffer.size() + m_Step);
    }
  }
  return engine::Status::Ok();
}

// --- routers ---

void HttpRouterSet::SetMainRouter(std::shared_ptr<HttpRouter> router) {
  // The old router is released and loses its owner before it is replaced, so a caller that still
  // holds it does not keep a pointer to this manager. A null argument leaves the set without a
  // main router.
  if (m_MainRouter) {
    m_MainRouter->Release();
    m_MainRouter->Owner = nullptr;
  }
  m_MainRouter = std::move(router);
  if (m_MainRouter) m_MainRouter->Owner = this;
}

std::shared_ptr<HttpRouter> HttpRouterSet::ExtraRouter(const std::string& name) const {
  const auto it = m_ExtraRouters.find(name);
  return it == m_ExtraRouters.end() ? nullptr : it->second;
}

void HttpRouterSet::AddExtraRouter(const std::string& name, std::shared_ptr<HttpRouter> router) {
  // A null router or a name already in use is ignored without a message, and the router already
  // registered stays. To replace one, call RemoveExtraRouter first.
  if (!router || m_ExtraRouters.contains(name)) return;
  router->Owner = this;
  m_ExtraRouters.emplace(name, std::move(router));
}

void HttpRouterSet::RemoveExtraRouter(const std::string& name) {
  const auto it = m_ExtraRouters.find(name);
  if (it == m_ExtraRouters.end()) return;
  it->second->Release();
  it->second->Owner = nullptr;
  m_ExtraRouters.erase(it);
}

void HttpRouterSet::DispatchAll() {
  if (m_MainRouter) m_MainRouter->Dispatch();
  for (auto& [name, router] : m_ExtraRouters) router->Dispatch();
}

// Routers are released but stay registered with their owner set, unlike in RemoveExtraRouter.
void HttpRouterSet::ReleaseAll() {
  if (m_MainRouter) m_MainRouter->Release();
  for (auto& [name, router] : m_ExtraRouters) router->Release();
}

// --- threaded manager ---

// One libcurl share for the cookies of every request of a manager.
struct HttpManager::CookieStore {
  // Every worker's handle attaches to this share, so it must outlive them. That holds because the
  // HttpManager destructor joins the threads, whose Worker objects live on their stacks, before
  // its members are destroyed.
  CURLSH* share = nullptr;
  std::mutex lock;

  CookieStore() {
    share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    // libcurl does no locking of its own on a share, so several workers may use it only with these
    // callbacks set. USERDATA passes this object to them, which is why copying is disabled.
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
  }
  ~CookieStore() { curl_share_cleanup(share); }
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  static void Lock(CURL*, curl_lock_data, curl_lock_access, void* self) {
    static_cast<CookieStore*>(self)->lock.lock();
  }
  static void Unlock(CURL*, curl_lock_data, void* self) {
    static_cast<CookieStore*>(self)->lock.unlock();
  }
};

// A worker's own transfer handle, kept from request to request so connections are reused.
// Options that stay are set once; every request sets all the others again, among them the host's
// shared transfer options (engine/transfer_options.h) with the request's own time-out.
struct HttpManager::Worker {
  CURL* curl = curl_easy_init();
  std::string caFile;
  Worker(CURLSH* cookies, std::string trustedCaFile) : caFile(std::move(trustedCaFile)) {
    // Without a handle there is nothing to set up; DoRequest finds the null pointer and answers
    // with ERR_SYSTEM.
    if (curl == nullptr) return;
    curl_easy_setopt(curl, CURLOPT_SHARE, cookies);
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");  // the cookie engine, in memory
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  }
  ~Worker() { curl_easy_cleanup(curl); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
};

HttpManager::HttpManager() : HttpManager(1, kMinBufSize) {}

// Out-of-range sizes are pulled to the nearest limit rather than refused: a pool of 9 becomes 4
// and a buffer of 0 becomes 0x100000. No thread starts here.
HttpManager::HttpManager(int poolSize, int bufSize)
    : mPoolSize(std::clamp(poolSize, kMinPoolSize, kMaxPoolSize)),
      mBufSize(std::clamp(bufSize, kMinBufSize, kMaxBufSize)) {
  CurlGlobalInit();
  mCookies = std::make_unique<CookieStore>();
}

HttpManager::~HttpManager() {
  // The order matters: the stop wakes idle workers so that join can return, and routers are
  // released only after the last worker has delivered its response. Without the join, destroying a
  // joinable std::thread would terminate the program.
  Stop();
  for (std::thread& t : m_Threads)
    if (t.joinable()) t.join();
  ReleaseAll();
  engine::MutexLock lock(m_QueueLock);
  mRequestQueue.clear();
}

void HttpManager::Request(std::shared_ptr<HttpRouter> router,
                          std::shared_ptr<HttpRequest> request) {
  {
    engine::MutexLock lock(m_QueueLock);
    // The context shares ownership of the router and request, so both stay alive until the answer
    // is delivered, even if the router is removed from the manager meanwhile.
    mRequestQueue.push_back(HttpContext{std::move(router), std::move(request), nullptr});
  }
  m_QueueChanged.notify_one();
}

bool HttpManager::WaitForRequest() {
  engine::MutexLock lock(m_QueueLock);
  // The condition variable needs a std::unique_lock, so this one adopts the mutex that is already
  // locked. It must give it up again before returning, or the mutex would be unlocked twice.
  std::unique_lock<std::mutex> held(m_QueueLock.native(), std::adopt_lock);
  while (mRunning.load() && mRequestQueue.empty()) m_QueueChanged.wait(held);
  held.release();  // the MutexLock above still owns the lock
  // True does not promise a request: another worker may take it once the lock is released, so
  // WorkerTurns looks at the queue again.
  return mRunning.load();
}

void HttpManager::Stop() {
  {
    // The flag is cleared under the queue lock. Otherwise a worker could test it, miss the
    // notification and then wait with nothing left to wake it.
    engine::MutexLock lock(m_QueueLock);
    mRunning.store(false);
  }
  m_QueueChanged.notify_all();
}

void HttpManager::Start() {
  HOST_ASSERT_MAIN_THREAD("HttpManager::Start");
  // The CA file and the running flag must be set before the threads exist: workers read the file
  // name without a lock, and a worker that saw the flag still false would exit at once.
  mCaFile = engine::WebRequest::TrustedCaFile();
  mRunning.store(true);
  for (int i = 0; i < mPoolSize; ++i) m_Threads.emplace_back([this] { WorkerLoop(); });
  InitRouters();
}

void HttpManager::InitRouters() { SetMainRouter(std::make_shared<HttpRouter>(nullptr, nullptr)); }

void HttpManager::Update() {
  HOST_ASSERT_MAIN_THREAD("HttpManager::Update");
  DispatchAll();
}

void HttpManager::Release() {
  HOST_ASSERT_MAIN_THREAD("HttpManager::Release");
  Stop();
  ReleaseAll();
  engine::MutexLock lock(m_QueueLock);
  mRequestQueue.clear();
}

void HttpManager::WorkerLoop() {
  // An exception that left the thread function would call std::terminate, so it is logged here.
  try {
    WorkerTurns();
  } catch (const std::exception& e) {
    // An escaping failure (out of memory, a throwing record) ends this worker only.
    engine::Debug::LogException(e.what());
  }
}

void HttpManager::WorkerTurns() {
  using Clock = std::chrono::steady_clock;
  Worker worker(mCookies->share, mCaFile);
  auto mark = Clock::now();
  while (mRunning.load()) {
    // An idle worker waits for a request (or the stop) instead of waking every turn; requests
    // still start at most one per 10-ms turn.
    if (!WaitForRequest()) break;
    // Each worker paces itself with its own mark. If 3 ms have passed since its last turn began it
    // sleeps 7 ms; after a 50 ms transfer it goes on at once.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mark).count();
    if (10 - elapsed > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10 - elapsed));
    mark = Clock::now();
    std::optional<HttpContext> ctx;
    {
      engine::MutexLock lock(m_QueueLock);
      if (!mRequestQueue.empty()) {
        ctx = std::move(mRequestQueue.front());
        mRequestQueue.pop_front();
      }
    }
    // Another worker may have taken the entry, or Release may have cleared the queue, while this
    // one slept.
    if (!ctx) continue;
    auto response = DoRequest(worker, *ctx->router, *ctx->req);
    ctx->router->RecvResponse(std::move(ctx->req), std::move(response));
  }
}

// Performs one blocking transfer on the worker's handle and always builds a response from the
// outcome: ERR_SYSTEM when the client could not be set up or the body was too large, ERR_NETWORK
// when the transfer failed, otherwise the HTTP status. The handle is reused, so options left by
// the last request are reset first.
std::shared_ptr<HttpResponse> HttpManager::DoRequest(Worker& worker, HttpRouter& router,
                                                     HttpRequest& request) {
  Exchange ex{HttpBodyBuffer(mBufSize), {}, {}};
  HttpError errorCode = HttpError::ERR_SYSTEM;
  long httpCode = 0;
  HttpBytes body;

  CURL* curl = worker.curl;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_slist* headerList = nullptr;
  engine::TransferOptions options;
  options.caFile = worker.caFile;
  // A zero or negative time-out is passed on as 0.
  options.timeoutMs = request.Timeout > 0 ? long{request.Timeout} : 0L;
  const engine::Status shared = engine::ApplySharedTransferOptions(curl, options);
  if (curl == nullptr) {
    engine::Debug::LogException("http client could not be created");
  } else if (!shared) {
    engine::Debug::LogException("http client could not be created: " + shared.message());
  } else {
    const std::string url = request.UrlWithQueries();
    const std::string method = Upper(request.Method);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, request.Gzip ? "gzip" : nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ex);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ex);
    // The body and method of the previous request would otherwise stay: after a PUT, a later GET
    // would still be sent as PUT.
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);  // back to a plain GET first
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);

    for (const auto& [name, value] : request.Headers()) {
      if (IsRestrictedHeader(name)) {
        engine::Debug::LogWarning("restricted header can not be set:" + name);
        continue;
      }
      // libcurl copies the string into the list, so the temporary may go. The list itself is not
      // copied by the handle and must live until the transfer ends.
      headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
    }
    // POSTFIELDS stores only the pointer, so payload has to stay in scope until curl_easy_perform
    // returns. The explicit size lets a body contain zero bytes.
    const HttpBytes payload = request.Encode();
    if (payload && !payload->empty()) {
      headerList = curl_slist_append(headerList, ("Content-Type: " + request.BodyType).c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload->size()));
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload->data());
    } else if (method == "POST") {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    }
    // POSTFIELDS has already switched the handle to POST, so a POST with a body needs nothing
    // more. Other methods override just the verb: PUT with a body keeps the body and sends "PUT",
    // and DELETE without one is a bodiless request named "DELETE".
    if (method == "GET" && !(payload && !payload->empty())) {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method != "POST" || !(payload && !payload->empty())) {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    // A header name with nothing after the colon tells libcurl to leave that header out. It would
    // otherwise ask for a 100 Continue before sending a larger body, which costs a wait on servers
    // that do not answer it.
    headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);

    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Nothing of this request stays with the kept handle.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    // errorText, payload and ex are locals, so the handle must not keep pointers to them after
    // this call.
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    // Both tests are needed: bodyStatus is set only when the buffer refused the data, and other
    // write errors count as network failures below.
    if (rc == CURLE_WRITE_ERROR && !ex.bodyStatus.ok()) {
      engine::Debug::LogException(ex.bodyStatus.message());
      errorCode = HttpError::ERR_SYSTEM;
      httpCode = 0;
    } else if (rc != CURLE_OK) {
      engine::Debug::LogError(foundation::FLog::Format(
          "Http Exception! status:{0},msg:{1}",
          {FailureKind(rc), errorText[0] != '\0' ? errorText : curl_easy_strerror(rc)}));
      errorCode = HttpError::ERR_NETWORK;
      httpCode = 0;
    } else if (status >= 400) {
      // An error status is a failure that carries the answer: no body.
      const std::string message = "The remote server returned an error: (" +
                                  std::to_string(status) + ") " + StatusName(status) + ".";
      engine::Debug::LogError(foundation::FLog::Format("Http Exception! status:{0},msg:{1}",
                                                       {"ProtocolError", message}));
      engine::Debug::LogError("http status code:" + StatusName(status));
      errorCode = HttpError::ERR_HTTP;
      httpCode = status;
    } else {
      // Only 200 counts as success. A 204 is reported as ERR_HTTP, yet keeps its headers and an
      // empty body, unlike a status of 400 or more.
      errorCode = status == 200 ? HttpError::ERR_NO : HttpError::ERR_HTTP;
      httpCode = status;
      body = ex.body.Take();
    }
  }
  curl_slist_free_all(headerList);
  // Headers may have arrived before a transfer broke off; they are dropped so that a failed
  // response carries none.
  if (errorCode != HttpError::ERR_NO && errorCode != HttpError::ERR_HTTP) ex.headers.clear();
  if (errorCode == HttpError::ERR_HTTP && httpCode >= 400) ex.headers.clear();

  // The router's factory and Decode both run on the worker thread here, so custom response types
  // must not touch main-thread state in them. Decode gets no body at all, rather than an empty
  // one, after a failure.
  auto response = router.CreateResponse();
  response->ErrorCode = errorCode;
  response->HttpCode = static_cast<std::int32_t>(httpCode);
  response->Headers = std::move(ex.headers);
  response->Decode(std::move(body));
  return response;
}

// --- main-thread manager ---

namespace {

class HttpRoutineHost : public engine::MonoBehaviour {};

// Serves one request at a time and needs no lock, because the queue is touched only on the main
// thread. An empty queue is checked again on the next frame; after an answer the next request
// starts without waiting for one.
engine::Routine Process(HttpManager_NoThread* manager) {
  for (;;) {
    std::deque<HttpContext>& queue = manager->RequestQueue();
    if (queue.empty()) {
      co_await engine::NextFrame{};
      continue;
    }
    // The context is moved into the routine's own frame, so the request and router survive the
    // await below while Request may append to the queue.
    HttpContext ctx = std::move(queue.front());
    queue.pop_front();
    HttpRequest& request = *ctx.req;
    auto web =
        std::make_unique<engine::WebRequest>(request.UrlWithQueries(), Upper(request.Method));
    web->set_timeout(HttpManager_NoThread::TimeoutSeconds(request.Timeout));
    for (const auto& [name, value] : request.Headers()) web->SetRequestHeader(name, value);
    const HttpBytes payload = request.Encode();
    if (payload) web->SetUploadData(*payload, request.BodyType);
    co_await *web->SendWebRequest();

    auto response = ctx.router->CreateResponse();
    response->HttpCode = static_cast<std::int32_t>(web->responseCode());
    // This way reports only ERR_NO or ERR_HTTP: anything but 200 is ERR_HTTP. The body is passed
    // to Decode whatever the status, whereas DoRequest drops it from 400 up.
    response->ErrorCode = response->HttpCode == 200 ? HttpError::ERR_NO : HttpError::ERR_HTTP;
    response->Headers = web->GetResponseHeaders();
    // The flag only causes this message; the response is still decoded and delivered.
    if (request.Gzip) engine::Debug::LogError("Gzip not support!");
    response->Decode(web->data());
    ctx.router->RecvResponse(std::move(ctx.req), std::move(response));
    web.reset();
  }
}

}  // namespace

HttpManager_NoThread::~HttpManager_NoThread() {
  // Release asserts the main thread, so it is skipped when the destructor runs elsewhere, and
  // m_Released prevents a second run.
  if (!m_Released && engine::IsMainThread()) Release();
}

// The division truncates: 2999 ms gives 2 seconds, and 500 ms gives 0, which is raised to 1.
int HttpManager_NoThread::TimeoutSeconds(int timeoutMs) { return std::max(timeoutMs / 1000, 1); }

void HttpManager_NoThread::Request(std::shared_ptr<HttpRouter> router,
                                   std::shared_ptr<HttpRequest> request) {
  mRequestQueue.push_back(HttpContext{std::move(router), std::move(request), nullptr});
}

void HttpManager_NoThread::Start() {
  HOST_ASSERT_MAIN_THREAD("HttpManager_NoThread::Start");
  engine::GameObject* go = engine::GameObject::Create("HttpManager_NoThread");
  // Keeps the object through scene loads, since the routine belongs to its component and would end
  // with it.
  engine::Object::DontDestroyOnLoad(go);
  auto* host = go->AddComponent<HttpRoutineHost>();
  mRoutineHost = go;
  InitRouters();
  host->StartCoroutine(Process(this));
}

void HttpManager_NoThread::InitRouters() {
  SetMainRouter(std::make_shared<HttpRouter>(nullptr, nullptr));
}

void HttpManager_NoThread::Update() {
  HOST_ASSERT_MAIN_THREAD("HttpManager_NoThread::Update");
  DispatchAll();
}

void HttpManager_NoThread::Release() {
  HOST_ASSERT_MAIN_THREAD("HttpManager_NoThread::Release");
  m_Released = true;
  // The host object goes first, while the manager that the routine points to is still whole; the
  // handle may already be null if the object was destroyed elsewhere.
  if (engine::GameObject* go = mRoutineHost.get()) engine::Object::DestroyImmediate(go);
  ReleaseAll();
  mRequestQueue.clear();
}

}  // namespace net
