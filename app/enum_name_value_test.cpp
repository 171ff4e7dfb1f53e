#include "app/enum_name_value.h"

#include <gtest/gtest.h>

#include "app/reflection_helper.h"
#include "testing/log_capture.h"

namespace app {
namespace {

constexpr const char* kLanguage = "Velotra.Common.Config.ELanguage";

class EnumNameValueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReflectionHelper::ResetForTesting();
    Assembly& game = ReflectionHelper::RegisterAssembly("Game");
    game.AddEnum(kLanguage, {{"English", 1}, {"Chinese", 2}});
    struct NotAnEnum {};
    game.AddClass<NotAnEnum>("Game.NotAnEnum");
  }
  void TearDown() override { ReflectionHelper::ResetForTesting(); }
  testing_support::LogCapture log;
};

TEST_F(EnumNameValueTest, BuiltFromTheLanguageEnumerationInDeclarationOrder) {
  const EnumNameValue byType(*ReflectionHelper::GetType(kLanguage));
  const EnumNameValue byName(kLanguage);
  for (const EnumNameValue* table : {&byType, &byName}) {
    EXPECT_EQ(table->Names(), (std::vector<std::string>{"English", "Chinese"}));
    EXPECT_EQ(table->Values(), (std::vector<int>{1, 2}));
  }
  EXPECT_EQ(byName.GetValue("Chinese"), 2);
  EXPECT_EQ(byName.GetName(1), "English");
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST_F(EnumNameValueTest, ConstructionFromABadNameGivesEmptyListsAndAnError) {
  struct Case {
    const char* name;
    int errors;
  };
  for (const Case& c : {Case{"", 0}, Case{"Game.Missing", 1}, Case{"Game.NotAnEnum", 1}}) {
    SCOPED_TRACE(c.name);
    log.Clear();
    const EnumNameValue table(c.name);
    EXPECT_TRUE(table.Names().empty());
    EXPECT_TRUE(table.Values().empty());
    EXPECT_EQ(log.Count(engine::LogType::Error, std::string("EnumNameValue faild ") + c.name),
              c.errors);
  }
}

TEST_F(EnumNameValueTest, SetValueReplacesInPlaceAndAddAppendsWithoutChecking) {
  EnumNameValue table(kLanguage);
  table.SetValue("English", 5);
  EXPECT_EQ(table.Names(), (std::vector<std::string>{"English", "Chinese"}));
  EXPECT_EQ(table.Values(), (std::vector<int>{5, 2}));
  table.SetValue("French", 3);
  EXPECT_EQ(table.Names().back(), "French");
  EXPECT_EQ(table.Values().back(), 3);

  table.Add("English", 2);  // a second English; lookups find the first of each
  EXPECT_EQ(table.Names().size(), 4u);
  EXPECT_EQ(table.GetValue("English"), 5);
  EXPECT_EQ(table.GetName(2), "Chinese");
  EXPECT_TRUE(table.HasName("French"));
  EXPECT_TRUE(table.HasValue(3));
  EXPECT_FALSE(table.HasName("german"));
  EXPECT_FALSE(table.HasValue(1));
}

TEST_F(EnumNameValueTest, MissesAreLoggedAndGiveZeroOrNoText) {
  EnumNameValue table;
  table.Add("English", 1);
  EXPECT_EQ(table.GetValue("Klingon"), 0);
  EXPECT_EQ(log.Count(engine::LogType::Error, "GetValue faild Klingon"), 1);
  EXPECT_EQ(table.GetName(-9999), std::nullopt);
  EXPECT_EQ(log.Count(engine::LogType::Error, "GetName faild -9999"), 1);
}

}  // namespace
}  // namespace app
