#include "rpc/async_answer.h"

#include "rpc/tcp_connection.h"

namespace rpc {

namespace {

struct ThreadRecord {
  std::shared_ptr<Quest> quest;
  std::shared_ptr<TCPConnection> connection;
};

ThreadRecord& Record() {
  thread_local ThreadRecord record;
  return record;
}

}  // namespace

void AdvancedAnswerInfo::Reset(std::shared_ptr<TCPConnection> conn, std::shared_ptr<Quest> quest) {
  Record() = ThreadRecord{std::move(quest), std::move(conn)};
}

std::shared_ptr<TCPConnection> AdvancedAnswerInfo::TakeConnection() {
  return std::move(Record().connection);
}

std::shared_ptr<Quest> AdvancedAnswerInfo::Get() { return Record().quest; }

bool AdvancedAnswerInfo::Answered() {
  ThreadRecord& r = Record();
  const bool taken = r.quest && !r.connection;
  r = ThreadRecord{};
  return taken;
}

std::unique_ptr<AsyncAnswer> AsyncAnswer::Create() {
  auto quest = AdvancedAnswerInfo::Get();
  auto conn = AdvancedAnswerInfo::TakeConnection();
  if (!conn || !quest) return nullptr;
  return std::unique_ptr<AsyncAnswer>(new AsyncAnswer(std::move(conn), std::move(quest)));
}

AsyncAnswer::~AsyncAnswer() {
  {
    engine::MutexLock lock(m_interLocker);
    if (m_sent) return;
    m_sent = true;
  }
  Answer a(*m_quest);
  a.FillErrorInfo(ErrorCode::KIRN_EC_CORE_UNKNOWN_ERROR, "No answer created by logic.");
  m_connection->SendAnswer(a);
}

bool AsyncAnswer::SendAnswer(const Answer& answer) {
  {
    engine::MutexLock lock(m_interLocker);
    if (m_sent) return false;
    m_sent = true;
  }
  m_connection->SendAnswer(answer);
  return true;
}

bool AdvanceAnswer::SendAnswer(const Answer& answer) {
  auto conn = AdvancedAnswerInfo::TakeConnection();
  if (!conn) return false;
  conn->SendAnswer(answer);
  return true;
}

}  // namespace rpc
