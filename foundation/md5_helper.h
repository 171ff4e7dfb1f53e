// MD5Helper: MD5 digests (through OpenSSL) of bytes, files and folders, as lower-case hex;
// FileHelper and DirFileHelper: whole-file reads and writes and file listings with a pattern.
//
// Any thread for distinct files. Operations that can fail return false and leave their result in
// the output argument; none throws.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

class MD5Helper {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  static Digest CreateMD5(std::span<const std::uint8_t> data);
  static Digest CreateMD5(std::string_view text);
  // Two lower-case hex digits per byte, no separators.
  static std::string FormatMD5(std::span<const std::uint8_t> data);
  // FormatMD5 of the file's digest; false with "" for an empty name or an unreadable file.
  static bool BuildFileMd5(const std::string& filename, std::string& filemd5);
  // The digest of the concatenated file digests of every file of the folder and its subfolders
  // (files that cannot be read are skipped), taken in the order of their paths so the result does
  // not depend on the file system's listing order; false for an empty path or a missing folder.
  static bool BuildDirectoryMd5(const std::string& dirPath, std::string& dirMD5);
};

class FileHelper {
 public:
  // Writes the bytes (the file's folder is made when missing; the file is created or replaced).
  // The bytes are written as they are: `encoding` names the text encoding they hold (UTF-8).
  static bool SaveByteFile(const std::string& path, std::span<const std::uint8_t> content,
                           std::string_view encoding = "UTF-8");
  // The whole file; false when it does not exist or cannot be read.
  static bool LoadByteFile(const std::string& path, std::vector<std::uint8_t>& content,
                           std::string_view encoding = "UTF-8");
};

class DirFileHelper {
 public:
  // Paths of the files whose names match the pattern ("*" and "?" wildcards), in the folder only
  // or also in all its subfolders, in the order the platform lists them; false for an empty
  // path, a missing folder or a failure while listing.
  static bool GetFileNames(const std::string& directoryPath, std::string_view searchPattern,
                           bool isSearchChild, std::vector<std::string>& fileList);
};

}  // namespace foundation
