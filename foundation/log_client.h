// The net output of the log manager: upload clients that wrap each line's payload record in an
// upload record (unique id, application, player and device ids, a millisecond time stamp, tag),
// serialise it as JSON and post it as the form field "data" to the log server.
//
//   LogClient           threaded: a bounded in-memory queue, 1..4 sender threads, a cache thread
//                       that keeps the queue in "logclient/cache.log" across runs, and a gate on
//                       the engine's internet reachability (copied every frame by the
//                       LogClientBehaviour component on the kept scene object "LogClient").
//   LogClient_NoThread  one routine per record on the main thread, through the engine's web
//                       requests; no queue, cache or retry.
//
// The threaded client's uploads take the host's shared transfer options
// (engine/transfer_options.h), with the CA file the device profile names when SetUp runs.
//
// Threads: SendLog from any thread (a LogClient_NoThread hands a record sent from another thread
// to the main thread through the engine's posted tasks); construction, SetUp and Release on the
// main thread. A failed upload goes back to the end of the queue and its sender pauses, longer
// after each failure in a row; the clients' own failure lines are logged through the log manager
// but never uploaded by the client that wrote them. Owned by the log manager (or a test); the
// destructor releases and joins the threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/component.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/thread_annotations.h"
#include "foundation/concurrent_queue.h"
#include "foundation/log_outputs.h"

namespace foundation {

class LogClient;

// Copies the engine's internet reachability into its client when created and every frame.
class LogClientBehaviour : public engine::MonoBehaviour {
 public:
  LogClient* logClent = nullptr;

  void Update() override;
};

class LogClient final : public ILogClient {
 public:
  static constexpr int kReadBufferSize = 1024;
  // A reply longer than this is refused (the upload counts as failed).
  static constexpr int kMaxReplyBytes = 1024 * 1024;

  // Clamps the arguments (concurrency 1..4, time-out 1000..8000 ms, interval 10..1000 ms, cache
  // interval 1000..60000 ms, cache limit 0..10000, queue limit 0..10000), creates the watcher
  // object (when an engine exists) and the cache folder, and starts the threads.
  LogClient(int concurrency, int timeout, int interval, int cacheInterval, int cacheLimit,
            int eventQueueLimit);
  ~LogClient() override;
  LogClient(const LogClient&) = delete;
  LogClient& operator=(const LogClient&) = delete;

  void SetUp(const std::string& serverUrl, const std::string& appid,
             const std::function<void(const std::string&)>& iOSSetNoBackupFlag) override;
  void SetQvid(const std::string& qvid) override;
  void SetDeviceID(const std::string& deviceid) override;
  // Stops the threads (bounded by the time-out), writes the cache file, destroys the watcher.
  void Release() override;
  void SendLog(const std::string& tag, const LogPayload& payload) override;

  static std::int64_t CurrentTimestampMS();

  int Concurrency() const { return m_Concurrency; }
  int Timeout() const { return m_Timeout; }
  int Interval() const { return m_Interval; }
  int CacheInterval() const { return m_CacheInterval; }
  int CacheLimit() const { return m_CacheLimit; }
  int QueueLimit() const { return m_QueueLimit; }
  const std::string& CachePath() const { return m_CachePath; }
  std::string ServerUrl() const;
  // The queued upload records, oldest first (a snapshot).
  std::vector<std::string> QueuedRecords() const { return m_Queue.Snapshot(); }
  bool Running() const { return m_Running.load() == 1; }
  // How many records the server has accepted since SetUp (any thread).
  std::int64_t AcceptedCount() const { return m_Accepted.load(); }
  // The reachability gate (the watcher's copy of the engine's state).
  void SetReachability(int reachability) { m_Reachability.store(reachability); }

 private:
  struct Curl;

  void SenderLoop(int index);
  void CacheLoop();
  bool SendRequest(Curl& curl, const std::string& message, std::vector<char>& buffer);
  void WriteCacheFile();
  void LoadCacheFile();
  // Waits `ms` milliseconds or until the client stops.
  void Pause(int ms);
  void SignalDone();

  mutable engine::Mutex m_IdsLock;
  std::string m_ServerUrl HOST_GUARDED_BY(m_IdsLock);
  std::string m_Appid HOST_GUARDED_BY(m_IdsLock);
  std::string m_Qvid HOST_GUARDED_BY(m_IdsLock);
  std::string m_DeviceId HOST_GUARDED_BY(m_IdsLock);
  // The trusted certificates of HTTPS uploads (the profile's, read by SetUp on the main thread).
  std::string m_CaFile HOST_GUARDED_BY(m_IdsLock);
  const int m_Concurrency;
  const int m_Timeout;
  const int m_Interval;
  const int m_CacheInterval;
  const int m_CacheLimit;
  const int m_QueueLimit;
  std::string m_CachePath;
  std::atomic<std::int64_t> m_Running{0};
  std::atomic<std::int64_t> m_Accepted{0};
  std::atomic<int> m_Reachability;

  // The done events: each thread counts itself out when it ends.
  std::mutex m_DoneLock;
  std::condition_variable m_DoneChanged;
  int m_DoneCount = 0;
  // Release and a late cache thread never write the cache file at once.
  std::mutex m_CacheWriteLock;
  // Pauses end early when the client stops.
  std::mutex m_PauseLock;
  std::condition_variable m_Wake;

  ConcurrentQueue<std::string> m_Queue;
  std::vector<std::thread> m_Threads;
  engine::Handle<engine::GameObject> m_Watcher;
};

class LogClient_NoThread final : public ILogClient {
 public:
  LogClient_NoThread();
  ~LogClient_NoThread() override;
  LogClient_NoThread(const LogClient_NoThread&) = delete;
  LogClient_NoThread& operator=(const LogClient_NoThread&) = delete;

  void SetUp(const std::string& serverUrl, const std::string& appid,
             const std::function<void(const std::string&)>& iOSSetNoBackupFlag) override;
  void SetQvid(const std::string& qvid) override;
  void SetDeviceID(const std::string& deviceid) override;
  // Destroys the routine host's scene object (sends in flight are abandoned).
  void Release() override;
  void SendLog(const std::string& tag, const LogPayload& payload) override;

  static std::int64_t CurrentTimestampMS() { return LogClient::CurrentTimestampMS(); }
  // The engine request time-out of each upload, in the engine's unit (seconds).
  static constexpr int kRequestTimeoutSeconds = 5;

  struct State;

 private:
  std::shared_ptr<State> m_State;
};

// The upload record of one line as the clients serialise it: "msgid", "appid", "qvid",
// "deviceid", "tsms", "tag", "payload" in this order.
std::string BuildLogUploadRecord(const std::string& appid, const std::string& qvid,
                                 const std::string& deviceid, std::int64_t tsms,
                                 const std::string& tag, const LogPayload& payload);
// A new random GUID, hyphenated, 36 lower-case characters.
std::string NewLogGuid();

}  // namespace foundation
