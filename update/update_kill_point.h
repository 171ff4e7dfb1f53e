// Named points of the update flow at which a test may end the process, to prove that a process
// killed there starts next time on a version that runs whole.
//
// Points, in the order an update reaches them, each reached once on every road through its step
// (however fast the step runs): "download" (the archive's transfer has started; a resumed one has
// part of it on disk), "check" (the archive is complete, not yet checked), "unpack" (the staging
// folder is ready and the worker that unpacks the archive into it starts), "filelist" (the staged
// file list is written, the journal is not), "commit" (the journal is written, no file switched
// yet), "switch" (part of the staged files are switched into the bundle folder), "version" (every
// file switched, the versions not yet recorded) and "cleanup" (versions recorded, staging folder
// and journal not yet removed).
//
// A point calls the installed handler, if any, with its name; nothing else. The program a user
// runs installs none, so its points do nothing. In-process tests install one; the program's test
// build (pokerclient_testhooks, main/update_kill_switch.cpp) installs one that ends the process at
// the point its environment names. Main thread, except "check", "unpack", "filelist", "commit"
// and "switch" of a package update, which its unpack worker reaches around the unpack, and
// "filelist", "commit" and "switch" of the first-install copy, which its unpack worker reaches
// after the unpack; the handler is installed while no update runs.
#pragma once

#include <functional>
#include <string_view>

namespace update {

// Called by the update flow when it reaches `point`.
void KillPoint(std::string_view point);

// Replaces the handler (an empty function removes it). For tests and test builds.
void SetKillPointHandlerForTesting(std::function<void(std::string_view point)> handler);

}  // namespace update
