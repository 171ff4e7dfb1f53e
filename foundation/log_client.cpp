#include "foundation/log_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <system_error>
#include <utility>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/main_thread.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/task_queue.h"
#include "engine/transfer_options.h"
#include "engine/web_request.h"
#include "foundation/flog.h"

namespace foundation {
namespace {

namespace fs = std::filesystem;
constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

// Set while an upload client logs a failure of its own on this thread: such lines still reach
// the other outputs, but the client does not queue them for upload (a failing server would
// otherwise be sent the story of its own failures, without end).
thread_local bool t_ownLine = false;

void ReportOwn(int level, std::string_view text) {
  t_ownLine = true;
  if (level == PLOG_LEVEL_ERROR)
    FLog::LogError(LogManager::LogMode_Type_Engine, text);
  else
    FLog::LogException(LogManager::LogMode_Type_Engine, text);
  t_ownLine = false;
}

std::string TrimSlashes(std::string_view url) {
  while (!url.empty() && url.front() == '/') url.remove_prefix(1);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

std::string_view TrimSpace(std::string_view s) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

// Validates and stores the address of both clients; false after the error line.
bool CheckSetUp(const std::string& serverUrl, const std::string& appid) {
  if (serverUrl.empty()) {
    ReportOwn(PLOG_LEVEL_ERROR, "serverUrl must be valid");
    return false;
  }
  if (appid.empty()) {
    ReportOwn(PLOG_LEVEL_ERROR, "appid must be valid");
    return false;
  }
  return true;
}

std::string FormBody(const std::string& record) {
  return "data=" + FLog::UrlEncode(record, "UTF-8", false);
}

void EnsureCurlGlobal() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::string NewLogGuid() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uint64_t hi = random(), lo = random();
  hi = (hi & 0xFFFFFFFFFFFF0FFFULL) | 0x0000000000004000ULL;  // version 4
  lo = (lo & 0x3FFFFFFFFFFFFFFFULL) | 0x8000000000000000ULL;  // variant 1
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  auto put = [&](std::uint64_t v, int fromNibble, int count) {
    for (int i = 0; i < count; ++i) out += kHex[(v >> (4 * (fromNibble - i))) & 0xF];
  };
  put(hi, 15, 8);
  out += '-';
  put(hi, 7, 4);
  out += '-';
  put(hi, 3, 4);
  out += '-';
  put(lo, 15, 4);
  out += '-';
  put(lo, 11, 12);
  return out;
}

std::string BuildLogUploadRecord(const std::string& appid, const std::string& qvid,
                                 const std::string& deviceid, std::int64_t tsms,
                                 const std::string& tag, const LogPayload& payload) {
  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  for (const auto& [key, value] : payload) body[key] = value;
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["msgid"] = NewLogGuid();
  record["appid"] = appid;
  record["qvid"] = qvid;
  record["deviceid"] = deviceid;
  record["tsms"] = tsms;
  record["tag"] = tag;
  record["payload"] = std::move(body);
  // Texts that are not valid UTF-8 are written with replacement characters instead of failing.
  return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// ---- LogClientBehaviour ----

void LogClientBehaviour::Update() {
  if (logClent)
    logClent->SetReachability(static_cast<int>(engine::Application::internetReachability()));
}

// ---- LogClient ----

struct LogClient::Curl {
  CURL* handle = curl_easy_init();
  curl_slist* headers =
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  char error[CURL_ERROR_SIZE] = {};
  ~Curl() {
    curl_slist_free_all(headers);
    if (handle) curl_easy_cleanup(handle);
  }
};

std::int64_t LogClient::CurrentTimestampMS() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LogClient::LogClient(int concurrency, int timeout, int interval, int cacheInterval, int cacheLimit,
                     int eventQueueLimit)
    : m_Concurrency(std::clamp(concurrency, 1, 4)),
      m_Timeout(std::clamp(timeout, 1000, 8000)),
      m_Interval(std::clamp(interval, 10, 1000)),
      m_CacheInterval(std::clamp(cacheInterval, 1000, 60000)),
      m_CacheLimit(std::clamp(cacheLimit, 0, 10000)),
      m_QueueLimit(std::clamp(eventQueueLimit, 0, 10000)),
      m_Reachability(static_cast<int>(engine::Application::internetReachability())) {
  EnsureCurlGlobal();
  if (engine::IsMainThread() && engine::Engine::CurrentOrNull()) {
    engine::GameObject* go = engine::GameObject::Create("LogClient");
    engine::Object::DontDestroyOnLoad(go);
    go->AddComponent<LogClientBehaviour>()->logClent = this;
    m_Watcher = go;
  }

  fs::path cache = fs::path(engine::Application::persistentDataPath()) / "logclient/cache.log";
  m_CachePath = cache.string();
  std::error_code ec;
  if (!fs::exists(cache.parent_path(), ec)) {
    fs::create_directories(cache.parent_path(), ec);
    if (ec)
      ReportOwn(PLOG_LEVEL_EXCEPTION,
                "LogClient cannot create " + cache.parent_path().string() + ": " + ec.message());
  }

  m_Running.exchange(1);
  for (int k = 0; k < m_Concurrency; ++k) m_Threads.emplace_back(&LogClient::SenderLoop, this, k);
  m_Threads.emplace_back(&LogClient::CacheLoop, this);
}

LogClient::~LogClient() {
  Release();
  for (std::thread& t : m_Threads)
    if (t.joinable()) t.join();
}

void LogClient::SetUp(const std::string& serverUrl, const std::string& appid,
                      const std::function<void(const std::string&)>& iOSSetNoBackupFlag) {
  if (!CheckSetUp(serverUrl, appid)) return;
  std::string caFile = engine::WebRequest::TrustedCaFile();
  {
    engine::MutexLock lock(m_IdsLock);
    m_ServerUrl = TrimSlashes(serverUrl);
    m_Appid = appid;
    m_CaFile = std::move(caFile);
  }
  engine::RuntimePlatform platform = engine::Application::platform();
  if (platform == engine::RuntimePlatform::IPhonePlayer) {
    if (iOSSetNoBackupFlag) {
      iOSSetNoBackupFlag(fs::path(m_CachePath).parent_path().string());
    } else {
      ReportOwn(PLOG_LEVEL_ERROR,
                FLog::Format("LogClient RuntimePlatform is {0}, but iOSSetNoBackupFlag is null ",
                             {engine::RuntimePlatformName(platform)}));
    }
  }
}

void LogClient::SetQvid(const std::string& qvid) {
  engine::MutexLock lock(m_IdsLock);
  m_Qvid = qvid;
}

void LogClient::SetDeviceID(const std::string& deviceid) {
  engine::MutexLock lock(m_IdsLock);
  m_DeviceId = deviceid;
}

std::string LogClient::ServerUrl() const {
  engine::MutexLock lock(m_IdsLock);
  return m_ServerUrl;
}

void LogClient::SendLog(const std::string& tag, const LogPayload& payload) {
  if (payload.empty() || tag.empty() || m_Running.load() != 1 || t_ownLine) return;
  // Keep the newest records: drop the oldest while the queue is full.
  std::string dropped;
  while (m_Queue.Count() >= m_QueueLimit && m_Queue.TryDequeue(dropped)) {
  }
  std::string record;
  {
    engine::MutexLock lock(m_IdsLock);
    record = BuildLogUploadRecord(m_Appid, m_Qvid, m_DeviceId, CurrentTimestampMS(), tag, payload);
  }
  m_Queue.Enqueue(std::move(record));
}

void LogClient::Pause(int ms) {
  std::unique_lock lock(m_PauseLock);
  m_Wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_Running.load() != 1; });
}

void LogClient::SignalDone() {
  {
    std::lock_guard lock(m_DoneLock);
    ++m_DoneCount;
  }
  m_DoneChanged.notify_all();
}

void LogClient::SenderLoop(int /*index*/) {
  Curl curl;
  std::vector<char> buffer(kReadBufferSize);
  int failures = 0;  // in a row
  while (m_Running.load() == 1) {
    std::string record;
    bool reachable =
        m_Reachability.load() != static_cast<int>(engine::NetworkReachability::NotReachable);
    if (reachable && !ServerUrl().empty() && m_Queue.TryDequeue(record)) {
      if (SendRequest(curl, record, buffer)) {
        m_Accepted.fetch_add(1);
        failures = 0;
        Pause(m_Interval);
      } else {
        // Sent again later, after every other queued record; the pause doubles with each failure
        // in a row up to the time-out, so a failing server is not asked again at once.
        m_Queue.Enqueue(std::move(record));
        failures = std::min(failures + 1, 16);
        Pause(static_cast<int>(std::min<std::int64_t>(
            static_cast<std::int64_t>(m_Interval) << failures, std::max(m_Timeout, m_Interval))));
      }
    } else {
      Pause(m_Interval);
    }
  }
  SignalDone();
}

bool LogClient::SendRequest(Curl& curl, const std::string& message, std::vector<char>& buffer) {
  if (message.empty()) return true;
  if (!curl.handle) {
    ReportOwn(PLOG_LEVEL_EXCEPTION, "LogClient cannot create an HTTP request");
    return false;
  }
  std::string url;
  engine::TransferOptions options;
  {
    engine::MutexLock lock(m_IdsLock);
    url = m_ServerUrl;
    options.caFile = m_CaFile;
  }
  options.timeoutMs = m_Timeout;
  const std::string body = FormBody(message);
  if (m_Running.load() != 1) return false;

  struct Reply {
    std::vector<char>* buffer;
    std::size_t used = 0;
    bool tooLong = false;
    std::size_t total = 0;
  } reply{&buffer};
  auto onData = +[](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
    auto* r = static_cast<Reply*>(user);
    std::size_t n = size * count;
    r->total += n;
    if (r->used + n > static_cast<std::size_t>(kMaxReplyBytes)) {
      r->tooLong = true;
      return 0;
    }
    if (r->used + n > r->buffer->size()) {
      // Grow in steps of the read size; the sender keeps the grown buffer for later replies.
      std::size_t need = r->used + n;
      r->buffer->resize((need + kReadBufferSize - 1) / kReadBufferSize * kReadBufferSize);
    }
    std::copy(data, data + n, r->buffer->data() + r->used);
    r->used += n;
    return n;
  };
  auto onProgress = +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
    return static_cast<LogClient*>(user)->m_Running.load() == 1 ? 0 : 1;  // 1 aborts
  };

