// The web accessor: one-shot text requests for the start-up flow and the scripts.
//
// HttpAccessor is a scene component that performs one request at a time through the engine's web
// request client (engine/web_request.h) in a routine and hands the answer text to its callback
// once: the body, or "[error] " followed by the client's error text. HttpAccessorManager is the
// kept singleton (scene object "HttpManager") that gives every request a fresh pooled accessor,
// refuses an address that is still loading and takes finished accessors back, one per frame.
//
//   net::HttpAccessorManager::instance()->StartRequestGet(
//       url, [](const std::string& text) { ... }, 3000, false, nullptr);
//
// Main thread only (every entry point checks it). The engine owns the manager and the accessors;
// callers borrow them. Callbacks run on the main thread inside the frame, in an accessor's
// per-frame step.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"
#include "engine/web_request.h"
#include "foundation/component_pool.h"

namespace net {

class HttpAccessor : public engine::MonoBehaviour {
 public:
  // Receives the body as text, or "[error] " + the web client's error text.
  using ResponseDelegate = std::function<void(const std::string& response)>;

  // Integer codes kept for scripts that know them; nothing reads them.
  struct THTTPCode {
    static constexpr int SUCCESS = 1;
    static constexpr int err_CreateHandle = -301;
    static constexpr int err_TimeOut = -302;
    static constexpr int err_Other = -399;
  };

  static constexpr int kDefaultTimeout = 3000;

  // A GET of `url`, or a form POST of `postForm` when one is given. False (nothing sent) for an
  // empty url or one this accessor is loading.
  bool StartRequestGet(const std::string& url, ResponseDelegate callback, int timeout,
                       bool retryOnce, const engine::WWWForm* postForm);
  // A POST of `p_json` (UTF-8, "Content-Type: application/json"), or a GET when it is empty.
  bool StartRequestJson(const std::string& url, ResponseDelegate callback, int timeout,
                        bool retryOnce, const std::string& p_json);

  // True for an empty url; else whether a request is in flight whose url contains `url` cut at
  // its first "?" (when that stands after the first character).
  bool IsLoading(std::string_view url) const;
  void Reset();
  const std::string& LastError() const { return mLastError; }
  bool HttpEnd() const { return !mLoading; }

  // The url with a time query: "{0}&check_t3={1}" or "{0}?check_t3={1}", {1} the local time as
  // yyyyMMddHHmmssffff; empty for an empty url.
  static std::string AppendCheckTimeQuery(const std::string& url);

  // The per-frame step: reports a finished request (or retries it once).
  void Update() override;

  // Read by tests.
  int timeout() const { return mTimeout; }
  const std::string& url() const { return mUrl; }

 private:
  enum class Kind { Get, Json };
  // What both kinds of request set first; false (nothing set) for an empty url or one this
  // accessor is loading.
  bool Begin(const std::string& url, ResponseDelegate callback, int timeout, bool retryOnce);
  void StartRoutine();
  engine::Routine NewHttpRequstThrough();
  engine::Routine JsonHttpRequstThrough();
  // Sends the prepared request and waits for it.
  engine::Routine SendAndWait(std::unique_ptr<engine::WebRequest> request);
  void InvokeOnce(const std::string& text);

  ResponseDelegate mCallback;
  int mTimeout = kDefaultTimeout;
  std::unique_ptr<engine::WebRequest> mRequest;
  std::string mLastError;
  bool mLoading = false;
  bool mRetryOnce = false;
  std::string mUrl;
  std::optional<engine::WWWForm> mPostForm;
  std::string mJson;
  Kind mKind = Kind::Get;
};

class HttpAccessorManager : public engine::MonoBehaviour {
 public:
  // The singleton: when none lives, a kept scene object "HttpManager" with this component.
  static HttpAccessorManager* instance();

  // Refused (false, no callback) when an accessor is loading the url ("{0}--is Loading!!!!!" is
  // logged at the error level) or the pool gives no accessor; else the accessor's own answer.
  bool StartRequestGet(const std::string& url, HttpAccessor::ResponseDelegate callback, int timeout,
                       bool retryOnce, const engine::WWWForm* postForm);
  // As StartRequestGet, refusing a loading url without a log line.
  bool StartRequestJson(const std::string& url, HttpAccessor::ResponseDelegate callback,
                        int timeout, bool retryOnce, const std::string& p_json);

  bool IsUrlLoading(std::string_view url) const;

  // The creation step (OnInit: the pool and an empty list) and the per-frame step (the pool's
  // step, then at most one finished accessor goes back to the pool). Once nothing is loading and
  // the pool has nothing pending, the engine passes over the step until the next request.
  void Awake() override;
  void Update() override;

  // Read by tests: accessors handed out and not yet returned.
  std::size_t LoadingCount() const { return mLoadingList.size(); }
  foundation::ComponentPool<HttpAccessor>* pool() const { return mHttpPool.get(); }

 private:
  void OnInit();
  HttpAccessor* TakeAccessor();

  static inline engine::Handle<HttpAccessorManager> sInstance;
  std::unique_ptr<foundation::ComponentPool<HttpAccessor>> mHttpPool;
  std::vector<engine::Handle<HttpAccessor>> mLoadingList;
};

}  // namespace net
