#include "engine/seam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
namespace {

std::optional<SeamState> StateOf(std::string_view name) {
  for (const SeamState& s : ListSeams())
    if (s.name == name) return s;
  return std::nullopt;
}

TEST(Seam, FilledAndResetAsTheRegistryListsThem) {
  Seam<std::function<int(int)>> twice{"SeamTest.twice"};
  Seam<int> limit{"SeamTest.limit", 9};

  // Declared: not filled, holding the declared value.
  EXPECT_FALSE(twice);
  EXPECT_EQ(*limit, 9);
  ASSERT_TRUE(StateOf("SeamTest.twice"));
  EXPECT_FALSE(StateOf("SeamTest.twice")->filled);

  twice.Fill([](int v) { return 2 * v; });
  limit.Fill(99999);
  EXPECT_EQ(twice(21), 42);
  EXPECT_EQ(*limit, 99999);
  EXPECT_TRUE(StateOf("SeamTest.twice")->filled);
  EXPECT_TRUE(StateOf("SeamTest.limit")->filled);
  EXPECT_EQ(FindSeam("SeamTest.limit"), &limit);

  // Filling with the declared value still counts as filled: the start-up chose it.
  Seam<int> same{"SeamTest.same", 3};
  same.Fill(3);
  EXPECT_TRUE(same.Filled());

  ResetSeams();
  EXPECT_FALSE(twice);
  EXPECT_FALSE(twice.Get());
  EXPECT_EQ(*limit, 9);
  EXPECT_FALSE(StateOf("SeamTest.limit")->filled);
}

TEST(Seam, ADestroyedSeamLeavesTheRegistry) {
  auto seam = std::make_unique<Seam<int>>("SeamTest.shortLived");
  ASSERT_TRUE(StateOf("SeamTest.shortLived"));
  seam.reset();
  EXPECT_FALSE(StateOf("SeamTest.shortLived"));
  EXPECT_EQ(FindSeam("SeamTest.shortLived"), nullptr);
  ResetSeams();  // nothing dangling is reset
}

TEST(Seam, AResetThatEndsAnotherSeamIsSafe) {
  // A held value whose destruction ends a seam declared after it (a service owning its seams):
  // the reset reaches the outer seam first and must not touch the inner one afterwards.
  Seam<std::shared_ptr<void>> outer{"SeamTest.outer"};
  auto inner =
      std::make_shared<std::unique_ptr<Seam<int>>>(std::make_unique<Seam<int>>("SeamTest.inner"));
  (*inner)->Fill(1);
  outer.Fill(std::shared_ptr<void>(nullptr, [inner](void*) { inner->reset(); }));
  inner.reset();
  ResetSeams();
  EXPECT_FALSE(StateOf("SeamTest.inner"));
  EXPECT_FALSE(outer.Filled());
}

// What the process resets ran, in order, and the seams' state each saw.
std::vector<std::string> g_ran;
Seam<int> g_watched{"SeamTest.watched", 0};

TEST(ProcessReset, RunsFromTheHighestLayerDownThenEmptiesTheSeams) {
  g_ran.clear();
  // Registered out of order: the layer decides, registration order only within one layer.
  auto app = std::make_unique<ProcessReset>(
      "test.app", ResetLayer::App, [] { g_ran.push_back("app " + std::to_string(*g_watched)); });
  auto top = std::make_unique<ProcessReset>("test.top", ResetLayer::Composition,
                                            [] { g_ran.push_back("top"); });
  auto app2 =
      std::make_unique<ProcessReset>("test.app2", ResetLayer::App, [] { g_ran.push_back("app2"); });
  auto gone =
      std::make_unique<ProcessReset>("test.gone", ResetLayer::Net, [] { g_ran.push_back("gone"); });
  gone.reset();  // a destroyed entry leaves the registry

  std::vector<std::string> listed;
  for (const std::string& name : ListProcessResets())
    if (name.starts_with("test.")) listed.push_back(name);
  EXPECT_EQ(listed, (std::vector<std::string>{"test.top", "test.app", "test.app2"}));

  g_watched.Fill(7);
  ResetProcess();
  // The states still see the filled seams (a higher layer's reset may use a lower one's hooks);
  // the seams are emptied last.
  EXPECT_EQ(g_ran, (std::vector<std::string>{"top", "app 7", "app2"}));
  EXPECT_FALSE(g_watched.Filled());
}

}  // namespace
}  // namespace engine
