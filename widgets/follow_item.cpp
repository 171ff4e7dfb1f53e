#include "widgets/follow_item.h"

namespace widgets {

void FollowItem::Clear() {
  target = nullptr;
  worldCamera = nullptr;
  uiCamera = nullptr;
  rect = nullptr;
  worldOffset = {0, 0, 0};
}

}  // namespace widgets
