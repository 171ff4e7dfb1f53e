#include "platform/age_signals_result.h"

#include <chrono>
#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/json_parse.h"

namespace platform {
namespace {

// An answer is a flat record: one level is all it needs.
constexpr int kMaxDepth = 2;

using nlohmann::json;

engine::Status WrongType(const char* key) {
  return engine::Failure(AgeSignalsCode::kWrongType,
                         std::string("member ") + key + " has the wrong type");
}

engine::Status Read(const json& doc, const char* key, bool& out) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return engine::Status::Ok();
  if (!it->is_boolean()) return WrongType(key);
  out = it->get<bool>();
  return engine::Status::Ok();
}

engine::Status Read(const json& doc, const char* key, std::string& out) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return engine::Status::Ok();
  if (!it->is_string()) return WrongType(key);
  out = it->get<std::string>();
  return engine::Status::Ok();
}

template <class Int>
engine::Status Read(const json& doc, const char* key, Int& out) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return engine::Status::Ok();
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return WrongType(key);
    out = static_cast<Int>(v);
    return engine::Status::Ok();
  }
  if (!it->is_number_integer()) return WrongType(key);
  auto v = it->get<std::int64_t>();
  if (v < std::numeric_limits<Int>::min() || v > std::numeric_limits<Int>::max())
    return WrongType(key);
  out = static_cast<Int>(v);
  return engine::Status::Ok();
}

}  // namespace

std::string_view CodeText(AgeSignalsCode code) {
  switch (code) {
    case AgeSignalsCode::kOk:
      return "ok";
    case AgeSignalsCode::kMalformed:
      return "malformed age signals record";
    case AgeSignalsCode::kWrongType:
      return "age signals member of the wrong type";
  }
  return "unknown age signals code";
}

engine::Result<AgeSignalsResult> AgeSignalsResult::FromJson(std::string_view text) {
  engine::Result<json> parsed = engine::ParseJson(text, kMaxDepth);
  if (!parsed.ok()) return engine::Failure(AgeSignalsCode::kMalformed, parsed.status().message());
  const json& doc = *parsed;
  if (!doc.is_object()) return engine::Failure(AgeSignalsCode::kMalformed, "not a JSON object");
  AgeSignalsResult r;
  for (engine::Status s :
       {Read(doc, "success", r.success), Read(doc, "requestId", r.requestId),
        Read(doc, "userStatus", r.userStatus), Read(doc, "userStatusName", r.userStatusName),
        Read(doc, "ageLower", r.ageLower), Read(doc, "ageUpper", r.ageUpper),
        Read(doc, "installId", r.installId),
        Read(doc, "mostRecentApprovalDate", r.mostRecentApprovalDate),
        Read(doc, "isVerified", r.isVerified), Read(doc, "isUserStatusNull", r.isUserStatusNull),
        Read(doc, "errorCode", r.errorCode), Read(doc, "errorMessage", r.errorMessage)})
    if (!s.ok()) return s;
  return r;
}

std::int64_t AgeSignalsResult::GetApprovalDateTime() const {
  return HasApprovalDate() ? mostRecentApprovalDate : std::numeric_limits<std::int64_t>::min();
}

std::string AgeSignalsResult::ApprovalDateText() const {
  if (!HasApprovalDate()) return {};
  using namespace std::chrono;
  const sys_time<milliseconds> t{milliseconds(mostRecentApprovalDate)};
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{floor<seconds>(t - day)};
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<long>(hms.hours().count()), static_cast<long>(hms.minutes().count()),
                static_cast<long>(hms.seconds().count()));
  return out;
}

bool AgeSignalsResult::CanAccessContent() const {
  if (!success) return true;
  if (isUserStatusNull) return false;
  return userStatus != 2 && userStatus != 3;
}

std::string AgeSignalsResult::GetUserFriendlyStatusMessage() const {
  if (!success) return "Age verification not required in your region";
  if (isUserStatusNull) return "Please visit Google Play Store to complete age verification";
  switch (userStatus) {
    case 0:
      return "Age verified (18+)";
    case 1:
      return "Supervised account (Age " + std::to_string(ageLower) + "-" +
             std::to_string(ageUpper) + ")";
    case 2:
      return "Waiting for parental approval";
    case 3:
      return "Parental approval denied";
    case 4:
      return "Age status unknown";
    default:
      return "Unknown status";
  }
}

}  // namespace platform
