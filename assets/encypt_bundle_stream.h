// EncyptBundleStream and EncyptMemoryStream: read streams over scrambled package files. A
// scrambled package file stores its first byte combined (exclusive-or) with a one-byte key and
// every other byte plain; the first read through one of these streams restores that byte.
//
//   loader.encyptFileStreamCtor = [](const std::string& path) {
//     return std::make_shared<EncyptBundleStream>(path);
//   };
//
// KEY is the client's setting of the key, shared by both classes (EncyptMemoryStream::KEY names
// the same byte); its default is the packer's default key (engine::package::kDefaultKey).
//
// A stream is used by one thread at a time (the main thread for packages). Whoever makes one owns
// it; a package opened from it shares it while it is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/package_format.h"
#include "engine/stream.h"

namespace assets {

class EncyptBundleStream : public engine::FileStream {
 public:
  // The scramble key of package files.
  static inline std::uint8_t KEY = engine::package::kDefaultKey;

  // Opens an existing package file; closed, with status() saying why, when it cannot be opened.
  explicit EncyptBundleStream(const std::string& path) : engine::FileStream(path) {}
  EncyptBundleStream(const std::string& path, engine::FileAccess access)
      : engine::FileStream(path, access) {}

  // Reads like a file stream; the first read also restores the first byte it returns.
  int Read(std::uint8_t* array, int offset, int count) override;

 private:
  bool isFirstRead = true;
};

class EncyptMemoryStream : public engine::MemoryStream {
 public:
  // The same setting as EncyptBundleStream::KEY.
  static inline std::uint8_t& KEY = EncyptBundleStream::KEY;

  // A read stream over the caller's bytes (shared, not copied).
  explicit EncyptMemoryStream(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
      : engine::MemoryStream(std::move(bytes)) {}
  explicit EncyptMemoryStream(std::vector<std::uint8_t> bytes)
      : engine::MemoryStream(std::move(bytes)) {}

  int Read(std::uint8_t* array, int offset, int count) override;

 private:
  bool isFirstRead = true;
};

}  // namespace assets
