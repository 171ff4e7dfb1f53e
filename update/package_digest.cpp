#include "update/package_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>

#include "engine/log.h"
#include "update/service_manager.h"

namespace update {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool StartsWithHttps(std::string_view url) {
  constexpr std::string_view kScheme = "https://";
  if (url.size() < kScheme.size()) return false;
  return Lower(std::string(url.substr(0, kScheme.size()))) == kScheme;
}

}  // namespace

std::optional<std::string> TrustedPackageDigest(const UpdateControl& control, int fromVersion) {
  if (!control.m_VersionControl || !control.m_VersionControl->m_ResVersion) return std::nullopt;
  for (const auto& step : control.m_VersionControl->m_ResVersion->m_ResourceVersionInfoList) {
    if (step.FromVersion() != fromVersion) continue;
    if (!step.m_Sha256) return std::nullopt;
    return Lower(*step.m_Sha256);
  }
  return std::nullopt;
}

std::optional<std::string> TrustedPackageDigest(int fromVersion) {
  const std::optional<UpdateControl>& control = ServiceManager::GetInstance().m_UpdateControl;
  if (!control) return std::nullopt;
  return TrustedPackageDigest(*control, fromVersion);
}

struct Sha256Stream::Context {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
};

Sha256Stream::Sha256Stream() : m_context(std::make_unique<Context>()) { Reset(); }

Sha256Stream::~Sha256Stream() = default;

void Sha256Stream::Reset() {
  m_failed = !m_context->ctx || EVP_DigestInit_ex(m_context->ctx.get(), EVP_sha256(), nullptr) != 1;
}

void Sha256Stream::Update(std::span<const std::uint8_t> bytes) {
  if (m_failed || bytes.empty()) return;
  m_failed = EVP_DigestUpdate(m_context->ctx.get(), bytes.data(), bytes.size()) != 1;
}

std::optional<std::string> Sha256Stream::HexDigest() const {
  if (m_failed) return std::nullopt;
  // Finishing a copy leaves this stream open for more bytes.
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> copy(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!copy || EVP_MD_CTX_copy_ex(copy.get(), m_context->ctx.get()) != 1) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(copy.get(), digest.data(), &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

std::optional<std::string> FileSha256(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  Sha256Stream sha;
  std::array<std::uint8_t, 64 * 1024> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    sha.Update(std::span(buffer.data(), n));
  }
  if (std::ferror(file.get())) return std::nullopt;
  return sha.HexDigest();
}

ArchiveDigest::~ArchiveDigest() {
  {
    std::lock_guard lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
  for (std::thread& helper : m_helpers) helper.join();
}

void ArchiveDigest::StartHelpers() {
  m_helpersTried = true;
  try {
    m_helpers.emplace_back([this] { RunHelper(kCrc); });
    if (m_withSha256) m_helpers.emplace_back([this] { RunHelper(kSha); });
  } catch (const std::system_error&) {
    // Not both: Fold folds itself. A helper already started only ever sees an empty ring.
    {
      std::lock_guard lock(m_mutex);
      m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& helper : m_helpers) helper.join();
    m_helpers.clear();
  }
}

void ArchiveDigest::RunHelper(Helper helper) {
  std::unique_lock lock(m_mutex);
  for (;;) {
    // Woken for a run of kFoldBytes at least, or to finish what is left.
    m_changed.wait(lock, [&] {
      return m_stop || (m_folded[helper] != m_written &&
                        (m_draining || m_written - m_folded[helper] >= kFoldBytes));
    });
    if (m_folded[helper] == m_written) return;  // stopped with nothing left
    const std::uint64_t from = m_folded[helper];
    const std::size_t at = static_cast<std::size_t>(from % kRingBytes);
    const std::size_t n =
        static_cast<std::size_t>(std::min<std::uint64_t>(m_written - from, kRingBytes - at));
    const std::span<const std::uint8_t> bytes(m_ring.data() + at, n);
    // The bytes handed over stay put until this helper moves past them.
    lock.unlock();
    if (helper == kCrc) {
      m_crc.update(bytes);
    } else {
      m_sha256.Update(bytes);
    }
    lock.lock();
    m_folded[helper] = from + n;
    m_changed.notify_all();
  }
}

void ArchiveDigest::Drain(std::unique_lock<std::mutex>& lock) const {
  m_draining = true;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return Unfolded() == 0; });
  m_draining = false;
  std::vector<std::uint8_t>().swap(m_ring);
}

void ArchiveDigest::Restart() {
  std::unique_lock lock(m_mutex);
  Drain(lock);
  m_crc.reset();
  if (m_withSha256) m_sha256.Reset();
  m_written = 0;
  m_folded[kCrc] = m_folded[kSha] = 0;
}

void ArchiveDigest::Fold(std::span<const std::uint8_t> bytes) {
  if (!m_helpersTried) StartHelpers();
  if (m_helpers.empty()) {
    m_crc.update(bytes);
    if (m_withSha256) m_sha256.Update(bytes);
    std::lock_guard lock(m_mutex);
    m_written += bytes.size();
    m_folded[kCrc] = m_folded[kSha] = m_written;
    return;
  }
  std::unique_lock lock(m_mutex);
  if (m_ring.empty()) m_ring.resize(kRingBytes);
  while (!bytes.empty()) {
    // Room: what the slower helper has not folded yet stays.
    m_changed.wait(lock, [&] { return Unfolded() < kRingBytes; });
    const std::uint64_t behind = Unfolded();
    const std::size_t at = static_cast<std::size_t>(m_written % kRingBytes);
    const std::size_t n =
        std::min({bytes.size(), static_cast<std::size_t>(kRingBytes - behind), kRingBytes - at});
    // The room ahead of the helpers is theirs only once m_written moves past it.
    std::memcpy(m_ring.data() + at, bytes.data(), n);
    m_written += n;
    if (!m_withSha256) m_folded[kSha] = m_written;
    bytes = bytes.subspan(n);
    if (Unfolded() >= kFoldBytes) m_changed.notify_all();
  }
}

std::uint64_t ArchiveDigest::Unfolded() const {
  return m_written - std::min(m_folded[kCrc], m_folded[kSha]);
}

std::uint32_t ArchiveDigest::crc() const {
  std::unique_lock lock(m_mutex);
  Drain(lock);
  return m_crc.getValue();
}

std::uint64_t ArchiveDigest::length() const {
  std::lock_guard lock(m_mutex);
  return m_written;
}

std::optional<std::string> ArchiveDigest::sha256() const {
  if (!m_withSha256) return std::nullopt;
  std::unique_lock lock(m_mutex);
  Drain(lock);
  return m_sha256.HexDigest();
}

bool TrustArchive(const std::string& path, const std::string& url, int fromVersion,
                  const std::optional<std::string>& knownSha256) {
  return TrustArchiveFor(path, url, TrustedPackageDigest(fromVersion), knownSha256);
}

bool TrustArchiveFor(const std::string& path, const std::string& url,
                     const std::optional<std::string>& trusted,
                     const std::optional<std::string>& knownSha256) {
  if (!trusted) {
    if (StartsWithHttps(url)) return true;
    engine::Debug::LogWarning("package " + url +
                              " has no trusted digest and was not fetched over https");
    return false;
  }
  const std::optional<std::string> actual = knownSha256 ? knownSha256 : FileSha256(path);
  if (!actual || *actual != *trusted) {
    engine::Debug::LogWarning("package " + url + " does not match its trusted digest");
    return false;
  }
  return true;
}

}  // namespace update
