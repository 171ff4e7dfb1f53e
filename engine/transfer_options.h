// The options every libcurl transfer of the host takes: the engine's web requests and blocking
// transfers (engine/web_request.h, engine/web_transport.h, and so the downloaders built on
// them), the HTTP engine's workers (net/http_manager.h) and the log upload client
// (foundation/log_client.h). A transport sets its own request (URL, method, body, callbacks) and
// then calls ApplySharedTransferOptions, so these settings hold for every transfer in one place:
//
//   - protocols: http and https only; a transfer that may read a file: URL its own caller named
//     says so with `localFiles` (the engine's web requests read packaged and cached files that
//     way);
//   - redirects: followed, to http and https only (never to a local file, whatever `localFiles`
//     says), at most kMaxRedirects in a row;
//   - the CA file HTTPS answers are checked against (the device profile's "Network.CaFile", read
//     on the main thread through WebRequest::TrustedCaFile() by each transport); empty: the
//     system's trust store. A handle given a CA file keeps it for its later transfers;
//   - time-outs: connecting (kConnectTimeoutMs unless the caller has its own) and the whole
//     transfer (the caller's own, 0 for none).
//
//   engine::TransferOptions options;
//   options.caFile = caFile;         // read on the main thread
//   options.timeoutMs = timeoutMs;   // the caller's own limit
//   if (engine::Status s = engine::ApplySharedTransferOptions(easy, options); !s) ... refuse ...
//
// A transport whose options could not all be set must not perform the transfer. Any thread; the
// handle belongs to the caller.
#pragma once

#include <string>
#include <string_view>

#include "engine/result.h"

typedef void CURL;

namespace engine {

// Connecting to a server, when the caller has no limit of its own.
inline constexpr long kConnectTimeoutMs = 30000;
// Redirects followed in a row before the transfer fails.
inline constexpr long kMaxRedirects = 32;

struct TransferOptions {
  // PEM file of trusted certificates; empty: the system's trust store.
  std::string caFile;
  // The whole transfer, in milliseconds; 0: no limit.
  long timeoutMs = 0;
  // Connecting, in milliseconds; 0 or less: kConnectTimeoutMs.
  long connectTimeoutMs = kConnectTimeoutMs;
  // A file: URL named by the caller is read too (never one reached by a redirect).
  bool localFiles = false;
};

// ApplySharedTransferOptions's failure codes (0 is success).
enum class TransferCode : int {
  kOk = 0,
  kNoHandle = 1,       // the transfer handle is null
  kOptionRefused = 2,  // libcurl refused one of the options
};

// "success", "no transfer handle", "transfer option refused"; "unknown transfer code" otherwise.
std::string_view CodeText(TransferCode code);

// Sets the shared options on `easy`. Fails (kOptionRefused, naming the option) when libcurl
// refuses one: the caller then ends the transfer as a failure without performing it.
Status ApplySharedTransferOptions(CURL* easy, const TransferOptions& options);

}  // namespace engine
