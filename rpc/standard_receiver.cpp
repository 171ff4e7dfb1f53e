#include "rpc/standard_receiver.h"

#include <cstring>
#include <span>
#include <string>

#include "rpc/msg_unpacker.h"

namespace rpc {

namespace {

std::uint32_t Little32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

engine::Status Refuse(std::string message) {
  return engine::Failure(MsgPackCode::kReceiverError, std::move(message));
}

}  // namespace

StandardReceiver::StandardReceiver(std::int32_t maxPayloadSize) : m_maxPayloadSize(maxPayloadSize) {
  ToHeaderState();
}

void StandardReceiver::ToHeaderState() {
  m_receivingHeader = true;
  buffer = m_headerBuffer;
  offset = 0;
  requireLength = KIRNHeaderLength;
}

engine::Status StandardReceiver::ProcessHeader() {
  const std::uint8_t* h = m_headerBuffer;
  if (std::memcmp(h, "KIRN", 4) != 0) {
    return Refuse("Package is not KIRN package, magic code mismatched.");
  }
  if (h[5] != 0x80) return Refuse("Package is not encoded by msgpack.");
  m_payloadLength = static_cast<std::int32_t>(Little32(h + 8));
  if (m_payloadLength <= 0 || m_payloadLength > m_maxPayloadSize) {
    return Refuse("Received invalid package, package payload length: " +
                  std::to_string(m_payloadLength));
  }
  const std::uint32_t payload = static_cast<std::uint32_t>(m_payloadLength);
  const std::uint32_t ss = h[7];
  std::uint32_t body = 0;
  switch (h[6]) {
    case 0:
      m_isAnswer = false, m_isTwowayQuest = false, body = payload + ss;
      break;
    case 1:
      m_isAnswer = false, m_isTwowayQuest = true, body = payload + ss + 4;
      break;
    case 2:
      m_isAnswer = true, m_isTwowayQuest = false, body = payload + 4;
      break;
    default:
      return Refuse("Received invalid package, mtype is " + std::to_string(h[6]));
  }
  requireLength = body;
  if (m_bodyBuffer.size() < body) m_bodyBuffer = Bytes(body);
  buffer = m_bodyBuffer.data();
  offset = 0;
  m_receivingHeader = false;
  return engine::Status::Ok();
}

engine::Status StandardReceiver::Done(std::shared_ptr<Quest>* quest,
                                      std::shared_ptr<Answer>* answer) {
  if (offset != requireLength) return engine::Status::Ok();
  if (m_receivingHeader) return ProcessHeader();

  // The body buffer may be longer than this frame: decode only its own bytes.
  const std::span<const std::uint8_t> body(m_bodyBuffer.data(), requireLength);
  if (m_isAnswer) {
    const bool error = m_headerBuffer[7] != 0;
    const std::uint32_t seqNum = Little32(body.data());
    auto payload = MsgUnpacker::Unpack(body, 4, static_cast<std::int32_t>(requireLength - 4));
    if (!payload) return payload.status();
    *answer = std::make_shared<Answer>(seqNum, error, *std::move(payload));
  } else {
    const std::uint32_t ss = m_headerBuffer[7];
    const std::uint32_t at = m_isTwowayQuest ? 4 : 0;
    const std::string method(reinterpret_cast<const char*>(body.data() + at), ss);
    if (!IsStrictUtf8(method)) {
      return engine::Failure(MsgPackCode::kInvalidData, "Quest method name is not UTF-8.");
    }
    const std::uint32_t seqNum = m_isTwowayQuest ? Little32(body.data()) : 0;
    auto payload =
        MsgUnpacker::Unpack(body, at + ss, static_cast<std::int32_t>(requireLength - ss - at));
    if (!payload) return payload.status();
    *quest = std::make_shared<Quest>(method, !m_isTwowayQuest, seqNum, *std::move(payload));
  }
  ToHeaderState();
  return engine::Status::Ok();
}

}  // namespace rpc