  CURL* h = curl.handle;
  if (engine::Status shared = engine::ApplySharedTransferOptions(h, options); !shared) {
    ReportOwn(PLOG_LEVEL_EXCEPTION, "LogClient cannot create an HTTP request: " + shared.message());
    return false;
  }
  curl.error[0] = '\0';
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, curl.headers);
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl.error);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);

  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK) {
    if (reply.tooLong) {
      ReportOwn(PLOG_LEVEL_EXCEPTION,
                "read data more than buffer size:" + std::to_string(reply.total) + "," +
                    std::to_string(kMaxReplyBytes));
    } else if (code != CURLE_ABORTED_BY_CALLBACK) {  // stopped by Release: quietly
      ReportOwn(PLOG_LEVEL_EXCEPTION,
                curl.error[0] ? std::string(curl.error) : std::string(curl_easy_strerror(code)));
    }
    return false;
  }
  if (status != 200) return false;
  if (reply.used == 0) return false;
  auto parsed = nlohmann::json::parse(buffer.data(), buffer.data() + reply.used, nullptr, false);
  if (parsed.is_discarded()) {
    ReportOwn(PLOG_LEVEL_EXCEPTION,
              "LogClient reply is not a ResponseMessage: " +
                  std::string(buffer.data(), std::min<std::size_t>(reply.used, 200)));
    return false;
  }
  auto it = parsed.is_object() ? parsed.find("code") : parsed.end();
  return it != parsed.end() && it->is_number_integer() && it->get<std::int64_t>() == 200;
}

