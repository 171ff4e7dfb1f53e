// The start-up's composers: each fills the seams of one subsystem (startup/compose_<folder>.cpp).
// InstallSeams() (startup/host_seams.h) calls them; each may run again and changes nothing then.
//
// Main thread only.
#pragma once

#include <string>
#include <vector>

namespace app {

void ComposeApp();
void ComposeAssets();
void ComposeFoundation();
void ComposeNet();
void ComposePlatform();
void ComposeSchema();
void ComposeUi();
void ComposeUpdate();
void ComposeWidgets();

// Shared by the composers: the names of the open panels, or none without a panel manager (the
// login's panel clean-up and the analytics ticks read them).
std::vector<std::string> ActivePanelNames();

}  // namespace app
