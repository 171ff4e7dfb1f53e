// The callback types of the RPC client: answer callbacks (IAnswerCallback and its two ready-made
// forms), connection event delegates and the quest processor for quests the server sends.
// Callbacks run on the engine's pool threads; an answer is null when the library itself produced
// the error. SyncAnswerCallback may be waited on from any thread but a pool thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/thread_annotations.h"
#include "rpc/message.h"
#include "rpc/semaphore.h"

namespace rpc {

enum class ClientStatus { Closed = 0, Connecting = 1, Connected = 2 };

class IAnswerCallback {
 public:
  virtual ~IAnswerCallback() = default;
  virtual void OnAnswer(std::shared_ptr<Answer> answer) = 0;
  virtual void OnException(std::shared_ptr<Answer> answer, std::int32_t errorCode) = 0;
};

// (answer, errorCode): the code is the answer's "code" for an error answer, else 0.
using AnswerDelegate = std::function<void(std::shared_ptr<Answer>, std::int32_t)>;

class AnswerDelegateCallback : public IAnswerCallback {
 public:
  explicit AnswerDelegateCallback(AnswerDelegate callback) : m_callback(std::move(callback)) {}
  void OnAnswer(std::shared_ptr<Answer> answer) override;
  void OnException(std::shared_ptr<Answer> answer, std::int32_t errorCode) override;

 private:
  AnswerDelegate m_callback;
};

// Holds the one answer of a blocking send.
class SyncAnswerCallback : public IAnswerCallback {
 public:
  explicit SyncAnswerCallback(std::shared_ptr<const Quest> quest) : m_quest(std::move(quest)) {}
  void OnAnswer(std::shared_ptr<Answer> answer) override;
  // Keeps `answer`, or when it is null an error answer for the quest with `errorCode`.
  void OnException(std::shared_ptr<Answer> answer, std::int32_t errorCode) override;
  // Waits for the answer at most `bound`; past it, an error answer KIRN_EC_CORE_TIMEOUT.
  std::shared_ptr<Answer> GetAnswer(std::chrono::milliseconds bound);

 private:
  std::shared_ptr<const Quest> m_quest;
  ManualResetEvent m_syncEvent;
  engine::Mutex m_mutex;
  std::shared_ptr<Answer> m_answer HOST_GUARDED_BY(m_mutex);
};

// (connectionId, endpoint text, connected)
using ConnectionConnectedDelegate = std::function<void(std::int64_t, const std::string&, bool)>;
// (connectionId, endpoint text, causedByError)
using ConnectionCloseDelegate = std::function<void(std::int64_t, const std::string&, bool)>;
// (connectionId, endpoint text, quest) -> the answer, or null (none, or answered later)
using QuestProcessDelegate = std::function<std::shared_ptr<Answer>(std::int64_t, const std::string&,
                                                                   std::shared_ptr<Quest>)>;

class IQuestProcessor {
 public:
  virtual ~IQuestProcessor() = default;
  // The handler for `method`, or an empty function.
  virtual QuestProcessDelegate GetQuestProcessDelegate(const std::string& method) = 0;
};

}  // namespace rpc
