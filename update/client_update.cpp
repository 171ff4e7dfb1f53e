#include "update/client_update.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/resources_setting.h"
#include "engine/game_object.h"
#include "engine/main_thread.h"
#include "engine/object.h"
#include "engine/web_request.h"

namespace update {

ClientUpdate* ClientUpdate::instance() {
  HOST_ASSERT_MAIN_THREAD("ClientUpdate::instance");
  if (ClientUpdate* live = mInst.get()) return live;
  engine::GameObject* go = engine::GameObject::Create(kObjectName);
  engine::Object::DontDestroyOnLoad(go);
  ClientUpdate* made = go->AddComponent<ClientUpdate>();
  mInst = made;
  return made;
}

ClientUpdate::~ClientUpdate() { StopWorker(); }

void ClientUpdate::Init(const std::string& localPath) {
  mWriteLocalPath = localPath;
  std::error_code ec;
  if (!std::filesystem::exists(localPath, ec)) std::filesystem::create_directories(localPath, ec);
}

bool ClientUpdate::AddDownloadFile(const DataInfo* info) {
  if (info == nullptr) return false;
  {
    engine::MutexLock lock(m_mutex);
    mDownloadFileList.push_back(*info);
  }
  mTotalSize += static_cast<float>(info->Size);
  return true;
}

bool ClientUpdate::Pause(bool isPause) {
  HOST_ASSERT_MAIN_THREAD("ClientUpdate::Pause");
  mIsPause = isPause;
  if (m_workerRunning.load(std::memory_order_acquire)) return isPause;
  // A worker that ran out of entries has ended: a new batch gets a new one.
  if (mDownloadThread.joinable()) mDownloadThread.join();
  if (!mDownFile) mDownFile = std::make_unique<HttpDownloadFile>();
  mDownFile->set_caFile(engine::WebRequest::TrustedCaFile());
  mLocalFile = mWriteLocalPath + "/" + app::ResourcesSetting::BundleFolder() + ".7z";
  mIsUseThread.store(true, std::memory_order_relaxed);
  m_workerRunning.store(true, std::memory_order_release);
  mDownloadThread = std::thread([this] { StartDownload(); });
  return mIsPause;
}

bool ClientUpdate::isDone() const {
  if (!mDownFile) return true;
  engine::MutexLock lock(m_mutex);
  return !mDownloadFileList.empty();
}

float ClientUpdate::downloadProgress() const {
  if (isDone() && mDownFile) {
    if (mTotalSize <= 0) return 0;
    return (mHaveDownSize + static_cast<float>(mDownFile->CurDownloadSize())) / mTotalSize;
  }
  return 1;
}

std::size_t ClientUpdate::QueuedCount() const {
  engine::MutexLock lock(m_mutex);
  return mDownloadFileList.size();
}

void ClientUpdate::Update() {
  if (++mUpdateTime > 100) {
    mUpdateTime = 0;
    mNetState = engine::Application::internetReachability();
  }
}

void ClientUpdate::OnDestroy() {
  StopWorker();
  if (mInst.get() == this) mInst = nullptr;
}

void ClientUpdate::WaitWhileRunning(int ms) {
  std::unique_lock<std::mutex> lock(m_waitMutex);
  m_wake.wait_for(lock, std::chrono::milliseconds(ms),
                  [this] { return !mIsUseThread.load(std::memory_order_relaxed); });
}

void ClientUpdate::StopWorker() {
  {
    std::lock_guard<std::mutex> lock(m_waitMutex);
    mIsUseThread.store(false, std::memory_order_relaxed);
  }
  m_wake.notify_all();
  if (mDownFile) mDownFile->Stop();
  if (mDownloadThread.joinable()) mDownloadThread.join();
  if (mDownFile) mDownFile->Resume();
}

void ClientUpdate::StartDownload() {
  while (mIsUseThread.load(std::memory_order_relaxed)) {
    DataInfo entry;
    {
      engine::MutexLock lock(m_mutex);
      if (mDownloadFileList.empty()) break;
      entry = mDownloadFileList.front();
    }
    bool isReload = true;
    const bool ok = DownloadFile(entry, false, isReload);
    bool retry = false;
    {
      engine::MutexLock lock(m_mutex);
      mDownloadFileList.pop_front();
      if (ok || !isReload) {
        mHaveDownloadFileList.push_back(entry);
        if (mDownloadFileList.empty()) {
          mIsUseThread.store(false, std::memory_order_relaxed);
          mHaveDownloadFileList.clear();
        }
      } else {
        mDownloadFileList.push_back(entry);
        retry = true;
      }
    }
    if (retry) WaitWhileRunning(1000);
  }
  if (mIsUseThread.load(std::memory_order_relaxed)) WaitWhileRunning(30);
  m_workerRunning.store(false, std::memory_order_release);
}

bool ClientUpdate::DownloadFile(const DataInfo& entry, bool isLimit, bool& isReload) {
  return mDownFile->Download(entry.DataPath, mLocalFile, entry.Size, isReload, isLimit, true);
}

}  // namespace update
