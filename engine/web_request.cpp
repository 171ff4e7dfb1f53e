#include "engine/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>
#include <thread>
#include <unordered_map>

#include "engine/application.h"
#include "engine/component.h"
#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/task_queue.h"
#include "engine/thread_annotations.h"
#include "engine/transfer_options.h"

namespace engine {

namespace detail {

// One transfer, shared by the request (main thread) and the network worker. The worker owns the
// result fields until it posts the transfer's completion to the engine's task queue; the main
// thread reads them only in that task (the queue's lock orders the two).
struct WebTransfer {
  // Set on the main thread before the transfer is started; read-only afterwards.
  std::string url;
  std::string method;
  int timeout = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string caFile;  // empty: the system's trust store
  // The task queue of the engine that sent the request; the completion is posted there. Once that
  // engine is gone the completion is refused and dropped.
  std::weak_ptr<TaskQueue> completions;

  // Main thread only: the request that waits for this transfer, null once it was disposed.
  WebRequest* owner = nullptr;

  // Worker side until finished.
  WebRequest::Result result = WebRequest::Result::InProgress;
  std::string error;
  long responseCode = 0;
  std::string statusLine;
  std::map<std::string, std::string> responseHeaders;
  std::string data;
  bool aborted = false;

  std::atomic<std::uint64_t> downloaded{0};
  std::atomic<std::uint64_t> total{0};

  // Main thread, in the posted completion task.
  void Complete() {
    if (owner) owner->Finish();
  }
};

namespace {

std::string Trim(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The network worker: one thread with a libcurl multi handle running every transfer of the
// process. Lives from the first send until the process ends.
class NetworkWorker {
 public:
  static NetworkWorker& Get() {
    static NetworkWorker worker;
    return worker;
  }

  void Start(std::shared_ptr<WebTransfer> t) {
    {
      MutexLock lock(m_mutex);
      m_adds.push_back(std::move(t));
    }
    curl_multi_wakeup(m_multi);
  }

  void Cancel(const std::shared_ptr<WebTransfer>& t) {
    {
      MutexLock lock(m_mutex);
      m_cancels.push_back(t);
    }
    curl_multi_wakeup(m_multi);
  }

 private:
  struct Active {
    std::shared_ptr<WebTransfer> transfer;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
  };

  NetworkWorker() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    m_thread = std::thread([this] { Run(); });
  }

  ~NetworkWorker() {
    m_stop.store(true);
    curl_multi_wakeup(m_multi);
    if (m_thread.joinable()) m_thread.join();
    for (auto& [easy, active] : m_active) {
      curl_multi_remove_handle(m_multi, easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(active->headers);
    }
    curl_multi_cleanup(m_multi);
  }

  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<WebTransfer*>(user);
    t->data.append(data, size * count);
    return size * count;
  }

  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<WebTransfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
      // A new answer (after a redirect or a 100 Continue): forget the previous one's headers.
      t->statusLine = Trim(line);
      t->responseHeaders.clear();
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
      t->responseHeaders[Lower(Trim(line.substr(0, colon)))] = Trim(line.substr(colon + 1));
    }
    return size * count;
  }

  static int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* t = static_cast<WebTransfer*>(user);
    t->total.store(static_cast<std::uint64_t>(std::max<curl_off_t>(dltotal, 0)));
    t->downloaded.store(static_cast<std::uint64_t>(std::max<curl_off_t>(dlnow, 0)));
    return 0;
  }