void LogClient::LoadCacheFile() {
  std::ifstream in(m_CachePath, std::ios::binary);
  if (!in) return;
  std::string line;
  for (int n = 0; n < m_CacheLimit && std::getline(in, line); ++n) {
    std::string_view record = TrimSpace(line);
    if (!record.empty()) m_Queue.Enqueue(std::string(record));
  }
}

void LogClient::WriteCacheFile() {
  std::lock_guard lock(m_CacheWriteLock);
  std::vector<std::string> records = m_Queue.Snapshot();
  std::size_t count = std::min(records.size(), static_cast<std::size_t>(m_CacheLimit));
  std::error_code ec;
  if (count == 0) {
    fs::remove(m_CachePath, ec);
    return;
  }
  // Written aside and moved over the old file, so a failed write leaves the last good cache.
  const std::string temp = m_CachePath + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    for (std::size_t i = 0; i < count && out; ++i) out << records[records.size() - 1 - i] << '\n';
    out.flush();
    if (!out) {
      ReportOwn(PLOG_LEVEL_EXCEPTION, "LogClient cannot write " + temp);
      out.close();
      fs::remove(temp, ec);
      return;
    }
  }
  fs::rename(temp, m_CachePath, ec);
  if (ec)
    ReportOwn(PLOG_LEVEL_EXCEPTION, "LogClient cannot write " + m_CachePath + ": " + ec.message());
}

void LogClient::CacheLoop() {
  if (m_CacheLimit == 0) {
    SignalDone();
    return;
  }
  LoadCacheFile();
  auto last = std::chrono::steady_clock::now();
  while (m_Running.load() == 1) {
    auto now = std::chrono::steady_clock::now();
    if (now - last > std::chrono::milliseconds(m_CacheInterval)) {
      WriteCacheFile();
      last = now;
    }
    Pause(m_Interval);
  }
  SignalDone();
}

