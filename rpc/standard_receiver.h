// The incremental frame receiver: the connection receives into `buffer` at `offset` until
// `requireLength` bytes are in, then calls Done, which checks a complete header (and sizes the
// body) or turns a complete body into a Quest or an Answer.
// One connection drives a receiver, one completion at a time; after a failed Done it is not
// reused.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/result.h"
#include "rpc/message.h"

namespace rpc {

class ReceiverBase {
 public:
  virtual ~ReceiverBase() = default;
  // Called after bytes were added; *quest and *answer start null and at most one is set. A
  // MsgPackCode failure (kReceiverError for a refused header) means the stream is unusable.
  virtual engine::Status Done(std::shared_ptr<Quest>* quest, std::shared_ptr<Answer>* answer) = 0;

  std::uint8_t* buffer = nullptr;   // the bytes being filled
  std::uint32_t offset = 0;         // bytes already in `buffer`
  std::uint32_t requireLength = 0;  // bytes wanted in `buffer`
};

class StandardReceiver : public ReceiverBase {
 public:
  static constexpr std::uint32_t KIRNHeaderLength = 12;

  // `maxPayloadSize`: the largest payload length a header may announce.
  explicit StandardReceiver(std::int32_t maxPayloadSize);

  engine::Status Done(std::shared_ptr<Quest>* quest, std::shared_ptr<Answer>* answer) override;

 private:
  engine::Status ProcessHeader();
  void ToHeaderState();

  std::int32_t m_maxPayloadSize;
  bool m_receivingHeader = true;
  std::uint8_t m_headerBuffer[KIRNHeaderLength] = {};
  Bytes m_bodyBuffer;
  std::int32_t m_payloadLength = 0;
  bool m_isAnswer = false;
  bool m_isTwowayQuest = false;
};

}  // namespace rpc
