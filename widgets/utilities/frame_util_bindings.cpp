#include "widgets/utilities/frame_util_bindings.h"

#include "bridge/binder.h"
#include "widgets/utilities/small_utilities.h"

namespace widgets {

void RegisterFrameUtil(bridge::Binder& binder) {
  binder.BeginStaticLib("FrameUtil")
      .Function("GetAverageFPS", [] { return FrameUtil::GetAverageFPS(); })
      .Function("GetRealTimeFPS", [] { return FrameUtil::GetRealTimeFPS(); })
      .StaticField("fpsMeasuringDelta", &FrameUtil::fpsMeasuringDelta)
      .EndStaticLib();
}

}  // namespace widgets
