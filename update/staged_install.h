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
// Main thread only (the unpack worker only writes into the staging folder). Failures are logged;
// the answers say whether the step was done.
#pragma once

#include <optional>
#include <string>

#include "update/data_list_info.h"

namespace update {

struct StagedVersions {
  int ResVersion = 0;                // recorded as "ResVersionKey"
  std::optional<int> ClientVersion;  // recorded as "ClientVersionKey" when set
};

class StagedInstall {
 public:
  // The bundle folder without its last "/" followed by ".staging/", and by ".journal".
  static std::string StagingFolder();
  static std::string JournalPath();

  // Finishes a committed version, then removes whatever is in the staging folder and creates it
  // empty. False when it cannot.
  static bool Prepare();
  // Whether the staged files with the installed ones make up the version of `list`: every entry
  // that is not a stream file is staged with its CRC-32, or else installed already. Logs the
  // first entry that fails.
  static bool VerifyStaged(const DataListInfo& list);
  // Writes the journal: from then on the staged version is the installed one.
  static bool Commit(const StagedVersions& versions);
  // Switches the staged files in, records the versions, removes the staging folder and the
  // journal. False (and the journal kept, for the next try) when a file cannot be switched.
  static bool RollForward();
  // Forgets a staged version that was never committed.
  static void Discard();
  // At start: a journal is rolled forward; a staging folder without one is discarded. True when
  // a version was rolled forward.
  static bool Recover();
};

}  // namespace update