  void Add(std::shared_ptr<WebTransfer> t) {
    CURL* easy = curl_easy_init();
    if (!easy) {
      t->result = WebRequest::Result::ConnectionError;
      t->error = "Cannot create a transfer";
      Finished(std::move(t));
      return;
    }
    WebTransfer* raw = t.get();
    TransferOptions options;
    options.caFile = raw->caFile;
    options.timeoutMs = static_cast<long>(raw->timeout) * 1000;
    // Scripts read packaged and cached files through "file://" addresses.
    options.localFiles = true;
    if (Status shared = ApplySharedTransferOptions(easy, options); !shared) {
      curl_easy_cleanup(easy);
      t->result = WebRequest::Result::ConnectionError;
      t->error = shared.message();
      Finished(std::move(t));
      return;
    }
    auto active = std::make_unique<Active>();
    curl_easy_setopt(easy, CURLOPT_URL, raw->url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, active->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, raw);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, raw);
    if (raw->method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (raw->method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      if (raw->method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, raw->method.c_str());
    }
    if (!raw->body.empty() || raw->method == "POST") {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, raw->body.data());
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(raw->body.size()));
      if (raw->method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, raw->method.c_str());
    }
    bool hasContentType = false;
    for (const auto& [name, value] : raw->headers) {
      if (Lower(name) == "content-type") hasContentType = true;
      std::string line = name + ": " + value;
      active->headers = curl_slist_append(active->headers, line.c_str());
    }
    // No "Expect: 100-continue" round trip before a body, and no default form content type when
    // the caller set none.
    active->headers = curl_slist_append(active->headers, "Expect:");
    if (!hasContentType) active->headers = curl_slist_append(active->headers, "Content-Type:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, active->headers);
    active->transfer = std::move(t);
    m_active.emplace(easy, std::move(active));
    curl_multi_add_handle(m_multi, easy);
  }

  void Remove(CURL* easy, CURLcode code) {
    auto it = m_active.find(easy);
    if (it == m_active.end()) return;
    std::unique_ptr<Active> active = std::move(it->second);
    m_active.erase(it);
    WebTransfer* t = active->transfer.get();
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    t->responseCode = status;
    if (code != CURLE_OK) {
      t->result = WebRequest::Result::ConnectionError;
      t->error = active->errorBuffer[0] ? Trim(active->errorBuffer) : curl_easy_strerror(code);
      t->responseCode = 0;
    } else if (status >= 400) {
      t->result = WebRequest::Result::ProtocolError;
      t->error = t->statusLine.empty() ? "HTTP/1.1 " + std::to_string(status) : t->statusLine;
    } else {
      t->result = WebRequest::Result::Success;
    }
    curl_multi_remove_handle(m_multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(active->headers);
    Finished(std::move(active->transfer));
  }

  void Abort(const std::shared_ptr<WebTransfer>& t) {
    for (auto it = m_active.begin(); it != m_active.end(); ++it) {
      if (it->second->transfer != t) continue;
      CURL* easy = it->first;
      std::unique_ptr<Active> active = std::move(it->second);
      m_active.erase(it);
      curl_multi_remove_handle(m_multi, easy);
      curl_easy_cleanup(easy);
      curl_slist_free_all(active->headers);
      t->result = WebRequest::Result::ConnectionError;
      t->error = "Request aborted";
      t->responseCode = 0;
      t->aborted = true;
      Finished(t);
      return;
    }
  }

  // Hands the finished transfer to the main thread of the engine that sent it: the request
  // completes at the posted-task step of a frame, in finishing order.
  static void Finished(std::shared_ptr<WebTransfer> t) {
    std::shared_ptr<TaskQueue> queue = t->completions.lock();
    if (!queue) return;
    queue->Post([t = std::move(t)] { t->Complete(); });
  }

  void Run() {
    while (!m_stop.load()) {
      std::vector<std::shared_ptr<WebTransfer>> adds;
      std::vector<std::shared_ptr<WebTransfer>> cancels;
      {
        MutexLock lock(m_mutex);
        adds.swap(m_adds);
        cancels.swap(m_cancels);
      }
      for (auto& t : adds) Add(std::move(t));
      for (auto& t : cancels) Abort(t);
      int running = 0;
      curl_multi_perform(m_multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(m_multi, &left)) {
        if (msg->msg == CURLMSG_DONE) Remove(msg->easy_handle, msg->data.result);
      }
      // With no transfer running nothing is due until a request, a cancel or the stop wakes the
      // wait (curl_multi_wakeup); while transfers run, libcurl shortens the wait to its own next
      // timeout.
      curl_multi_poll(m_multi, nullptr, 0, m_active.empty() ? kIdleWaitMs : kBusyWaitMs, nullptr);
    }
  }

  static constexpr int kIdleWaitMs = std::numeric_limits<int>::max();
  static constexpr int kBusyWaitMs = 1000;

  CURLM* m_multi = nullptr;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  // Worker only.
  std::unordered_map<CURL*, std::unique_ptr<Active>> m_active;

  Mutex m_mutex;
  std::vector<std::shared_ptr<WebTransfer>> m_adds HOST_GUARDED_BY(m_mutex);
  std::vector<std::shared_ptr<WebTransfer>> m_cancels HOST_GUARDED_BY(m_mutex);
};

}  // namespace
}  // namespace detail

