#include "widgets/input/ani_finish_call_back.h"

namespace widgets {

void AniFinishCallBack::SetOnFinishCallback(OnFinishCallback onFinish) {
  if (onFinish) OnFinish.push_back(std::move(onFinish));
}

void AniFinishCallBack::AniFinish() {
  // A copy: a handler may subscribe again or destroy this component while the others run. A
  // handler that destroys the object ends the event: the rest belong to a dead object.
  const std::vector<OnFinishCallback> handlers = OnFinish;
  for (const OnFinishCallback& h : handlers) {
    if (!IsAlive()) return;
    h();
  }
}

}  // namespace widgets
