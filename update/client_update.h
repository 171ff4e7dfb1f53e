// ClientUpdate: a small download queue for package files. A worker thread takes the queued
// DataInfo entries one by one and fetches each with HttpDownloadFile into
// "{folder}/{bundle folder name}.7z" (the same file for every entry), continuing a file that an
// earlier run left short. An entry that failed for a passing reason goes to the end of the queue
// and is tried again a second later; one that succeeded, or that cannot succeed (not on the
// server, already complete), is finished. Nothing in the start-up creates it.
//
//   ClientUpdate* updater = ClientUpdate::instance();   // scene object "ClinetUpdate", kept
//   updater->Init(folder);
//   updater->AddDownloadFile(&entry);                     // the entry's DataPath is its address
//   updater->Pause(false);                                // starts the worker
//   ... each frame: updater->isDone(), updater->downloadProgress() ...
//
// Threads: every member is main-thread only; the worker shares the queue and the finished list
// under the component's lock and the downloader's progress through atomics, so entries may be
// added while it runs. Destroying the component stops the transfer in flight after its current
// piece and waits for the worker (bounded by the downloader's time-outs); the partial file stays
// for the next run to continue. The engine owns the component.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/application.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/thread_annotations.h"
#include "update/data_list_info.h"
#include "update/http_download_file.h"

namespace update {

class ClientUpdate : public engine::MonoBehaviour {
 public:
  static constexpr const char* kObjectName = "ClinetUpdate";

  // The instance, made on first use on its own scene object kept across scene loads.
  static ClientUpdate* instance();

  ~ClientUpdate() override;

  // Stores the folder that receives the downloads and creates it when missing.
  void Init(const std::string& localPath);
  // Queues a copy of the entry and adds its size to the total; false for none.
  bool AddDownloadFile(const DataInfo* info);
  // Stores the flag; when no worker runs, starts one (the only way to start it) and answers the
  // stored flag; otherwise answers isPause.
  bool Pause(bool isPause);
  // True before any download was started; afterwards true while entries are still queued and
  // false once the queue is empty (callers rely on this reading, whatever the name says).
  bool isDone() const;
  // (downloaded size + the current file's bytes) / total size while entries are queued and a
  // downloader exists (0 while the total is 0); otherwise 1.
  float downloadProgress() const;

  // The entries still queued, for the caller's display and tests.
  std::size_t QueuedCount() const;
  // Whether the worker is running.
  bool IsDownloading() const { return m_workerRunning.load(std::memory_order_acquire); }
  // The last network reachability seen by the per-frame check.
  engine::NetworkReachability NetState() const { return mNetState; }

  void Update() override;
  void OnDestroy() override;

 private:
  // The worker.
  void StartDownload();
  bool DownloadFile(const DataInfo& entry, bool isLimit, bool& isReload);
  void StopWorker();
  // The worker waits up to `ms`, or until StopWorker.
  void WaitWhileRunning(int ms);

  static inline engine::Handle<ClientUpdate> mInst;

  std::string mWriteLocalPath;
  std::string mLocalFile;  // the worker's target, fixed when it starts
  mutable engine::Mutex m_mutex;
  std::deque<DataInfo> mDownloadFileList HOST_GUARDED_BY(m_mutex);
  std::vector<DataInfo> mHaveDownloadFileList HOST_GUARDED_BY(m_mutex);
  std::unique_ptr<HttpDownloadFile> mDownFile;  // made when the first worker starts
  std::thread mDownloadThread;
  std::atomic<bool> mIsUseThread{false};
  std::atomic<bool> m_workerRunning{false};
  // What the worker's waits sleep on; StopWorker wakes them.
  std::mutex m_waitMutex;
  std::condition_variable m_wake;
  bool mIsPause = false;
  float mTotalSize = 0;
  float mHaveDownSize = 0;
  int mUpdateTime = 0;
  engine::NetworkReachability mNetState = engine::NetworkReachability::NotReachable;
};

}  // namespace update