// The kept scene object's component that owns the requests handed over with WebRequest::Send
// until their callbacks have run, and disposes of them (without callbacks) when the engine goes.
class WebRequestKeeper final : public MonoBehaviour {
 public:
  static WebRequestKeeper* Ensure() {
    if (WebRequestKeeper* keeper = s_keeper.get()) return keeper;
    GameObject* go = GameObject::Create("[WebRequests]");
    Object::DontDestroyOnLoad(go);
    WebRequestKeeper* keeper = go->AddComponent<WebRequestKeeper>();
    s_keeper = keeper;
    return keeper;
  }
  static WebRequestKeeper* Current() { return s_keeper.get(); }

  void OnDestroy() override {
    // The engine is going away: requests it was given end without their callbacks.
    std::vector<std::unique_ptr<WebRequest>> owned = std::move(m_owned);
    m_owned.clear();
  }

  void Adopt(std::unique_ptr<WebRequest> request) { m_owned.push_back(std::move(request)); }
  void Dispose(WebRequest* request) {
    auto it = std::find_if(m_owned.begin(), m_owned.end(),
                           [request](const auto& owned) { return owned.get() == request; });
    if (it == m_owned.end()) return;
    std::unique_ptr<WebRequest> gone = std::move(*it);
    m_owned.erase(it);
  }

 private:
  static inline Handle<WebRequestKeeper> s_keeper;
  std::vector<std::unique_ptr<WebRequest>> m_owned;
};

namespace {

// Percent-encoding of a form field: unreserved characters as they are, spaces as "+".
void AppendFormEncoded(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

void WWWForm::AddField(std::string_view name, std::string_view value) {
  if (!m_data.empty()) m_data += '&';
  AppendFormEncoded(m_data, name);
  m_data += '=';
  AppendFormEncoded(m_data, value);
}

void WWWForm::AddField(std::string_view name, int value) { AddField(name, std::to_string(value)); }

std::string WebRequest::UrlOf(std::string_view pathOrUrl) {
  if (pathOrUrl.empty() || pathOrUrl.find("://") != std::string_view::npos)
    return std::string(pathOrUrl);
  return "file://" + std::string(pathOrUrl);
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::make_unique<WebRequest>(std::move(url), "GET");
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, const WWWForm& form) {
  return Post(std::move(url), form.data(), WWWForm::kContentType);
}

std::unique_ptr<WebRequest> WebRequest::Post(std::string url, std::string body,
                                             std::string_view contentType) {
  auto request = std::make_unique<WebRequest>(std::move(url), "POST");
  request->SetUploadData(std::move(body), contentType);
  return request;
}

void WebRequest::Send(std::unique_ptr<WebRequest> request, Callback done) {
  HOST_ASSERT_MAIN_THREAD("WebRequest::Send");
  if (!request) return;
  if (request->m_operation) {
    Debug::LogError("WebRequest::Send: the request was already sent: " + request->m_url);
    return;
  }
  WebRequest* raw = request.get();
  WebRequestAsyncOperation* op = raw->SendWebRequest();
  if (raw->isDone()) {
    // Refused at once (no engine): the callback runs now and the request goes with this call.
    if (done) done(*raw);
    return;
  }
  op->completed += [raw, done = std::move(done)](AsyncOperation*) {
    if (done) done(*raw);
  };
  WebRequestKeeper::Ensure()->Adopt(std::move(request));
}

WebRequest::WebRequest(std::string url, std::string method)
    : m_url(std::move(url)), m_method(std::move(method)) {}

WebRequest::~WebRequest() {
  if (m_transfer) {
    m_transfer->owner = nullptr;
    if (!isDone()) detail::NetworkWorker::Get().Cancel(m_transfer);
  }
}

void WebRequest::set_url(std::string url) {
  if (m_operation) {
    Debug::LogError("WebRequest: the URL cannot change once the request was sent");
    return;
  }
  m_url = std::move(url);
}

void WebRequest::set_method(std::string method) {
  if (m_operation) {
    Debug::LogError("WebRequest: the method cannot change once the request was sent");
    return;
  }
  m_method = std::move(method);
}

void WebRequest::set_timeout(int seconds) { m_timeout = std::max(seconds, 0); }

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
      name.find(':') != std::string_view::npos) {
    Debug::LogError("WebRequest: refused request header \"" + std::string(name) + "\"");
    return;
  }
  std::string key = detail::Lower(name);
  for (auto& [n, v] : m_headers) {
    if (detail::Lower(n) == key) {
      v = std::string(value);
      return;
    }
  }
  m_headers.emplace_back(std::string(name), std::string(value));
}

