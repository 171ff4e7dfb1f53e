// The start-up's composers: each fills the seams of one subsystem (startup/compose_<folder>.cpp).
// InstallSeams() (startup/host_seams.h) calls them; each may run again and changes nothing then.
//
// Main thread only.
#pragma once

namespace app {

void ComposeApp();
void ComposeFoundation();
void ComposeNet();
void ComposePlatform();
void ComposeSchema();
void ComposeUi();
void ComposeUpdate();
void ComposeWidgets();

}  // namespace app
