// The composers: each fills the seams of one subsystem, in startup/compose_<folder>.cpp.
// InstallSeams() (startup/host_seams.h) calls them; ResetHostForTesting() empties what they filled
// with every other seam.
//
// Main thread only.
#pragma once

namespace app {

void ComposePlatform();
void ComposeUi();
void ComposeWidgets();

}  // namespace app
