#include "update/file_job.h"

#include <string>
#include <system_error>
#include <utility>

#include "engine/log.h"

namespace update {

FileJob::~FileJob() {
  if (m_thread.joinable()) m_thread.join();
}

bool FileJob::Start(std::function<engine::Status()> work) {
  if (m_thread.joinable()) m_thread.join();
  m_state = std::make_shared<State>();
  try {
    m_thread = std::thread([state = m_state, work = std::move(work)] {
      state->status = work();
      state->done.store(true, std::memory_order_release);
    });
  } catch (const std::system_error& e) {
    engine::Debug::LogWarning(std::string("file work thread could not start: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace update
