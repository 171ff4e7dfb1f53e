// AgeSignalsResult: the answer record of the age-signals bridge and of the declared-age-range
// bridge, read from the JSON text the platform sends (each member from the key of its name; a
// missing key keeps the default).
//
// Plain value; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace platform {

// The failures of reading an answer record (0 is success).
enum class AgeSignalsCode : int {
  kOk = 0,
  kMalformed = 1,  // not a JSON object
  kWrongType = 2,  // a member of another type than the record's
};

// "ok", "malformed age signals record", ...; "unknown age signals code" for other values.
std::string_view CodeText(AgeSignalsCode code);

struct AgeSignalsResult {
  bool success = false;
  std::string requestId;
  std::int32_t userStatus = 0;
  std::string userStatusName;
  std::int32_t ageLower = 0;
  std::int32_t ageUpper = 0;
  std::string installId;
  std::int64_t mostRecentApprovalDate = 0;  // milliseconds since 1970-01-01 UTC
  bool isVerified = false;
  bool isUserStatusNull = false;
  std::int32_t errorCode = 0;
  std::string errorMessage;

  // The record of a JSON text; a text that is not an object, or a member of another type (a
  // number out of its range counts as one), fails with the reason.
  static engine::Result<AgeSignalsResult> FromJson(std::string_view json);

  bool HasAgeData() const { return ageLower > 0 && ageUpper > 0; }
  bool HasApprovalDate() const { return mostRecentApprovalDate > 0; }
  // Milliseconds since 1970-01-01 UTC of the last parental approval; the smallest date (the
  // smallest 64-bit value) when there is none.
  std::int64_t GetApprovalDateTime() const;
  // The approval date as "yyyy-MM-dd HH:mm:ss" (UTC); empty when there is none.
  std::string ApprovalDateText() const;
  bool CanAccessContent() const;
  bool ShouldRedirectToPlayStore() const { return success && isUserStatusNull; }
  std::string GetUserFriendlyStatusMessage() const;
};

}  // namespace platform
