// Registers the UI components of this subsystem that the widget operations drive (the pointer
// listener, the extended press button, the auto-fitting text size, the inline sprite renderer,
// the reversible grid, the skeleton and particle widgets, the frame animation controllers, the
// follower and the recycled lists) with the engine's component factory under their class names, so
// panel templates use them and the operations add the listener by name. Safe to call again.
//
// Main thread, at start-up.
#pragma once

namespace widgets {

void RegisterUIWidgetComponents();

}  // namespace widgets
