#include "app/reflection_helper.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/log_capture.h"

namespace app {
namespace {

struct Source {
  std::string title = "source";
  int level = 7;
  float speed = 1.5f;
  std::string hidden = "internal";
};

struct Target {
  std::string title;
  int level = 0;
  float speed = 0;
  std::string hidden;
  long other = 0;  // a type no property of Source has
};

struct Props {
  std::string title;
  int level = 0;
  int readOnly = 42;
};

struct Settings {
  static inline std::string text;
  static inline int number = 0;
  static inline float ratio = 0;
  static inline bool flag = false;
  static inline ColorValue tint;
  static inline long unsupported = 0;
};

struct Base {};
struct Child : Base {};
struct GrandChild : Child {};
struct Other {};

class ReflectionHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ReflectionHelper::ResetForTesting();
    Settings::text.clear();
    Settings::number = 0;
    Settings::ratio = 0;
    Settings::flag = false;
    Settings::tint = {};

    Assembly& game = ReflectionHelper::RegisterAssembly("Game");
    game.AddEnum("Velotra.Common.Config.ELanguage", {{"English", 1}, {"Chinese", 2}});
    base = &game.AddClass<Base>("Game.Base").Done();
    child = &game.AddClass<Child>("Game.Child", base).Done();
    game.AddClass<Other>("Game.Other");
    grandChild = &game.AddClass<GrandChild>("Game.GrandChild", child).Done();

    game.AddClass<Source>("Game.Source")
        .Property<std::string>(
            "title", [](const Source& s) { return s.title; }, nullptr)
        .Property<int>(
            "level", [](const Source& s) { return s.level; }, nullptr)
        .Property<std::string>("hidden", [](const Source& s) { return s.hidden; }, nullptr,
                               {false, false})
        .Field("title", &Source::title)
        .Field("level", &Source::level)
        .Field("speed", &Source::speed)
        .Field("hidden", &Source::hidden, {false, false});
    game.AddClass<Target>("Game.Target")
        .Field("title", &Target::title)
        .Field("level", &Target::level)
        .Field("speed", &Target::speed)
        .Field("hidden", &Target::hidden, CopyIgnore)
        .Field("other", &Target::other);
    game.AddClass<Props>("Game.Props")
        .Property<std::string>(
            "title", [](const Props& p) { return p.title; },
            [](Props& p, std::string v) { p.title = std::move(v); })
        .Property<int>(
            "level", [](const Props& p) { return p.level; }, [](Props& p, int v) { p.level = v; })
        .Property<int>(
            "readOnly", [](const Props& p) { return p.readOnly; }, nullptr);
    game.AddClass<Settings>("Game.Settings")
        .StaticField("text", &Settings::text)
        .StaticField("number", &Settings::number)
        .StaticField("ratio", &Settings::ratio)
        .StaticField("unsupported", &Settings::unsupported)
        .StaticProperty<bool>(
            "flag", [] { return Settings::flag; }, [](bool v) { Settings::flag = v; })
        .StaticProperty<ColorValue>(
            "tint", [] { return Settings::tint; }, [](ColorValue v) { Settings::tint = v; })
        .StaticProperty<int>("throwing", nullptr, [](int) { throw std::runtime_error("refused"); });

    // A later module with a type of the same full name: lookups take the first module's.
    ReflectionHelper::RegisterAssembly("Late").AddEnum("Velotra.Common.Config.ELanguage",
                                                       {{"Late", 9}});
  }
  void TearDown() override { ReflectionHelper::ResetForTesting(); }

  const Type* base = nullptr;
  const Type* child = nullptr;
  const Type* grandChild = nullptr;
};

TEST_F(ReflectionHelperTest, TypesAreFoundByFullNameModuleAndClassFirstModuleWinning) {
  const Type* lang = ReflectionHelper::GetType("Velotra.Common.Config.ELanguage");
  ASSERT_NE(lang, nullptr);
  EXPECT_EQ(lang->GetAssembly()->Name(), "Game");
  EXPECT_EQ(lang->Name(), "ELanguage");
  EXPECT_TRUE(lang->IsEnum());
  EXPECT_EQ(
      ReflectionHelper::GetType("Late", "Velotra.Common.Config.ELanguage")->EnumMembers()[0].name,
      "Late");
  EXPECT_EQ(ReflectionHelper::GetType("Game", "Game.Child"), child);
  EXPECT_EQ(ReflectionHelper::TypeOf<GrandChild>(), grandChild);

  EXPECT_EQ(ReflectionHelper::GetType("Game.Missing"), nullptr);
  EXPECT_EQ(ReflectionHelper::GetType("Missing", "Game.Child"), nullptr);
  EXPECT_EQ(ReflectionHelper::GetType("Late", "Game.Child"), nullptr);
  EXPECT_EQ(ReflectionHelper::GetAssembly("Missing"), nullptr);
  EXPECT_EQ(&ReflectionHelper::RegisterAssembly("Game"), ReflectionHelper::GetAssembly("Game"));
}

TEST_F(ReflectionHelperTest, FindDeriveTypesListsChildrenAndGrandchildrenInDeclarationOrder) {
  EXPECT_EQ(ReflectionHelper::FindDeriveTypes(base), (std::vector<const Type*>{child, grandChild}));
  EXPECT_EQ(ReflectionHelper::FindDeriveTypes(child), (std::vector<const Type*>{grandChild}));
  EXPECT_TRUE(ReflectionHelper::FindDeriveTypes(grandChild).empty());
  EXPECT_TRUE(ReflectionHelper::FindDeriveTypes(nullptr).empty());
}

