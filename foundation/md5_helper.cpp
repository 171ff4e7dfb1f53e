#include "foundation/md5_helper.h"

#include <fnmatch.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace foundation {
namespace {

namespace fs = std::filesystem;

struct CtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

}  // namespace

MD5Helper::Digest MD5Helper::CreateMD5(std::span<const std::uint8_t> data) {
  Digest out{};
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_md5(), nullptr);
  return out;
}

MD5Helper::Digest MD5Helper::CreateMD5(std::string_view text) {
  return CreateMD5({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

std::string MD5Helper::FormatMD5(std::span<const std::uint8_t> data) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (std::uint8_t b : data) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0x0F]);
  }
  return out;
}

bool MD5Helper::BuildFileMd5(const std::string& filename, std::string& filemd5) {
  filemd5.clear();
  if (filename.empty()) return false;
  std::ifstream in(filename, std::ios::binary);
  if (!in) return false;
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return false;
  std::vector<char> buf(64 * 1024);
  while (in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    const std::streamsize n = in.gcount();
    if (n > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<std::size_t>(n)) != 1)
      return false;
  }
  if (in.bad()) return false;
  Digest d{};
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), d.data(), &len) != 1) return false;
  filemd5 = FormatMD5(d);
  return true;
}

bool MD5Helper::BuildDirectoryMd5(const std::string& dirPath, std::string& dirMD5) {
  dirMD5.clear();
  std::vector<std::string> files;
  if (dirPath.empty() || !DirFileHelper::GetFileNames(dirPath, "*", true, files)) return false;
  std::sort(files.begin(), files.end());
  std::string all;
  for (const std::string& f : files) {
    std::string one;
    if (BuildFileMd5(f, one)) all += one;
  }
  dirMD5 = FormatMD5(CreateMD5(all));
  return true;
}

bool FileHelper::SaveByteFile(const std::string& path, std::span<const std::uint8_t> content,
                              std::string_view) {
  if (path.empty()) return false;
  std::error_code ec;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  out.flush();
  return out.good();
}

bool FileHelper::LoadByteFile(const std::string& path, std::vector<std::uint8_t>& content,
                              std::string_view) {
  content.clear();
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    content.clear();
    return false;
  }
  return true;
}

bool DirFileHelper::GetFileNames(const std::string& directoryPath, std::string_view searchPattern,
                                 bool isSearchChild, std::vector<std::string>& fileList) {
  fileList.clear();
  std::error_code ec;
  if (directoryPath.empty() || !fs::is_directory(directoryPath, ec)) return false;
  const std::string pattern(searchPattern.empty() ? "*" : searchPattern);
  auto take = [&](const fs::directory_entry& e) {
    std::error_code fec;
    if (!e.is_regular_file(fec)) return;
    const std::string name = e.path().filename().string();
    if (fnmatch(pattern.c_str(), name.c_str(), 0) == 0) fileList.push_back(e.path().string());
  };
  if (isSearchChild) {
    fs::recursive_directory_iterator it(directoryPath, ec), end;
    for (; !ec && it != end; it.increment(ec)) take(*it);
  } else {
    fs::directory_iterator it(directoryPath, ec), end;
    for (; !ec && it != end; it.increment(ec)) take(*it);
  }
  if (ec) {
    fileList.clear();
    return false;
  }
  return true;
}

}  // namespace foundation
