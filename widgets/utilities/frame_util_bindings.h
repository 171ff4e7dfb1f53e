// Lua bindings of the frame-rate counters: RegisterFrameUtil registers the static library
// "FrameUtil" with GetAverageFPS, GetRealTimeFPS and the field fpsMeasuringDelta. Main thread
// only.
#pragma once

namespace bridge {
class Binder;
}

namespace widgets {

void RegisterFrameUtil(bridge::Binder& binder);

}  // namespace widgets
