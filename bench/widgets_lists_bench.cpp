// Budgets of the recycled grid list, each beside its reference in the same run:
//   a frame of a list being dragged costs the same for 100 and for 100,000 elements (within
//     1.2x): only the items in view are touched;
//   that frame, with 10 items in view, costs at most 3x the engine's own frame with those 10
//     items moved by hand (the same scroll view and content, no list, no drag).
// Each frame the pointer moves 25 units (a quarter row) along a triangle between the top and
// 4,000 units down, so the list rebinds one row every four frames and its item callback runs.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/ui_components.h"
#include "widgets/lists/ui_warp_content.h"
#include "widgets/lists/warp_list_fixture_test.h"

namespace {

constexpr int kVisible = 10;

engine::GameObject* Canvas() {
  engine::GameObject* root = engine::GameObject::Create("Canvas");
  root->AddComponent<engine::RectTransform>()->sizeDelta = {800, 1200};
  return root;
}

// The pointer's y in frame `frame`: up and down between 0 and 4000.
float PointerY(long frame) {
  const long step = frame % 320;
  return 25.0f * static_cast<float>(step < 160 ? step : 320 - step);
}

void BM_DraggedListFrame(benchmark::State& state) {
  engine::Engine e;
  engine::GameObject* root = Canvas();
  widgets::UIWarpContent* list = widgets::testing_lists::BuildWarpList(root, "list", kVisible + 1);
  engine::ScrollRect* view = list->scrollRect.get();
  view->GetComponent<engine::RectTransform>()->sizeDelta = {400, 100.0f * kVisible};
  view->inertia = false;
  int filled = 0;
  list->onInitializeItem = [&filled](engine::GameObject*, int index) { filled += index; };
  list->Init(static_cast<int>(state.range(0)), true);
  e.Step();
  engine::GameObject* go = view->gameObject();
  engine::UIInput::Pointer(go, engine::PointerEvent::BeginDrag, {nullptr, {0, 0}, {}});
  long frame = 0;
  for (auto _ : state) {
    engine::UIInput::Pointer(go, engine::PointerEvent::Drag, {nullptr, {0, PointerY(++frame)}, {}});
    e.Step(1.0 / 60);
  }
  benchmark::DoNotOptimize(filled);
  if (list->liveItems().size() > static_cast<size_t>(kVisible) + 1)
    state.SkipWithError("items grew");
}
BENCHMARK(BM_DraggedListFrame)->Arg(100)->Arg(100000);

void BM_EngineFrameTenItemsMovedByHand(benchmark::State& state) {
  engine::Engine e;
  engine::GameObject* root = Canvas();
  engine::ScrollRect* view =
      engine::testing_ui::BuildScrollView(root, "view", {400, 100.0f * kVisible});
  view->horizontal = false;
  engine::RectTransform* content = view->content();
  content->sizeDelta.y = 10000;
  std::vector<engine::RectTransform*> items;
  for (int i = 0; i < kVisible; ++i)
    items.push_back(engine::testing_ui::Rect(content->gameObject(), "item", {0, 1}, {0, 1}, {0, 1},
                                             {400, 100}));
  e.Step();
  long frame = 0;
  for (auto _ : state) {
    const float y = PointerY(++frame);
    for (int i = 0; i < kVisible; ++i) items[i]->anchoredPosition = {0, -100.0f * i + y};
    e.Step(1.0 / 60);
  }
}
BENCHMARK(BM_EngineFrameTenItemsMovedByHand);

}  // namespace
