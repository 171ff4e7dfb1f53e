#include "engine/transfer_options.h"

#include <curl/curl.h>

namespace engine {

std::string_view CodeText(TransferCode code) {
  switch (code) {
    case TransferCode::kOk:
      return "success";
    case TransferCode::kNoHandle:
      return "no transfer handle";
    case TransferCode::kOptionRefused:
      return "transfer option refused";
  }
  return "unknown transfer code";
}

Status ApplySharedTransferOptions(CURL* easy, const TransferOptions& options) {
  if (easy == nullptr) return Failure(TransferCode::kNoHandle);
  const char* refused = nullptr;
  auto check = [&refused](CURLcode rc, const char* name) {
    if (rc != CURLE_OK && refused == nullptr) refused = name;
  };
  check(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L), "signals");
  check(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR,
                         options.localFiles ? "http,https,file" : "http,https"),
        "protocols");
  // A server's redirect never leads to a local file.
  check(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"), "redirect protocols");
  check(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L), "redirects");
  check(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects), "redirect count");
  if (!options.caFile.empty())
    check(curl_easy_setopt(easy, CURLOPT_CAINFO, options.caFile.c_str()), "CA file");
  check(
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                       options.connectTimeoutMs > 0 ? options.connectTimeoutMs : kConnectTimeoutMs),
      "connect time-out");
  check(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, options.timeoutMs > 0 ? options.timeoutMs : 0L),
        "time-out");
  if (refused != nullptr)
    return Failure(TransferCode::kOptionRefused,
                   std::string(CodeText(TransferCode::kOptionRefused)) + ": " + refused);
  return Status::Ok();
}

}  // namespace engine
