#include "net/http_accessor_manager.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object.h"
#include "foundation/flog.h"
#include "net/http_manager.h"

namespace net {

// ---- HttpAccessor ----

bool HttpAccessor::Begin(const std::string& url, ResponseDelegate callback, int timeout,
                         bool retryOnce) {
  if (url.empty() || IsLoading(url)) return false;
  mUrl = url;
  mLastError.clear();
  mLoading = true;
  mRetryOnce = retryOnce;
  mTimeout = timeout;
  mCallback = std::move(callback);
  return true;
}

bool HttpAccessor::StartRequestGet(const std::string& url, ResponseDelegate callback, int timeout,
                                   bool retryOnce, const engine::WWWForm* postForm) {
  HOST_ASSERT_MAIN_THREAD("HttpAccessor::StartRequestGet");
  if (!Begin(url, std::move(callback), timeout, retryOnce)) return false;
  if (postForm != nullptr) {
    mPostForm = *postForm;
  } else {
    mPostForm.reset();
  }
  mKind = Kind::Get;
  StartRoutine();
  return true;
}

bool HttpAccessor::StartRequestJson(const std::string& url, ResponseDelegate callback, int timeout,
                                    bool retryOnce, const std::string& p_json) {
  HOST_ASSERT_MAIN_THREAD("HttpAccessor::StartRequestJson");
  if (!Begin(url, std::move(callback), timeout, retryOnce)) return false;
  mJson = p_json;
  mKind = Kind::Json;
  StartRoutine();
  return true;
}

bool HttpAccessor::IsLoading(std::string_view url) const {
  if (url.empty()) return true;
  if (!mLoading) return false;
  const std::size_t question = url.find('?');
  std::string_view cut =
      (question != std::string_view::npos && question > 0) ? url.substr(0, question) : url;
  return mUrl.find(cut) != std::string::npos;
}

void HttpAccessor::Reset() {
  StopAllCoroutines();
  mUrl.clear();
  mLoading = false;
  mTimeout = kDefaultTimeout;
  mCallback = nullptr;
  mRequest.reset();
  mRetryOnce = false;
}

std::string HttpAccessor::AppendCheckTimeQuery(const std::string& url) {
  if (url.empty()) return {};
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto tenThousandths =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() %
      1000000 / 100;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d%04lld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<long long>(tenThousandths));
  return url + (url.find('?') != std::string::npos ? "&check_t3=" : "?check_t3=") + stamp;
}

void HttpAccessor::StartRoutine() {
  // Only one request routine per accessor: a retry ends the previous one before it replaces the
  // request that routine waited on.
  StopAllCoroutines();
  StartCoroutine(mKind == Kind::Json ? JsonHttpRequstThrough() : NewHttpRequstThrough());
}

engine::Routine HttpAccessor::NewHttpRequstThrough() {
  std::unique_ptr<engine::WebRequest> request =
      mPostForm ? engine::WebRequest::Post(mUrl, *mPostForm) : engine::WebRequest::Get(mUrl);
  co_await SendAndWait(std::move(request));
}

engine::Routine HttpAccessor::JsonHttpRequstThrough() {
  std::unique_ptr<engine::WebRequest> request =
      mJson.empty() ? engine::WebRequest::Get(mUrl)
                    : engine::WebRequest::Post(mUrl, mJson, "application/json");
  co_await SendAndWait(std::move(request));
}

engine::Routine HttpAccessor::SendAndWait(std::unique_ptr<engine::WebRequest> request) {
  request->set_timeout(HttpManager_NoThread::TimeoutSeconds(mTimeout));
  mRequest = std::move(request);
  engine::WebRequest* sent = mRequest.get();
  co_await *sent->SendWebRequest();
  // The per-frame step handles the result (and writes a failure to the console).
}

void HttpAccessor::InvokeOnce(const std::string& text) {
  ResponseDelegate callback = std::move(mCallback);
  mCallback = nullptr;
  if (callback) callback(text);
}

