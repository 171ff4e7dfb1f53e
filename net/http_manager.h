// HttpManager: performs the requests of its routers on a small pool of worker threads (libcurl)
// and hands each response back to the router that sent it; Update dispatches the routers on the
// main thread. HttpManager_NoThread performs the requests one after another in a routine on the
// main thread with the engine's web request client.
//
//   auto manager = std::make_unique<net::HttpManager>();
//   manager->Start();                        // workers, then InitRouters
//   manager->MainRouter()->SetServerUrl("http://127.0.0.1:8080");
//   manager->MainRouter()->Get("/conf", nullptr, handler, false, 0, nullptr);
//   ... manager->Update() every frame (handlers run here) ...
//   manager->Release();
//
// Threads: every member is main-thread only except Request, which takes the queue lock and may be
// called from the thread that sends. The workers share only the request queue (its own lock),
// the running flag (atomic) and the cookie store (libcurl share, its own locks). Release does not
// wait for the workers; the destructor does (a request under way completes first). The manager
// owns its routers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/handle.h"
#include "engine/result.h"
#include "engine/thread_annotations.h"
#include "net/http_request.h"
#include "net/http_router.h"

namespace engine {
class GameObject;
}

namespace net {

// The body buffer's failure codes (0 is success).
enum class HttpBodyCode : int {
  kOk = 0,
  kTooLarge = 1,  // the body outgrows HttpBodyBuffer::kMaxBodyBytes
};

// "success", "body too large"; "unknown body buffer code" for other values.
std::string_view CodeText(HttpBodyCode code);

// A body read in steps of the manager's buffer size: the buffer starts at one step and grows by
// one step whenever it is exactly full. Bounded by kMaxBodyBytes.
class HttpBodyBuffer {
 public:
  static constexpr std::size_t kMaxBodyBytes = 0x7FFFFFFF;

  explicit HttpBodyBuffer(int step);
  // Appends received bytes; kTooLarge (its message giving the sizes) when the body outgrows the
  // bound.
  engine::Status Append(const char* data, std::size_t size);
  std::string Take() { return std::string(m_Buffer.data(), m_Fill); }
  std::size_t capacity() const { return m_Buffer.size(); }
  std::size_t size() const { return m_Fill; }

 private:
  std::size_t m_Step;
  std::vector<char> m_Buffer;
  std::size_t m_Fill = 0;
};

// What both managers share: their routers, the main one and the extra ones by name, each owned
// by the manager and pointing back at it (main thread).
class HttpRouterSet : public IHttpManager {
 public:
  std::shared_ptr<HttpRouter> MainRouter() const { return m_MainRouter; }
  // Releases the previous router and clears its owner, then adopts `router`.
  void SetMainRouter(std::shared_ptr<HttpRouter> router);
  template <class T>
  std::shared_ptr<T> MainRouterAs() const {
    return std::dynamic_pointer_cast<T>(m_MainRouter);
  }
  std::shared_ptr<HttpRouter> ExtraRouter(const std::string& name) const;
  template <class T>
  std::shared_ptr<T> ExtraRouterAs(const std::string& name) const {
    return std::dynamic_pointer_cast<T>(ExtraRouter(name));
  }
  void AddExtraRouter(const std::string& name, std::shared_ptr<HttpRouter> router);
  void RemoveExtraRouter(const std::string& name);

 protected:
  void DispatchAll();
  void ReleaseAll();

 private:
  std::shared_ptr<HttpRouter> m_MainRouter;
  std::map<std::string, std::shared_ptr<HttpRouter>> m_ExtraRouters;
};

class HttpManager : public HttpRouterSet {
 public:
  static constexpr int kMinPoolSize = 1;
  static constexpr int kMaxPoolSize = 4;
  static constexpr int kMinBufSize = 0x100000;
  static constexpr int kMaxBufSize = 0xFD8000;

  HttpManager();
  HttpManager(int poolSize, int bufSize);
  // Stops the workers and waits for them.
  ~HttpManager() override;
  HttpManager(const HttpManager&) = delete;
  HttpManager& operator=(const HttpManager&) = delete;

  void Request(std::shared_ptr<HttpRouter> router, std::shared_ptr<HttpRequest> request) override;
  void Start() override;
  void Update() override;
  void Release() override;
  // By default a plain router with the default factories becomes the main router.
  void InitRouters() override;

  int PoolSize() const { return mPoolSize; }
  int BufSize() const { return mBufSize; }

 private:
  struct Worker;
  void WorkerLoop();
  void WorkerTurns();
  // Waits until a request is queued or the manager stops; false once stopped.
  bool WaitForRequest();
  // Clears mRunning and wakes every waiting worker.
  void Stop();
  std::shared_ptr<HttpResponse> DoRequest(Worker& worker, HttpRouter& router, HttpRequest& request);

  int mPoolSize = 1;
  int mBufSize = kMinBufSize;
  std::atomic<bool> mRunning{false};
  struct CookieStore;
  std::unique_ptr<CookieStore> mCookies;
  // The CA file for HTTPS answers (engine::WebRequest::TrustedCaFile), read by Start before the
  // workers run; read-only afterwards.
  std::string mCaFile;
  engine::Mutex m_QueueLock;
  std::deque<HttpContext> mRequestQueue HOST_GUARDED_BY(m_QueueLock);
  std::condition_variable m_QueueChanged;
  std::vector<std::thread> m_Threads;
};

class HttpManager_NoThread : public HttpRouterSet {
 public:
  HttpManager_NoThread() = default;
  // Release() when it has not been called.
  ~HttpManager_NoThread() override;
  HttpManager_NoThread(const HttpManager_NoThread&) = delete;
  HttpManager_NoThread& operator=(const HttpManager_NoThread&) = delete;

  void Request(std::shared_ptr<HttpRouter> router, std::shared_ptr<HttpRequest> request) override;
  // Creates the kept scene object "HttpManager_NoThread", InitRouters, starts the routine.
  void Start() override;
  void Update() override;
  void Release() override;
  void InitRouters() override;

  // The web request time-out, in whole seconds (at least 1), for a time-out in milliseconds.
  static int TimeoutSeconds(int timeoutMs);
  // The routine's queue (main thread).
  std::deque<HttpContext>& RequestQueue() { return mRequestQueue; }

 private:
  std::deque<HttpContext> mRequestQueue;
  engine::Handle<engine::GameObject> mRoutineHost;
  bool m_Released = false;
};

}  // namespace net
