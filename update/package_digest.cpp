#include "update/package_digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>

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

void ArchiveDigest::Restart() {
  m_crc.reset();
  m_length = 0;
  if (m_withSha256) m_sha256.Reset();
}

void ArchiveDigest::Fold(std::span<const std::uint8_t> bytes) {
  m_crc.update(bytes);
  m_length += bytes.size();
  if (m_withSha256) m_sha256.Update(bytes);
}

std::optional<std::string> ArchiveDigest::sha256() const {
  if (!m_withSha256) return std::nullopt;
  return m_sha256.HexDigest();
}

bool TrustArchive(const std::string& path, const std::string& url, int fromVersion,
                  const std::optional<std::string>& knownSha256) {
  const std::optional<std::string> trusted = TrustedPackageDigest(fromVersion);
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
