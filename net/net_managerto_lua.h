// NetManagertoLua: the login and reconnection manager facing the scripts, in the least form the
// start-up needs: a manager component (registered in start-up step 3) with no start-up work of
// its own. The login manager replaces this file.
//
// Main thread only. Owned by the engine (a component on the registry's root object).
#pragma once

#include "engine/component.h"

namespace net {

class NetManagertoLua : public engine::MonoBehaviour {};

}  // namespace net
