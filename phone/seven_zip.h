// SevenZip: the phone's 7z archive extractor, as the update flow and the first-install copy call
// it. Two calls: the archive information, which sets the static total-file count, and the
// extraction of a whole archive into a folder, which counts the files written in a progress
// counter and returns an integer result: 1 on success, a negative SevenZipCode on failure, never 0.
//
//   SevenZip::GetFileInfo(zip);                   // SevenZip::TotalFiles() = files in the archive
//   std::atomic<int> progress[1] = {0};
//   int res = SevenZip::Extract(zip, bundleFolder, progress);   // on a worker thread
//
// Safety. Before a byte is written, every entry of the archive is checked: its name must stay
// under the target folder (no absolute path, no drive letter, no ".." component, with "/" and "\"
// both taken as separators); a symbolic link must name a relative target without a ".."
// component (so it can only point down from its own folder); a hard link must name an entry path
// that passes the same check; only files, folders and links are allowed (no devices, pipes or
// sockets). One refused entry refuses the whole archive with a log line naming it, and nothing is
// written. While writing, a path that would pass through a symbolic link is refused as well.
// Only 7z archives are read; at most kMaxEntries entries.
//
// Any thread; the calls keep no state but the total-file count. The caller owns the progress
// counter, which the extraction writes from the calling thread and another thread may read.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

namespace phone {

// The results of the two calls. Success is 1, as the callers test it; failures are negative.
enum class SevenZipCode : int {
  kOk = 1,
  kOpenFailed = -1,    // the archive cannot be opened or is not a 7z archive
  kBadArchive = -2,    // the archive is damaged or truncated
  kUnsafeEntry = -3,   // an entry would leave the target folder, or is of a refused kind
  kTargetFailed = -4,  // the target folder cannot be created or resolved
  kWriteFailed = -5,   // a file or folder could not be written under the target
  kTooManyEntries = -6,
};

// "ok", "cannot open the archive", ...; "unknown archive code" for other values.
std::string_view CodeText(SevenZipCode code);

class SevenZip {
 public:
  // Entries read from one archive at most; a larger archive fails with kTooManyEntries.
  static constexpr int kMaxEntries = 1 << 20;

  // Reads the archive's entries and sets the total-file count to the number of entries that are
  // not folders (0 when the archive cannot be read). Returns 1 or a negative SevenZipCode.
  static int GetFileInfo(const std::string& archivePath);
  static int TotalFiles() { return s_totalFiles.load(std::memory_order_relaxed); }

  // Unpacks the whole archive under targetFolder (created when missing), keeping the archive's
  // folders and overwriting existing files. progress[0], when given, is set to 0 and then counts
  // the entries written that are not folders. Returns 1 or a negative SevenZipCode; on a failure
  // during writing the entries written before it stay.
  static int Extract(const std::string& archivePath, const std::string& targetFolder,
                     std::atomic<int>* progress);

  // Whether an entry name stays under the folder it is unpacked into (the check above).
  static bool IsSafeEntryName(std::string_view name);
  // Whether a symbolic link's target can only point down from the link's own folder.
  static bool IsSafeLinkTarget(std::string_view target);

 private:
  static std::atomic<int> s_totalFiles;
};

}  // namespace phone
