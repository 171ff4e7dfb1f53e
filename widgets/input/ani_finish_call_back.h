// AniFinishCallBack: an animation's end raises OnFinish. SetOnFinishCallback subscribes a handler
// (twice subscribes twice); AniFinish, called by the clip's last animation event or from Lua,
// calls every handler in subscription order.
//
// Main thread only. Owned by its game object; the handlers belong to it.
#pragma once

#include <functional>
#include <vector>

#include "engine/component.h"

namespace widgets {

class AniFinishCallBack : public engine::MonoBehaviour {
 public:
  // AniFinishCallBack.OnFinishCallback.
  using OnFinishCallback = std::function<void()>;
  std::vector<OnFinishCallback> OnFinish;

  void SetOnFinishCallback(OnFinishCallback onFinish);
  void AniFinish();
};

}  // namespace widgets
