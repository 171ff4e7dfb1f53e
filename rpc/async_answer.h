// Deferred answers for quests the server sends. Inside a quest handler (a pool task),
// AsyncAnswer::Create takes the handler's connection and returns a handle that answers later, from
// any thread; AdvanceAnswer::SendAnswer answers at once. AdvancedAnswerInfo is the per-thread
// record the connection sets before a handler runs and reads after.
#pragma once

#include <memory>

#include "engine/thread_annotations.h"
#include "rpc/message.h"

namespace rpc {

class TCPConnection;

class AdvancedAnswerInfo {
 public:
  static void Reset(std::shared_ptr<TCPConnection> conn, std::shared_ptr<Quest> quest);
  // The connection, cleared from the record (null when none or already taken).
  static std::shared_ptr<TCPConnection> TakeConnection();
  static std::shared_ptr<Quest> Get();
  // Clears the record; true when its connection had been taken.
  static bool Answered();
};

class AsyncAnswer {
 public:
  // A handle for the current handler's quest; null outside a handler or when already taken.
  static std::unique_ptr<AsyncAnswer> Create();
  // Without an answer sent, sends the error answer 20001 "No answer created by logic.".
  ~AsyncAnswer();
  AsyncAnswer(const AsyncAnswer&) = delete;
  AsyncAnswer& operator=(const AsyncAnswer&) = delete;

  // The first call sends `answer` and returns true; later calls return false.
  bool SendAnswer(const Answer& answer);

 private:
  AsyncAnswer(std::shared_ptr<TCPConnection> conn, std::shared_ptr<Quest> quest)
      : m_quest(std::move(quest)), m_connection(std::move(conn)) {}

  engine::Mutex m_interLocker;
  bool m_sent HOST_GUARDED_BY(m_interLocker) = false;
  const std::shared_ptr<Quest> m_quest;
  const std::shared_ptr<TCPConnection> m_connection;
};

class AdvanceAnswer {
 public:
  // Inside a handler: sends `answer` on its connection at once; false without one to take.
  static bool SendAnswer(const Answer& answer);
};

}  // namespace rpc
