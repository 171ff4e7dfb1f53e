#include "rpc/message.h"

#include <chrono>
#include <ctime>

#include "engine/thread_annotations.h"
#include "rpc/msg_packer.h"

namespace rpc {

namespace {

void PutLittle32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

void AppendLittle32(Bytes& out, std::uint32_t v) {
  const std::size_t at = out.size();
  out.resize(at + 4);
  PutLittle32(out.data() + at, v);
}

// The local wall-clock milliseconds since 1970-01-01 00:00, modulo 1,000,000.
std::int32_t SeqNumSeed() {
  const auto now = std::chrono::system_clock::now();
  const std::int64_t utcMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const std::int64_t localMs = utcMs + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
  return static_cast<std::int32_t>(((localMs % 1'000'000) + 1'000'000) % 1'000'000);
}

struct SeqNumState {
  engine::Mutex mutex;
  std::int32_t count HOST_GUARDED_BY(mutex) = SeqNumSeed();
};

SeqNumState& SeqNums() {
  static SeqNumState state;
  return state;
}

}  // namespace

engine::Status Message::Param(Value key, Value value) {
  if (!m_payload.emplace(std::move(key), std::move(value)).second) {
    return engine::Failure(ErrorCode::KIRN_EC_PROTO_MAP_VALUE,
                           "An item with the same key has already been added.");
  }
  return engine::Status::Ok();
}

Value Message::Get(const Value& key, const Value& defValue) const {
  const auto it = m_payload.find(key);
  return it == m_payload.end() ? defValue : it->second;
}

engine::Result<Value> Message::Want(const Value& key) const {
  const auto it = m_payload.find(key);
  if (it == m_payload.end()) {
    return engine::Failure(ErrorCode::KIRN_EC_PROTO_KEY_NOT_FOUND,
                           "The given key was not present in the payload.");
  }
  return it->second;
}

Bytes Message::PayloadRaw() const {
  Bytes out;
  Raw(out);
  return out;
}

void Message::Raw(Bytes& stream) const { MsgPacker::Pack(stream, m_payload); }

std::uint32_t Quest::SeqNumGenerator::Gen() {
  SeqNumState& s = SeqNums();
  engine::MutexLock lock(s.mutex);
  // Wraps like the 32-bit counter it is.
  s.count = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.count) + 1);
  return static_cast<std::uint32_t>(s.count);
}

engine::Result<Bytes> Quest::Raw() {
  if (m_method.size() > kMaxMethodBytes) {
    return engine::Failure(
        ErrorCode::KIRN_EC_CORE_ENCODING,
        "Quest method name is longer than 255 bytes: " + std::to_string(m_method.size()));
  }
  if (!IsStrictUtf8(m_method)) {
    return engine::Failure(ErrorCode::KIRN_EC_CORE_ENCODING, "Quest method name is not UTF-8.");
  }
  if (m_seqNum == 0) m_seqNum = SeqNumGenerator::Gen();
  Bytes out(std::begin(KIRNBasicHeader), std::end(KIRNBasicHeader));
  out.push_back(IsTwoWay() ? 1 : 0);
  out.push_back(static_cast<std::uint8_t>(m_method.size()));
  out.insert(out.end(), std::begin(fakePayloadLength), std::end(fakePayloadLength));
  if (IsTwoWay()) AppendLittle32(out, m_seqNum);
  out.insert(out.end(), m_method.begin(), m_method.end());
  Message::Raw(out);
  const std::size_t payload = out.size() - m_method.size() - (IsTwoWay() ? 4 : 0) - 12;
  if (payload > 0x7FFFFFFF) {
    return engine::Failure(ErrorCode::KIRN_EC_CORE_ENCODING, "Quest payload is too large.");
  }
  PutLittle32(out.data() + 8, static_cast<std::uint32_t>(payload));
  return out;
}

std::int32_t Answer::ErrorCode() const {
  return Get<std::int32_t>("code", 0).value_or(
      static_cast<std::int32_t>(rpc::ErrorCode::KIRN_EC_PROTO_TYPE_CONVERT));
}

std::string Answer::Ex() const { return Get<std::string>("ex", std::string()).value_or(""); }

void Answer::FillErrorCode(std::int32_t code) {
  m_errorAnswer = true;
  payload().insert_or_assign(Value("code"), Value(code));
}

void Answer::FillErrorInfo(std::int32_t code, std::string ex) {
  FillErrorCode(code);
  payload().insert_or_assign(Value("ex"), Value(ex));
}

Bytes Answer::Raw() const {
  Bytes out(std::begin(KIRNBasicAnswerHeader), std::end(KIRNBasicAnswerHeader));
  out.push_back(m_errorAnswer ? 1 : 0);
  out.insert(out.end(), std::begin(fakePayloadLength), std::end(fakePayloadLength));
  AppendLittle32(out, m_seqNum);
  Message::Raw(out);
  PutLittle32(out.data() + 8, static_cast<std::uint32_t>(out.size() - 16));
  return out;
}

}  // namespace rpc
