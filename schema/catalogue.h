// Text forms and name pairing of the message-id and result-code catalogues (EMessageId and
// EMessageCode, generated from schema/proto/message_id.proto and message_code.proto).
// Any thread may call these; they read only the generated catalogues.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "schema/proto/message_code.pb.h"
#include "schema/proto/message_id.pb.h"

namespace schema {

// The catalogue name of a message id, or its decimal digits when the catalogue does not name it.
std::string MessageIdToText(int32_t id);

// The catalogue name of a result code, or its decimal digits when the catalogue does not name it.
std::string MessageCodeToText(int32_t code);

// The key under which a request waits for its answer: the id's text with every "Request" removed.
std::string RequestPairingKey(int32_t id);

// The key under which an answer finds its request: the id's text with every "Response" removed.
std::string ResponsePairingKey(int32_t id);

// Whether the connection enters a request with this id in its list of requests awaiting an
// answer: the ping (-2) and the ids 0xA00002 to 0xAFFFFF.
bool IsAwaitingAnswerId(int32_t id);

// Reads a signed 32-bit decimal integer (leading and trailing white space and a leading sign
// allowed, nothing else); nullopt when the text is not one or is out of range.
std::optional<int32_t> ParseDecimalInt32(std::string_view text);

}  // namespace schema
