// Named points of the update flow at which a test may end the process, to prove that a process
// killed there starts next time on a version that runs whole. In a normal run they do nothing.
//
// Points, in the order an update reaches them, each reached once on every road through its step
// (however fast the step runs): "download" (the archive's transfer has started; a resumed one has
// part of it on disk), "check" (the archive is complete, not yet checked), "unpack" (the worker
// unpacking the archive into the staging folder has started), "filelist" (the staged file list is
// written, the journal is not), "commit" (the journal is written, no file switched yet), "switch"
// (part of the staged files are switched into the bundle folder), "version" (every file switched,
// the versions not yet recorded) and "cleanup" (versions recorded, staging folder and journal not
// yet removed).
//
// The environment variable HOST_UPDATE_KILL_AT set to a point's name ends the process there at
// once (exit status 137, as a kill gives), with one log line before it. In-process tests install
// a handler instead, which is called with the point's name. Main thread only.
#pragma once

#include <functional>
#include <string_view>

namespace update {

// Called by the update flow when it reaches `point`.
void KillPoint(std::string_view point);

// Replaces the in-process handler (an empty function removes it). For tests.
void SetKillPointHandlerForTesting(std::function<void(std::string_view point)> handler);

}  // namespace update
