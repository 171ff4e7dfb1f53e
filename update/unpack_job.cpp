#include "update/unpack_job.h"

#include <chrono>
#include <system_error>

#include "engine/log.h"
#include "phone/seven_zip.h"

namespace update {

UnpackJob::~UnpackJob() {
  if (m_thread.joinable()) m_thread.join();
}

bool UnpackJob::Start(const std::string& archivePath, const std::string& targetFolder, Then then,
                      Before before) {
  if (m_thread.joinable()) m_thread.join();
  m_state = std::make_shared<State>();
  try {
    m_thread = std::thread([state = m_state, archivePath, targetFolder, then = std::move(then),
                            before = std::move(before)] {
      if (before) {
        if (engine::Status ready = before(); !ready) {
          state->check = std::move(ready);
          state->lzres.store(kNotUnpacked, std::memory_order_release);
          return;
        }
      }
      state->unpacking.store(true, std::memory_order_release);
      const auto start = std::chrono::steady_clock::now();
      int res = phone::SevenZip::Extract(archivePath, targetFolder, &state->progress);
      if (res == 0) res = static_cast<int>(phone::SevenZipCode::kBadArchive);  // never 0
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      state->seconds.store(took.count(), std::memory_order_relaxed);
      if (then) state->check = then(res);
      state->lzres.store(res, std::memory_order_release);
    });
  } catch (const std::system_error& e) {
    engine::Debug::LogWarning(std::string("unpack thread could not start: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace update
