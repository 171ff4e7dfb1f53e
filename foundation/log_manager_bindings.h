// Lua bindings of the log manager: RegisterLogManager registers class "LogManager" (its
// operations, properties and LogMode_Type_Engine). Main thread only. Scripts hold the manager
// through a checked handle: after its release at quit, using it raises a Lua error.
#pragma once

namespace bridge {
class Binder;
}

namespace foundation {

void RegisterLogManager(bridge::Binder& binder);

}  // namespace foundation
