#include "widgets/lists/warp_list_bindings.h"

#include "engine/game_object.h"

namespace widgets {

using ItemDelegate = void(engine::GameObject*, int, int);

void RegisterUIWarpLoopContentOnInitializeItem(bridge::Binder& binder) {
  binder.RegisterDelegate<ItemDelegate>("OnInitializeItem");
}

void RegisterUIWarpLoopContentOnSelectIndex(bridge::Binder& binder) {
  binder.RegisterDelegate<ItemDelegate>("OnSelectIndex");
}

void RegisterUIWarpMultiContentOnInitializeItem(bridge::Binder& binder) {
  binder.RegisterDelegate<ItemDelegate>("OnInitializeItem");
}

}  // namespace widgets
