// The composers of the start-up: each fills the process-wide seams of one subsystem with what the
// layers above it provide. InstallSeams() (startup/host_seams.h) calls every one of them.
//
// Main thread only.
#pragma once

namespace app {

void ComposeApp();
void ComposeFoundation();

}  // namespace app
