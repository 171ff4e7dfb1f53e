// The host program: resolves the command line and device profile into the application facts,
// opens the settings store, boots the first scene and runs the real-time frame loop until it
// quits (a frame or time limit, Application::Quit, or SIGINT/SIGTERM/SIGHUP), then quits through
// the engine (every component gets its quit and destroy callbacks) and saves the settings.
//
// Main thread only. Run() returns the process exit code: 0 after a clean quit, 2 for bad options
// or an unreadable profile (the message and the usage go to standard error).
#pragma once

#include <atomic>
#include <span>
#include <string_view>

namespace host_main {

// The name of the first scene the program loads.
inline constexpr std::string_view kFirstScene = "Start";

// Runs the host with the program's arguments (without the program name). `stop`, when given, is
// watched each frame: once true the host quits cleanly (the signal handlers set it).
int Run(std::span<const std::string_view> args, std::atomic<bool>* stop);

// Installs SIGINT, SIGTERM and SIGHUP handlers that set `stop`; a second signal ends the process
// at once.
void InstallStopSignals(std::atomic<bool>* stop);

// Ignores SIGPIPE for the whole process: a console or log reader that goes away (`| head`) costs
// the lines it would have read, never the process; writes to it fail and are dropped.
void IgnoreBrokenPipe();

// Gives back what GnuTLS set up when it was loaded: nothing in the program uses it (it comes in
// with libraries that libcurl links and that the program never calls). Balances the library's own
// implicit initialisation once, as its documented counter allows; a library that uses GnuTLS
// later initialises it again. False when GnuTLS is not loaded or was released already. Call it
// before any thread starts.
bool ReleaseUnusedGnuTls();

}  // namespace host_main
