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

std::optional<std::string> FileSha256(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::array<unsigned char, 64 * 1024> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
    if (EVP_DigestUpdate(ctx.get(), buffer.data(), n) != 1) return std::nullopt;
  }
  if (std::ferror(file.get())) return std::nullopt;
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1) return std::nullopt;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[digest[i] >> 4]);
    hex.push_back(kHex[digest[i] & 0xF]);
  }
  return hex;
}

bool TrustArchive(const std::string& path, const std::string& url, int fromVersion) {
  const std::optional<std::string> trusted = TrustedPackageDigest(fromVersion);
  if (!trusted) {
    if (StartsWithHttps(url)) return true;
    engine::Debug::LogWarning("package " + url +
                              " has no trusted digest and was not fetched over https");
    return false;
  }
  const std::optional<std::string> actual = FileSha256(path);
  if (!actual || *actual != *trusted) {
    engine::Debug::LogWarning("package " + url + " does not match its trusted digest");
    return false;
  }
  return true;
}

}  // namespace update
