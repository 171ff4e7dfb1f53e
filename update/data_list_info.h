// File lists of the installed resources: DataInfo names one file of the installed bundle folder
// with its CRC-32, its size and whether it is read from the application package instead;
// DataListInfo is the list with its look-ups, its comparisons (what to download, what to remove)
// and its JSON form, the one of "filelist.txt" and of the "FileList" text asset of an update
// package:
//
//   {"FileList":[{"DataPath":"lua/lua.bundle","CRC":123,"Size":456,"StreamFile":false}, ...]}
//
// Reading is strict about types (a path that is not a string, a CRC or size that is not an
// unsigned 32-bit integer fails the whole list with its entry's index) and ignores unknown keys;
// a missing key keeps its default. Texts over kMaxJsonBytes are refused unread.
//
// Paths: an entry's DataPath is relative to the installed bundle folder
// (app::ResourcesPath::localBundlePath()). A path that could leave that folder (absolute, with a
// ".." part, a backslash or a NUL) names no installed file: FindLocalFile answers false for it and
// the comparisons leave it out with a warning, so a hostile list can neither test nor delete a file
// elsewhere.
//
// Main thread only (the package look-up goes through update::Platform()). Lists are values owned
// by whoever made or read them; pointers into a list borrow it until it changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace update {

// The file lists' failure codes (0 is success).
enum class FileListCode : int {
  kOk = 0,
  kTooLarge = 1,   // a text longer than kMaxJsonBytes
  kMalformed = 2,  // not one JSON document of bounded nesting
  kBadShape = 3,   // the document is not an object with a "FileList" array of objects
  kBadEntry = 4,   // an entry's key holds a value of the wrong type or range
  kFileError = 5,  // a file could not be read or written
};

// "success", "file list too large", ...; "unknown file list code" for other values.
std::string_view CodeText(FileListCode code);

struct DataInfo {
  std::string DataPath;     // relative to the installed bundle folder; the entry's key
  std::uint32_t CRC = 0;    // CRC-32 of the file's content
  std::uint32_t Size = 0;   // bytes
  bool StreamFile = false;  // read from the application package's streaming assets

  bool operator==(const DataInfo&) const = default;
};

class DataListInfo {
 public:
  // Far beyond any list of installed files (a list of 100,000 files is about 10 MB).
  static constexpr std::size_t kMaxJsonBytes = 32u << 20;

  // An empty list; writes the engine line "----new DataListInfo".
  DataListInfo();

  std::vector<DataInfo> FileList;

  // ---- the JSON form ----
  [[nodiscard]] static engine::Result<DataListInfo> FromJson(std::string_view text);
  std::string ToJson() const { return ToJson(FileList); }
  // The JSON form of a list of entries (the update builder writes its lists with it).
  static std::string ToJson(const std::vector<DataInfo>& files);
  // The list of a file (kFileError when it cannot be read).
  [[nodiscard]] static engine::Result<DataListInfo> LoadFromFile(const std::string& path);
  // Writes the JSON form so that the file holds either its old or its new content whatever
  // happens: into "<path>.tmp", flushed to disk, then renamed over the file.
  [[nodiscard]] engine::Status SaveToFile(const std::string& path) const;

  // ---- entries ----
  // The first entry with exactly that path; none without one.
  DataInfo* GetDataInfo(std::string_view dataPath);
  const DataInfo* GetDataInfo(std::string_view dataPath) const;
  // The entry for path (appended when absent) with its path, CRC and size set; StreamFile is kept.
  DataInfo& AddDataInfo(std::string_view path, std::uint32_t crc, std::uint32_t size);
  // Sets the CRC of the entry for path; none (and no change) when the list has no such entry.
  DataInfo* RestDataCRC(std::string_view path, std::uint32_t crc);
  // Removes the entry itself when it points into this list, else the first entry with its path;
  // false for none or when nothing was removed.
  bool RemoveDataInfo(const DataInfo* info);
  void ClearAll() { FileList.clear(); }
  std::uint64_t GetAllSize() const { return GetListSize(&FileList); }

  // ---- class operations ----
  // Sum of the sizes; 0 for none.
  static std::uint64_t GetListSize(const std::vector<DataInfo>* list);
  static bool ContainsPath(std::string_view path, const std::vector<DataInfo>* list);
  static const DataInfo* GetDataInfo(std::string_view path, const std::vector<DataInfo>* list);
  // Whether a path stays inside the installed bundle folder (see above).
  static bool IsSafeDataPath(std::string_view dataPath);
  // The installed file of a path: the installed bundle folder followed by the path.
  static std::string LocalFilePath(std::string_view dataPath);
  // Whether the installed file exists (false for a path that is not safe).
  static bool FindLocalFile(std::string_view dataPath);
  // Whether the application package holds the file (update::Platform().assetFileExist).
  static bool FindStreamFile(std::string_view dataPath);
  // False (logged) for none and at the first entry that is not a stream file and whose installed
  // file is missing ("<installed path>----no file!!!!"); true when all are present.
  static bool CheckAllRes(const DataListInfo* local);
  // Makes the text list when it is none; adds the path of every stream-file entry with a
  // non-empty path whose installed file is missing.
  static void GetSysFile(const DataListInfo* local, std::optional<std::vector<std::string>>& list);
  // Sets StreamFile of every entry; false for none.
  static bool ResetAllFileFlag(std::vector<DataInfo>* list, bool isStreamFile);
  // The full comparison: the server entries to download, in server order (no local entry, another
  // CRC, a missing installed file, or a stream file the package lacks), then the local entries
  // the server lacks. Nothing happens when any list is none.
  static void GetDiff(std::vector<DataInfo>* downloadList, std::vector<DataInfo>* removeList,
                      const DataListInfo* local, const DataListInfo* server);
  // The comparison by installed files: a server entry whose installed file is missing is listed;
  // one whose installed file is stale (the local list knows another CRC) has that file deleted
  // and is listed (a failed delete is logged and the entry left out). Nothing without the server
  // list or the download list.
  static void GetMiniDiff(std::vector<DataInfo>* downloadList, const DataListInfo* server,
                          const DataListInfo* local);
  // Appends every local entry whose path the server list lacks, in local order.
  static void GetRemoveList(std::vector<DataInfo>* removeList, const DataListInfo* local,
                            const DataListInfo* server);
  // Marks every packaged entry as a stream file; those the package holds go to the update list,
  // the others clear the stream-file mark of the local entry with their path. Makes the local
  // list when it is none; nothing without the packaged or the update list.
  static void GetStreamingAssetsDiff(std::vector<DataInfo>* updateList,
                                     std::optional<DataListInfo>& local, DataListInfo* packaged);
};

}  // namespace update
