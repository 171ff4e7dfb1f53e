// Lua bindings of the video views and the piggy-bank icon: RegisterVideoCtrl, RegisterRobotVideo,
// RegisterPigVedio and RegisterPigIcon register the classes under their own names on the engine's
// MonoBehaviour, with the members in the order the scripts know them. The player and display
// fields read and take engine behaviours (a value of another kind reads back as nil). Main thread
// only; the components are engine objects.
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterVideoCtrl(bridge::Binder& binder);
void RegisterRobotVideo(bridge::Binder& binder);
void RegisterPigVedio(bridge::Binder& binder);
void RegisterPigIcon(bridge::Binder& binder);

}  // namespace widgets
