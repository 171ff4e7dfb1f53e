// The script classes of the prize wheel: SpinRoot (with its delegate type OnFinishCallback) and
// SpinArrow. The speed curves read and write as arrays of keys, each key an array {time, value}.
//
// Main thread only (called while the script registry is bound).
#pragma once

#include "bridge/binder.h"

namespace widgets {

void RegisterSpinRoot(bridge::Binder& b);
void RegisterSpinRootDelegates(bridge::Binder& b);
void RegisterSpinArrow(bridge::Binder& b);

}  // namespace widgets
