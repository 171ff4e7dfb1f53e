// The update builder: makes, from a content folder, what the client's update flow reads: the 7z
// archive named after the bundle folder ("DataPC.7z"), holding the content and the installed file
// list "filelist.txt" at its root; "readme.xml" with the archive's size and CRC-32; the file list
// "filelist.txt" beside it and in the content package "filelist.bundle" (text asset "FileList");
// and, with a version, the packaged version file "conf/res_version.xml".
//
//   mkupdate --content DIR --out DIR [--bundle-folder DataPC] [--base DIR] [--skip PATH]...
//            [--version MAJOR.MINOR.RESOURCE]
//
// The file list names every content file (relative path with "/", CRC-32, size). With --base, a
// file whose bytes are the same in the base folder is listed but not put into the archive (an
// update package carries only what changed; its list describes the whole new version). --skip
// leaves a content path out altogether. Entries are stored with a fixed time, so the same
// content always gives the same archive.
//
// Single-threaded; no state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace mkupdate {

enum class MakeCode : int {
  kOk = 0,
  kBadOptions = 1,     // a missing or malformed option
  kReadFailed = 2,     // the content or base folder cannot be read, or a file is over 4 GiB
  kWriteFailed = 3,    // an output file cannot be written
  kArchiveFailed = 4,  // the 7z writer failed
};
// "ok", "bad options", ...; "unknown update builder code" for other values.
std::string_view CodeText(MakeCode code);

struct FileEntry {
  std::string path;  // relative to the content folder, "/" separators
  std::uint32_t crc = 0;
  std::uint32_t size = 0;
  bool stream = false;
};

struct Version {
  int major = 1;
  int minor = 0;
  int resource = 0;
  // Major * 10000000 + Minor * 10000 + Resource, as the client stores it.
  int ResVersionInt() const { return major * 10000000 + minor * 10000 + resource; }
};

struct Options {
  std::string content;
  std::string out;
  std::string bundleFolder = "DataPC";
  std::string base;               // optional
  std::vector<std::string> skip;  // content paths left out
  bool hasVersion = false;
  Version version;
};

struct Made {
  std::vector<FileEntry> files;     // the file list, in path order
  std::vector<std::string> packed;  // the paths put into the archive
  std::uint64_t archiveSize = 0;
  std::uint32_t archiveCrc = 0;
};

engine::Result<Made> Make(const Options& options);

// The documents, as the client reads them.
std::string FileListJson(const std::vector<FileEntry>& files);
std::string ReadmeXml(std::uint64_t size, std::uint32_t crc);
std::string ResVersionXml(const Version& version);
// "1.0.3" → {1, 0, 3}; false for anything else.
bool ParseVersion(std::string_view text, Version* version);
// The CRC-32 of a file's bytes (zip's CRC-32).
std::uint32_t Crc32(std::string_view bytes);

int Main(int argc, char** argv);

}  // namespace mkupdate
