// The framed messages: Message (a payload map), Quest (a request: method name, one-way or two-way,
// sequence number) and Answer (normal or error, for a sequence number), each writing its whole
// frame with Raw. Frame: "KIRN", version 1, flag 0x80, mtype, ss, payload length (little-endian
// int32), then the body (two-way quest: seqNum, method, payload; one-way: method, payload; answer:
// seqNum, payload).
// Not locked: one thread fills a message before handing it on; Quest::Raw assigns the sequence
// number on the sending thread. SeqNumGenerator::Gen is safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "engine/result.h"
#include "rpc/error_code.h"
#include "rpc/value.h"

namespace rpc {

class Message {
 public:
  Message() = default;
  explicit Message(Map payload) : m_payload(std::move(payload)) {}

  // Adds an entry; a key that is present already is KIRN_EC_PROTO_MAP_VALUE (nothing changes).
  engine::Status Param(Value key, Value value);
  // The stored value, or `defValue` when the key is absent.
  Value Get(const Value& key, const Value& defValue) const;
  // The stored value converted to T (ConvertTo), `defValue` when absent; a value that does not
  // convert is KIRN_EC_PROTO_TYPE_CONVERT.
  template <class T>
  engine::Result<T> Get(const Value& key, std::type_identity_t<T> defValue) const {
    const auto it = m_payload.find(key);
    if (it == m_payload.end()) return defValue;
    return Convert<T>(it->second);
  }
  // The stored value; KIRN_EC_PROTO_KEY_NOT_FOUND when absent.
  engine::Result<Value> Want(const Value& key) const;
  template <class T>
  engine::Result<T> Want(const Value& key) const {
    auto v = Want(key);
    if (!v) return v.status();
    return Convert<T>(*v);
  }

  // The MessagePack bytes of the payload map alone; Raw(stream) appends them.
  Bytes PayloadRaw() const;
  void Raw(Bytes& stream) const;

  const Map& payload() const { return m_payload; }
  Map& payload() { return m_payload; }

 private:
  template <class T>
  static engine::Result<T> Convert(const Value& v) {
    if (auto t = ConvertTo<T>(v)) return *std::move(t);
    return engine::Failure(ErrorCode::KIRN_EC_PROTO_TYPE_CONVERT,
                           "Payload value does not convert to the asked type.");
  }

  Map m_payload;
};

class Quest : public Message {
 public:
  static constexpr std::uint8_t KIRNBasicHeader[6] = {0x4B, 0x49, 0x52, 0x4E, 0x01, 0x80};
  static constexpr std::uint8_t fakePayloadLength[4] = {0, 0, 0, 0};
  // The longest method name the one-byte ss field can carry, in UTF-8 bytes.
  static constexpr std::size_t kMaxMethodBytes = 255;

  // Process-wide sequence numbers: they start at the local wall-clock milliseconds modulo
  // 1,000,000 and rise by one per call.
  class SeqNumGenerator {
   public:
    static std::uint32_t Gen();
  };

  explicit Quest(std::string method, bool isOneWay = false)
      : m_method(std::move(method)), m_isOneWay(isOneWay) {}
  Quest(std::string method, bool isOneWay, std::uint32_t seqNum, Map payload)
      : Message(std::move(payload)),
        m_seqNum(seqNum),
        m_method(std::move(method)),
        m_isOneWay(isOneWay) {}

  const std::string& Method() const { return m_method; }
  std::uint32_t SeqNum() const { return m_seqNum; }
  bool IsOneWay() const { return m_isOneWay; }
  bool IsTwoWay() const { return !m_isOneWay; }

  // The whole frame; a seqNum of 0 is assigned from the generator first. A method name that is
  // not UTF-8 or longer than kMaxMethodBytes is KIRN_EC_CORE_ENCODING (no frame).
  engine::Result<Bytes> Raw();

 private:
  std::uint32_t m_seqNum = 0;
  std::string m_method;
  bool m_isOneWay = false;
};

class Answer : public Message {
 public:
  static constexpr std::uint8_t KIRNBasicAnswerHeader[7] = {0x4B, 0x49, 0x52, 0x4E,
                                                            0x01, 0x80, 0x02};
  static constexpr std::uint8_t fakePayloadLength[4] = {0, 0, 0, 0};

  explicit Answer(std::uint32_t seqNum) : m_seqNum(seqNum) {}
  explicit Answer(const Quest& quest) : m_seqNum(quest.SeqNum()) {}
  Answer(std::uint32_t seqNum, bool error, Map payload)
      : Message(std::move(payload)), m_errorAnswer(error), m_seqNum(seqNum) {}

  std::uint32_t SeqNum() const { return m_seqNum; }
  bool IsException() const { return m_errorAnswer; }
  // The payload's "code" (0 when absent; KIRN_EC_PROTO_TYPE_CONVERT when it is not a number).
  std::int32_t ErrorCode() const;
  // The payload's "ex" (empty when absent).
  std::string Ex() const;
  // Marks an error answer and sets "code" (and "ex").
  void FillErrorCode(std::int32_t code);
  void FillErrorCode(rpc::ErrorCode code) { FillErrorCode(static_cast<std::int32_t>(code)); }
  void FillErrorInfo(std::int32_t code, std::string ex);
  void FillErrorInfo(rpc::ErrorCode code, std::string ex) {
    FillErrorInfo(static_cast<std::int32_t>(code), std::move(ex));
  }

  // The whole frame.
  Bytes Raw() const;

 private:
  bool m_errorAnswer = false;
  std::uint32_t m_seqNum = 0;
};

}  // namespace rpc