TEST_F(ReflectionHelperTest, CopyPropertyToFieldCopiesWhatMatchesAndReportsEachMiss) {
  testing_support::LogCapture log;
  Source source;
  Target target;
  // speed has no property, other has none of its type, hidden is marked CopyIgnore.
  EXPECT_FALSE(ReflectionHelper::CopyPropertyToField(ReflectionHelper::Ref(source),
                                                     ReflectionHelper::Ref(target)));
  EXPECT_EQ(target.title, "source");
  EXPECT_EQ(target.level, 7);
  EXPECT_EQ(target.speed, 0);
  EXPECT_EQ(target.hidden, "");
  EXPECT_EQ(log.Count("CopyPropertyToField faild copy Game.Source.speed to Game.Target"), 1);
  EXPECT_EQ(log.Count("CopyPropertyToField faild copy Game.Source.other to Game.Target"), 1);
  EXPECT_EQ(log.Count("CopyPropertyToField faild"), 2);

  Props props;
  props.title = "props";
  props.level = 3;
  Target narrow;
  // Props gives title and level; the other fields of Target miss, title and level still copy.
  EXPECT_FALSE(ReflectionHelper::CopyPropertyToField(ReflectionHelper::Ref(props),
                                                     ReflectionHelper::Ref(narrow)));
  EXPECT_EQ(narrow.title, "props");
  EXPECT_EQ(narrow.level, 3);
}

TEST_F(ReflectionHelperTest, CopyPropertyToFieldIsTrueWhenEveryFieldIsCopied) {
  Assembly& extra = ReflectionHelper::RegisterAssembly("Extra");
  struct Pair {
    std::string title;
    int level = 0;
  };
  extra.AddClass<Pair>("Extra.Pair").Field("title", &Pair::title).Field("level", &Pair::level);
  Props props;
  props.title = "all";
  props.level = 5;
  Pair pair;
  EXPECT_TRUE(ReflectionHelper::CopyPropertyToField(ReflectionHelper::Ref(props),
                                                    ReflectionHelper::Ref(pair)));
  EXPECT_EQ(pair.title, "all");
  EXPECT_EQ(pair.level, 5);
  // An unregistered object copies nothing.
  struct Unknown {
  } unknown;
  EXPECT_FALSE(ReflectionHelper::CopyPropertyToField(ReflectionHelper::Ref(unknown),
                                                     ReflectionHelper::Ref(pair)));
}

TEST_F(ReflectionHelperTest, CopyFieldToPropertyFillsTheSettableProperties) {
  Source source;
  Props props;
  ReflectionHelper::CopyFieldToProperty(ReflectionHelper::Ref(source),
                                        ReflectionHelper::Ref(props));
  EXPECT_EQ(props.title, "source");
  EXPECT_EQ(props.level, 7);
  EXPECT_EQ(props.readOnly, 42);
}

TEST_F(ReflectionHelperTest, CopyFieldAndPropertyCopiesPublicMembersOfTheSameNameAndType) {
  Source source;
  Target target;
  ReflectionHelper::CopyFieldAndProperty(ReflectionHelper::Ref(source),
                                         ReflectionHelper::Ref(target));
  EXPECT_EQ(target.title, "source");
  EXPECT_EQ(target.level, 7);
  EXPECT_EQ(target.speed, 1.5f);
  EXPECT_EQ(target.hidden, "");  // not public in Source

  Props props;
  ReflectionHelper::CopyFieldAndProperty(ReflectionHelper::Ref(source),
                                         ReflectionHelper::Ref(props));
  EXPECT_EQ(props.title, "source");
  EXPECT_EQ(props.level, 7);
  EXPECT_EQ(props.readOnly, 42);
}

TEST_F(ReflectionHelperTest, StaticMembersAreSetFromTextByTheirType) {
  struct Case {
    const char* member;
    bool property;
    const char* text;
    bool ok;
  };
  const Case cases[] = {
      {"text", false, "hello, world", true},
      {"number", false, " -42 ", true},
      {"number", false, "4x", false},
      {"number", false, "", false},
      {"ratio", false, "0.25", true},
      {"ratio", false, "quarter", false},
      {"flag", true, "True", true},
      {"flag", true, "yes", false},
      {"tint", true, "0.1,0.2,0.3,1", true},
      {"tint", true, "0.1,0.2,0.3", false},
      {"tint", true, "0.1,0.2,0.3,1,5", false},
      {"tint", true, "0.1,red,0.3,1", false},
      {"unsupported", false, "3", false},
      {"missing", false, "3", false},
      {"missing", true, "3", false},
      {"number", true, "3", false},  // a field is not a property
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member) + " <- '" + c.text + "'");
    const bool ok =
        c.property ? ReflectionHelper::SetStaticProperty("Game", "Game.Settings", c.member, c.text)
                   : ReflectionHelper::SetStaticField("Game", "Game.Settings", c.member, c.text);
    EXPECT_EQ(ok, c.ok);
  }
  EXPECT_EQ(Settings::text, "hello, world");
  EXPECT_EQ(Settings::number, -42);
  EXPECT_FLOAT_EQ(Settings::ratio, 0.25f);
  EXPECT_TRUE(Settings::flag);
  EXPECT_EQ(Settings::tint, (ColorValue{0.1f, 0.2f, 0.3f, 1.0f}));
  EXPECT_EQ(Settings::unsupported, 0);

  EXPECT_FALSE(ReflectionHelper::SetStaticField("Missing", "Game.Settings", "number", "1"));
  EXPECT_FALSE(ReflectionHelper::SetStaticField("Game", "Game.Missing", "number", "1"));
  EXPECT_THROW(ReflectionHelper::SetStaticProperty("Game", "Game.Settings", "throwing", "1"),
               std::runtime_error);
}

}  // namespace
}  // namespace app