std::string WebRequest::GetRequestHeader(std::string_view name) const {
  std::string key = detail::Lower(name);
  for (const auto& [n, v] : m_headers) {
    if (detail::Lower(n) == key) return v;
  }
  return {};
}

void WebRequest::SetUploadData(std::string body, std::string_view contentType) {
  m_body = std::move(body);
  if (!contentType.empty()) SetRequestHeader("Content-Type", contentType);
}

std::string WebRequest::TrustedCaFile() {
  HOST_ASSERT_MAIN_THREAD("WebRequest::TrustedCaFile");
  return Application::ProfileString("Network.CaFile", "");
}

WebRequestAsyncOperation* WebRequest::SendWebRequest() {
  HOST_ASSERT_MAIN_THREAD("WebRequest::SendWebRequest");
  if (m_operation) return m_operation.get();
  m_operation = std::make_unique<WebRequestAsyncOperation>(this);
  m_transfer = std::make_shared<detail::WebTransfer>();
  Engine* engine = Engine::CurrentOrNull();
  if (engine == nullptr) {
    m_result = Result::ConnectionError;
    m_error = "No engine runs to complete the request";
    Debug::LogError("WebRequest: " + m_error + ": " + m_url);
    m_operation->Complete();
    return m_operation.get();
  }
  m_transfer->completions = engine->tasks();
  m_transfer->url = m_url;
  m_transfer->method = m_method;
  m_transfer->timeout = m_timeout;
  m_transfer->headers = m_headers;
  m_transfer->body = m_body;
  m_transfer->caFile = TrustedCaFile();
  m_transfer->owner = this;
  detail::NetworkWorker::Get().Start(m_transfer);
  return m_operation.get();
}

void WebRequest::Abort() {
  HOST_ASSERT_MAIN_THREAD("WebRequest::Abort");
  if (m_transfer && !isDone()) detail::NetworkWorker::Get().Cancel(m_transfer);
}

std::uint64_t WebRequest::downloadedBytes() const {
  if (isDone()) return m_data.size();
  return m_transfer ? m_transfer->downloaded.load() : 0;
}

float WebRequest::downloadProgress() const {
  if (!m_operation) return -1;
  if (isDone()) return 1;
  std::uint64_t total = m_transfer->total.load();
  if (total == 0) return 0;
  return std::min(1.0f,
                  static_cast<float>(m_transfer->downloaded.load()) / static_cast<float>(total));
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  auto it = m_responseHeaders.find(detail::Lower(name));
  return it == m_responseHeaders.end() ? std::string() : it->second;
}

void WebRequest::Finish() {
  if (isDone() || !m_transfer) return;
  detail::WebTransfer& t = *m_transfer;
  m_result = t.result;
  m_error = std::move(t.error);
  m_responseCode = t.responseCode;
  m_responseHeaders = std::move(t.responseHeaders);
  m_data = std::move(t.data);
  t.owner = nullptr;
  WebRequestAsyncOperation* op = m_operation.get();
  op->Complete();
  // A request handed over with Send is disposed of now; nothing may touch `this` afterwards.
  if (WebRequestKeeper* keeper = WebRequestKeeper::Current()) keeper->Dispose(this);
}

}  // namespace engine
