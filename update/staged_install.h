// StagedInstall: how a new resource version replaces the installed one so that a process killed
// at any moment starts next time on a version that runs whole, the previous one or the new one,
// never a mix of their files.
//
// The installed version is the bundle folder (ResourcesPath::localBundlePath, e.g. ".../DataPC/")
// with its file list "filelist.txt", together with the recorded versions "ResVersionKey" (and,
// after a first-install copy, "ClientVersionKey") in the settings store. An install goes:
//   1. Prepare: the staging folder beside the bundle folder (".../DataPC.staging/") is emptied.
//   2. The archive is unpacked into the staging folder, checked, and the new file list is
//      written there as "filelist.txt". The bundle folder and the versions are untouched.
//   3. Commit: the journal (".../DataPC.journal", a small JSON record of the versions to record)
//      is written to a temporary name, synced and renamed into place. This is the switch point:
//      without a journal the install never happened, with one it is as good as done.
//   4. RollForward: every staged file is renamed over its place in the bundle folder (the file
//      list last), the versions are recorded and the settings saved, then the staging folder and
//      the journal are removed. Each of these steps can be redone, so a roll-forward cut short is
//      finished by the next one.
// Recover runs at the start of every update run, before anything reads the bundle folder: a
// journal is rolled forward, a staging folder without a journal is removed.
//
// Main thread, except the calls that take their folders (StagedFolders) and say so: the update
// package's unpack worker checks the staged files (VerifyStagedIn) and commits and switches them
// (CommitAndSwitch), and a worker removes what is left (RemoveStaged) once the versions that the
// main thread recorded (RecordVersions) are in the settings file; the main thread only looks at
// them once a frame. A step that cannot be
// done answers a failure with one of the codes below, and logs it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"
#include "update/data_list_info.h"
#include "update/file_job.h"

namespace update {

// The staged install's failure codes (0 is success).
enum class StagedInstallCode : int {
  kOk = 0,
  kFolderError = 1,        // the staging folder cannot be emptied or created
  kUnsafePath = 2,         // the file list names a file outside the bundle folder
  kMissingFile = 3,        // a file of the new version is neither staged nor installed
  kBadFile = 4,            // a staged file cannot be read or does not match its CRC-32
  kJournalWriteError = 5,  // the journal cannot be written
  kJournalUnreadable = 6,  // the journal is not one of ours (the staged version is dropped)
  kSwitchFailed = 7,       // a staged file cannot be switched in (the journal is kept)
};

// "success", "staging folder error", ...; "unknown staged install code" for other values.
std::string_view CodeText(StagedInstallCode code);

struct StagedVersions {
  int ResVersion = 0;                // recorded as "ResVersionKey"
  std::optional<int> ClientVersion;  // recorded as "ClientVersionKey" when set
};

// The folders of an install, read on the main thread and handed to a worker.
struct StagedFolders {
  std::string staging;  // StagedInstall::StagingFolder()
  std::string bundle;   // the bundle folder, ending in "/"
  std::string journal;  // StagedInstall::JournalPath()
  static StagedFolders Current();
};

class StagedInstall {
 public:
  // The bundle folder without its last "/" followed by ".staging/", and by ".journal".
  static std::string StagingFolder();
  static std::string JournalPath();

  // Finishes a committed version, then removes whatever is in the staging folder and creates it
  // empty.
  static engine::Status Prepare();
  // Whether the staged files with the installed ones make up the version of `list`: every entry
  // that is not a stream file is staged with its CRC-32, or else installed already. The failure
  // names the first entry that fails.
  static engine::Status VerifyStaged(const DataListInfo& list);
  // The same over the given folders; any thread.
  static engine::Status VerifyStagedIn(const DataListInfo& list, const StagedFolders& folders);
  // Writes the journal: from then on the staged version is the installed one.
  static engine::Status Commit(const StagedVersions& versions);
  // Switches the staged files in, records the versions, removes the staging folder and the
  // journal. kSwitchFailed (and the journal kept, for the next try) when a file cannot be
  // switched; kJournalUnreadable (and the staged version dropped) for a journal not of ours.
  static engine::Status RollForward();
  // Commit and the file work of RollForward in one, on any thread: writes the journal, then
  // switches every staged file in (the file list last). kJournalWriteError leaves the version
  // uncommitted; kSwitchFailed keeps the journal for the next try. Finish does the rest.
  static engine::Status CommitAndSwitch(const StagedVersions& versions,
                                        const StagedFolders& folders);
  // The end of a roll-forward whose files are all switched in: records the versions and saves the
  // settings, then removes the staging folder and the journal.
  static void Finish(const StagedVersions& versions);
  // Finish in its two halves: the versions recorded and saved (main thread; the save's sync runs
  // on the settings store's worker, engine::PlayerPrefs::Saved), then the staging folder and the
  // journal removed (any thread), once that save is done.
  static void RecordVersions(const StagedVersions& versions);
  static void RemoveStaged(const StagedFolders& folders);
  // The second half after RecordVersions (main thread): once its save is done, RemoveStaged of
  // the current folders and then `after` run on a worker, whose job is answered (done once they
  // are), or at once when no worker can start (null).
  static std::unique_ptr<FileJob> RemoveStagedOnceSaved(std::function<void()> after = {});
  // Forgets a staged version that was never committed.
  static void Discard();
  // At start: a journal is rolled forward; a staging folder without one is discarded. True when
  // a version was rolled forward, false when there was none; the roll-forward's failure.
  static engine::Result<bool> Recover();
};

}  // namespace update
