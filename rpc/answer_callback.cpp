#include "rpc/answer_callback.h"

namespace rpc {

void AnswerDelegateCallback::OnAnswer(std::shared_ptr<Answer> answer) {
  const std::int32_t code = answer && answer->IsException() ? answer->ErrorCode() : 0;
  if (m_callback) m_callback(std::move(answer), code);
}

void AnswerDelegateCallback::OnException(std::shared_ptr<Answer> answer, std::int32_t errorCode) {
  if (m_callback) m_callback(std::move(answer), errorCode);
}

void SyncAnswerCallback::OnAnswer(std::shared_ptr<Answer> answer) {
  {
    engine::MutexLock lock(m_mutex);
    m_answer = std::move(answer);
  }
  m_syncEvent.Set();
}

void SyncAnswerCallback::OnException(std::shared_ptr<Answer> answer, std::int32_t errorCode) {
  if (!answer) {
    answer = std::make_shared<Answer>(m_quest->SeqNum());
    answer->FillErrorCode(errorCode);
  }
  OnAnswer(std::move(answer));
}

std::shared_ptr<Answer> SyncAnswerCallback::GetAnswer(std::chrono::milliseconds bound) {
  if (!m_syncEvent.WaitFor(bound))
    OnException(nullptr, static_cast<std::int32_t>(ErrorCode::KIRN_EC_CORE_TIMEOUT));
  engine::MutexLock lock(m_mutex);
  return m_answer;
}

}  // namespace rpc
