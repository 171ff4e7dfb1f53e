// The digest an update package is checked against besides its readme. The readme (size and
// CRC-32) comes from the same folder as the package, so it only tells a damaged download from a
// good one; a package carries scripts, so it must also be vouched for by something the client
// trusts from elsewhere: the update-control document, fetched over HTTPS from the HTTP server,
// may give the SHA-256 of each step's archive as the optional attribute "sha256" of its
// "res_info" (64 hex digits), beside "from_version" and "to_version":
//
//   <res_info from_version="10000000" to_version="10000001" sha256="9f86d0...0a08"/>
//
// The rule (TrustArchive): a step whose "res_info" gives a digest is installed only when the
// archive's SHA-256 equals it; a step without one is installed only when its archive was fetched
// over HTTPS (then the transport vouches for it as it does for the document). Documents without
// the attribute keep working over HTTPS, and older clients ignore it.
//
// Main thread only (the document is the service manager's: the last update-control document that
// loaded, whose text it keeps in the settings as "QN.UpdateCtrlRes"), except Sha256Stream and
// ArchiveDigest, which the downloader's worker feeds while the archive arrives, and
// TrustArchiveFor, which the unpack's worker calls.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "foundation/crc32.h"
#include "ui/http_down_load.h"
#include "update/update_documents.h"

namespace update {

// The "sha256" of the first "res_info" of "resource_version" whose "from_version" reads as
// fromVersion, lower-case; none when the step or the attribute is missing (an attribute that is
// not 64 hex digits counts as given and matches no archive).
std::optional<std::string> TrustedPackageDigest(const UpdateControl& control, int fromVersion);
// The same over the document the service manager loaded last (the one it keeps in the settings);
// none without one.
std::optional<std::string> TrustedPackageDigest(int fromVersion);

// The SHA-256 of bytes fed in pieces. One thread at a time.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  void Reset();
  void Update(std::span<const std::uint8_t> bytes);
  // 64 lower-case hex digits of what was fed since the last Reset; none after a failure.
  std::optional<std::string> HexDigest() const;

 private:
  struct Context;
  std::unique_ptr<Context> m_context;
  bool m_failed = false;
};

// The SHA-256 of the whole file as 64 lower-case hex digits; none when it cannot be read.
std::optional<std::string> FileSha256(const std::string& path);

// The archive's CRC-32, its length and (when asked for) its SHA-256, of the bytes the downloader's
// worker hands over as they reach the file. The worker only copies them into a ring buffer; two
// helper threads of the digest fold them into the CRC-32 and the SHA-256 meanwhile, so the
// transfer does not wait for the hashing (a full ring makes Fold wait for the helpers). Read by
// one thread (the unpack's worker, or the main thread) once the download is done: the readers
// wait for the folds still under way.
// Without helper threads (none can be made) Fold folds the bytes itself.
class ArchiveDigest final : public ui::HttpDownLoad::Digest {
 public:
  explicit ArchiveDigest(bool withSha256) : m_withSha256(withSha256) {}
  ~ArchiveDigest() override;
  ArchiveDigest(const ArchiveDigest&) = delete;
  ArchiveDigest& operator=(const ArchiveDigest&) = delete;

  void Restart() override;
  void Fold(std::span<const std::uint8_t> bytes) override;

  std::uint32_t crc() const;
  std::uint64_t length() const;
  // None when it was not asked for.
  std::optional<std::string> sha256() const;

  // The ring buffer between the worker and the helpers.
  static constexpr std::size_t kRingBytes = 4 * 1024 * 1024;
  // The helpers are woken for runs of this many bytes (or to finish the rest).
  static constexpr std::size_t kFoldBytes = 512 * 1024;

 private:
  enum Helper { kCrc = 0, kSha = 1 };
  void StartHelpers();
  void RunHelper(Helper helper);
  // Waits (with `lock` held) until the helpers have folded everything handed over; then the ring
  // is given back.
  void Drain(std::unique_lock<std::mutex>& lock) const;
  // Bytes handed over that the slower helper has not folded yet (with m_mutex held; without the
  // SHA-256 its helper's count follows m_written).
  std::uint64_t Unfolded() const;

  bool m_withSha256;
  foundation::CRC32 m_crc;     // the kCrc helper's (or Fold's, without helpers)
  Sha256Stream m_sha256;       // the kSha helper's (or Fold's, without helpers)
  mutable std::mutex m_mutex;  // guards what follows
  mutable std::condition_variable m_changed;
  mutable std::vector<std::uint8_t> m_ring;
  std::uint64_t m_written = 0;         // bytes handed over since the last Restart
  std::uint64_t m_folded[2] = {0, 0};  // of them, folded by each helper
  bool m_stop = false;
  mutable bool m_draining = false;  // a reader waits for the rest to be folded
  bool m_helpersTried = false;
  std::vector<std::thread> m_helpers;
};

// Whether the archive at `path`, fetched from `url` for the step from `fromVersion`, may be
// unpacked by the rule above (the document is the one the service manager kept). Logs why not.
// `knownSha256`, when given, is the archive's SHA-256 already computed; else the file is read.
bool TrustArchive(const std::string& path, const std::string& url, int fromVersion,
                  const std::optional<std::string>& knownSha256 = std::nullopt);
// The same with the step's trusted digest (TrustedPackageDigest) read before; any thread.
bool TrustArchiveFor(const std::string& path, const std::string& url,
                     const std::optional<std::string>& trusted,
                     const std::optional<std::string>& knownSha256 = std::nullopt);

}  // namespace update