void LogClient::Release() {
  if (m_Running.exchange(0) == 0) return;
  { std::lock_guard lock(m_PauseLock); }
  m_Wake.notify_all();
  {
    std::unique_lock lock(m_DoneLock);
    const int threads = static_cast<int>(m_Threads.size());
    if (!m_DoneChanged.wait_for(lock, std::chrono::milliseconds(m_Timeout),
                                [&] { return m_DoneCount >= threads; })) {
      lock.unlock();
      ReportOwn(PLOG_LEVEL_EXCEPTION, "LogClient.Release: the threads did not end in time");
    }
  }
  WriteCacheFile();
  if (engine::GameObject* go = m_Watcher.get()) {
    go->GetComponent<LogClientBehaviour>()->logClent = nullptr;
    engine::Object::DestroyImmediate(go);
  }
  m_Watcher = nullptr;
}

// ---- LogClient_NoThread ----

namespace {

// The routine host of the no-thread client.
class LogClientRoutineHost : public engine::MonoBehaviour {};

engine::Routine PostRecord(std::string url, std::string body) {
  auto request = engine::WebRequest::Post(std::move(url), std::move(body), kFormContentType);
  request->set_timeout(LogClient_NoThread::kRequestTimeoutSeconds);
  co_await *request->SendWebRequest();
  // The reply is not examined; the request is disposed here.
}

}  // namespace

struct LogClient_NoThread::State {
  std::mutex lock;
  std::string qvid, deviceid, serverUrl, appid;
  bool released = false;
  // Main thread only.
  engine::Handle<engine::GameObject> host;
  // Taken on the main thread at construction: how other threads reach it.
  std::shared_ptr<engine::TaskQueue> tasks;

  // Main thread: starts the routine that posts one record.
  void Start(std::string record) {
    std::string url;
    {
      std::lock_guard guard(lock);
      if (released) return;
      url = serverUrl;
    }
    if (url.empty() || !engine::Engine::CurrentOrNull()) return;  // no address: nothing is sent
    engine::GameObject* go = host.get();
    if (!go) {
      go = engine::GameObject::Create("LogClient_NoThread");
      engine::Object::DontDestroyOnLoad(go);
      go->AddComponent<LogClientRoutineHost>();
      host = go;
    }
    go->GetComponent<LogClientRoutineHost>()->StartCoroutine(PostRecord(url, FormBody(record)));
  }
};

LogClient_NoThread::LogClient_NoThread() : m_State(std::make_shared<State>()) {
  if (engine::IsMainThread())
    if (engine::Engine* e = engine::Engine::CurrentOrNull()) m_State->tasks = e->tasks();
}

LogClient_NoThread::~LogClient_NoThread() {
  if (engine::IsMainThread()) Release();
}

void LogClient_NoThread::SetUp(const std::string& serverUrl, const std::string& appid,
                               const std::function<void(const std::string&)>&) {
  if (!CheckSetUp(serverUrl, appid)) return;
  std::lock_guard guard(m_State->lock);
  m_State->serverUrl = TrimSlashes(serverUrl);
  m_State->appid = appid;
}

void LogClient_NoThread::SetQvid(const std::string& qvid) {
  std::lock_guard guard(m_State->lock);
  m_State->qvid = qvid;
}

void LogClient_NoThread::SetDeviceID(const std::string& deviceid) {
  std::lock_guard guard(m_State->lock);
  m_State->deviceid = deviceid;
}

void LogClient_NoThread::Release() {
  {
    std::lock_guard guard(m_State->lock);
    m_State->released = true;
  }
  if (engine::GameObject* go = m_State->host.get()) engine::Object::DestroyImmediate(go);
  m_State->host = nullptr;
}

void LogClient_NoThread::SendLog(const std::string& tag, const LogPayload& payload) {
  if (payload.empty() || tag.empty() || t_ownLine) return;
  std::string record;
  {
    std::lock_guard guard(m_State->lock);
    if (m_State->released) return;
    record = BuildLogUploadRecord(m_State->appid, m_State->qvid, m_State->deviceid,
                                  CurrentTimestampMS(), tag, payload);
  }
  if (engine::IsMainThread()) {
    m_State->Start(std::move(record));
  } else if (m_State->tasks) {
    // Engine objects are the main thread's: hand the record over through the posted tasks.
    std::weak_ptr<State> weak = m_State;
    m_State->tasks->Post([weak, record = std::move(record)]() mutable {
      if (auto state = weak.lock()) state->Start(std::move(record));
    });
  }
}

}  // namespace foundation