void HttpAccessor::Update() {
  if (!mLoading || !mRequest || !mRequest->isDone()) return;
  if (mRequest->error().empty()) {
    mRetryOnce = false;
    const std::string body = mRequest->text();
    InvokeOnce(body);
    mLoading = false;
    return;
  }
  // Every failed attempt leaves its console line, retried or not.
  engine::Debug::LogWarning(mRequest->error() + " -- " + mUrl);
  if (!mCallback) {
    mLoading = false;
    mRetryOnce = false;
    return;
  }
  if (mRetryOnce) {
    mRetryOnce = false;
    StartRoutine();
    return;
  }
  mLastError = "[error] " + mRequest->error();
  const std::string text = mLastError;
  InvokeOnce(text);
  mLoading = false;
  mRetryOnce = false;
}

// ---- HttpAccessorManager ----

HttpAccessorManager* HttpAccessorManager::instance() {
  HOST_ASSERT_MAIN_THREAD("HttpAccessorManager::instance");
  if (HttpAccessorManager* live = sInstance.get()) return live;
  engine::GameObject* go = engine::GameObject::Create("HttpManager");
  if (go == nullptr) return nullptr;
  engine::Object::DontDestroyOnLoad(go);
  sInstance = go->AddComponent<HttpAccessorManager>();
  return sInstance.get();
}

void HttpAccessorManager::Awake() { OnInit(); }

void HttpAccessorManager::OnInit() {
  mHttpPool = std::make_unique<foundation::ComponentPool<HttpAccessor>>();
  mLoadingList.clear();
}

bool HttpAccessorManager::IsUrlLoading(std::string_view url) const {
  for (const auto& handle : mLoadingList) {
    if (const HttpAccessor* accessor = handle.get(); accessor && accessor->IsLoading(url))
      return true;
  }
  return false;
}

HttpAccessor* HttpAccessorManager::TakeAccessor() {
  if (!mHttpPool) return nullptr;
  HttpAccessor* accessor = mHttpPool->GetComponentItem();
  if (accessor == nullptr) return nullptr;
  accessor->gameObject()->SetActive(true);
  return accessor;
}

bool HttpAccessorManager::StartRequestGet(const std::string& url,
                                          HttpAccessor::ResponseDelegate callback, int timeout,
                                          bool retryOnce, const engine::WWWForm* postForm) {
  HOST_ASSERT_MAIN_THREAD("HttpAccessorManager::StartRequestGet");
  if (IsUrlLoading(url)) {
    foundation::FLog::LogError(foundation::LogManager::LogMode_Type_Engine, "{0}--is Loading!!!!!",
                               url);
    return false;
  }
  HttpAccessor* accessor = TakeAccessor();
  if (accessor == nullptr) return false;
  const bool started =
      accessor->StartRequestGet(url, std::move(callback), timeout, retryOnce, postForm);
  mLoadingList.emplace_back(accessor);
  SetUpdateIdle(false);
  return started;
}

bool HttpAccessorManager::StartRequestJson(const std::string& url,
                                           HttpAccessor::ResponseDelegate callback, int timeout,
                                           bool retryOnce, const std::string& p_json) {
  HOST_ASSERT_MAIN_THREAD("HttpAccessorManager::StartRequestJson");
  if (IsUrlLoading(url)) return false;
  HttpAccessor* accessor = TakeAccessor();
  if (accessor == nullptr) return false;
  const bool started =
      accessor->StartRequestJson(url, std::move(callback), timeout, retryOnce, p_json);
  mLoadingList.emplace_back(accessor);
  SetUpdateIdle(false);
  return started;
}

void HttpAccessorManager::Update() {
  if (!mHttpPool) return;
  mHttpPool->Update();
  for (auto it = mLoadingList.begin(); it != mLoadingList.end(); ++it) {
    HttpAccessor* accessor = it->get();
    if (accessor == nullptr || !accessor->HttpEnd()) continue;
    mLoadingList.erase(it);
    accessor->Reset();
    mHttpPool->AddToCache(accessor);
    return;
  }
  // Nothing in flight and nothing returned waits: no frame has work until the next request.
  if (mLoadingList.empty() && mHttpPool->PendingCount() == 0) SetUpdateIdle(true);
}

}  // namespace net
