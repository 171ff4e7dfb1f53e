#include "app/localization_assistant.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "app/reflection_helper.h"
#include "foundation/log_manager.h"
#include "testing/engine_fixture.h"

namespace app {
namespace {

constexpr int kEnglish = 1;
constexpr int kChinese = 2;

// The configuration store's side as a table of documents, recording what it is asked.
class FakeStore : public ILocalizationConfigStore {
 public:
  void RestSheetDataByBlockName(const std::string& block_name) override {
    calls.push_back("reset " + block_name);
  }
  std::optional<LocalTextList> GetLocalTextList(const std::string& xmlName) override {
    calls.push_back("read " + xmlName);
    const auto it = documents.find(xmlName);
    if (it == documents.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::string, LocalTextList> documents;
  std::vector<std::string> calls;
};

LocalTextList Phrases(std::vector<std::pair<int, std::string>> rows) {
  LocalTextList list;
  for (auto& [id, text] : rows) list.texts.push_back({id, std::move(text), ""});
  return list;
}

class LocalizationAssistantTest : public testing_support::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    foundation::LogManager::ResetForTesting();
    ClientEventManager::ResetForTesting();
    LocalizationAssistant::ResetForTesting();
    ReflectionHelper::ResetForTesting();
    store = std::make_shared<FakeStore>();
    LocalizationAssistant::configStore.Fill(store.get());
    ClientEventManager::instance()->RegisterEvent(
        5001,
        EventDelegate::FromCallable(
            this, nullptr, [this](ClientEvent&) { ++announced; }, "test", "OnLanguageChange"));
    // The start-up values.
    LocalizationAssistant::GameEventID_Language_Change = 5001;
    loc().AddLanguage("English", kEnglish);
    loc().set_CurrentLanguage(kEnglish);
  }
  void TearDown() override { EngineTest::TearDown(); }
  static LocalizationAssistant& loc() { return *LocalizationAssistant::Instance(); }
  // Replaces the assistant by a new one with no languages at all.
  static void Fresh() {
    loc().Release();
    LocalizationAssistant::ResetForTesting();
  }

  std::shared_ptr<FakeStore> store;
  int announced = 0;
};

TEST_F(LocalizationAssistantTest, StartUpValuesGiveEnglishAndNoPhrases) {
  EXPECT_EQ(loc().CurrentLanguageID(), kEnglish);
  EXPECT_EQ(loc().CurrentLanguageName(), "English");
  EXPECT_EQ(loc().GetAllLanguageNames(), (std::vector<std::string>{"English"}));
  EXPECT_EQ(loc().GetAllLanguageValues(), (std::vector<int>{1}));
  EXPECT_EQ(loc().GetStrById(0), "");
  EXPECT_TRUE(store->calls.empty());
  EXPECT_EQ(announced, 0);
}

TEST_F(LocalizationAssistantTest, LearningTheCurrentLanguageDoesNothing) {
  loc().LearnLanguage(kEnglish);
  EXPECT_TRUE(store->calls.empty());
  EXPECT_EQ(announced, 0);
}

TEST_F(LocalizationAssistantTest, SwitchDropsTheOldSheetsReloadsAndAnnounces) {
  loc().AddLanguage("Chinese", kChinese);
  store->documents["Chinese_Language"] = Phrases({{0, "ni hao"}, {1, "zai jian"}});
  ASSERT_TRUE(loc().IsHave(kChinese));
  loc().LearnLanguage(kChinese);
  EXPECT_EQ(store->calls, (std::vector<std::string>{"reset English", "read Chinese_Language"}));
  EXPECT_EQ(loc().CurrentLanguageName(), "Chinese");
  EXPECT_EQ(loc().GetStrById(1), "zai jian");
  EXPECT_EQ(announced, 1);

  // Back to English, which has no document: an empty table, still announced.
  store->calls.clear();
  loc().LearnLanguage(kEnglish);
  EXPECT_EQ(store->calls, (std::vector<std::string>{"reset Chinese", "read English_Language"}));
  EXPECT_EQ(loc().PhraseCount(), 0u);
  EXPECT_EQ(loc().GetStrById(1), "");
  EXPECT_EQ(announced, 2);
}

TEST_F(LocalizationAssistantTest, PhraseLookupByIdAndBound) {
  loc().AddLanguage("Chinese", kChinese);
  store->documents["Chinese_Language"] = Phrases({{1, "one"}, {2, "two"}, {3, "three"}});
  loc().LearnLanguage(kChinese);
  struct Case {
    int id;
    std::optional<std::string> text;
  };
  for (const Case& c : {Case{-1, ""}, Case{0, std::nullopt}, Case{2, "two"}, Case{1, "one"},
                        Case{3, "three"},  // present, though not below the phrase count
                        Case{4, ""}, Case{100, ""}}) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(loc().GetStrById(c.id), c.text);
  }
}

TEST_F(LocalizationAssistantTest, RepeatedTextIdKeepsTheFirstPhraseAndWarns) {
  loc().AddLanguage("Chinese", kChinese);
  store->documents["Chinese_Language"] = Phrases({{0, "first"}, {1, "b"}, {0, "second"}});
  loc().LearnLanguage(kChinese);
  EXPECT_EQ(loc().GetStrById(0), "first");
  EXPECT_EQ(loc().PhraseCount(), 2u);
  EXPECT_EQ(log().Count(engine::LogType::Warning, "text_id 0 repeated in Chinese_Language"), 1);
}

TEST_F(LocalizationAssistantTest, AddLanguageReplacesTheNumberInPlace) {
  loc().AddLanguage("Chinese", kChinese);
  loc().AddLanguage("English", 7);
  EXPECT_EQ(loc().GetAllLanguageNames(), (std::vector<std::string>{"English", "Chinese"}));
  EXPECT_EQ(loc().GetAllLanguageValues(), (std::vector<int>{7, 2}));
  EXPECT_FALSE(loc().IsHave(kEnglish));
  EXPECT_EQ(loc().CurrentLanguageName(), std::nullopt);  // 1 has no name any more
  EXPECT_EQ(log().Count(engine::LogType::Error, "GetName faild 1"), 1);
}

TEST_F(LocalizationAssistantTest, InitFromTheEnumerationTypeLoadsThePhrasesAndAnnounces) {
  Fresh();
  const Type& language = ReflectionHelper::RegisterAssembly("Game").AddEnum(
      "Velotra.Common.Config.ELanguage", {{"English", 1}, {"Chinese", 2}});
  store->documents["Chinese_Language"] = Phrases({{0, "ni hao"}});
  loc().LocalizationAssistantInit(language, kChinese);
  // The language is set before it is learnt; its phrases are loaded all the same.
  EXPECT_EQ(store->calls, std::vector<std::string>{"read Chinese_Language"});
  EXPECT_EQ(loc().GetAllLanguageNames(), (std::vector<std::string>{"English", "Chinese"}));
  EXPECT_EQ(loc().CurrentLanguageName(), "Chinese");
  EXPECT_EQ(loc().GetStrById(0), "ni hao");
  EXPECT_EQ(announced, 1);
}

TEST_F(LocalizationAssistantTest, NoLanguageSetGivesTheErrorValueAndAnUnnamedDocument) {
  Fresh();
  EXPECT_EQ(loc().languageEnum(), nullptr);
  EXPECT_EQ(loc().GetAllLanguageNames(), std::nullopt);
  EXPECT_FALSE(loc().IsHave(kEnglish));
  EXPECT_EQ(loc().CurrentLanguageName(), std::nullopt);  // no table: no name, no crash

  loc().AddLanguage("English", kEnglish);
  EXPECT_EQ(loc().CurrentLanguageID(), LocalizationAssistant::ERROR_LANAUAGE);
  EXPECT_GE(log().Count(engine::LogType::Error,
                        "LocalizationAssistant.CurrentLanguage curLanguage not has value return "
                        "-9999. Call LocalizationAssistantInit"),
            1);
  EXPECT_EQ(loc().CurrentLanguageName(), std::nullopt);
  EXPECT_GE(log().Count(engine::LogType::Error, "GetName faild -9999"), 1);

  // The first switch has no old language: nothing dropped.
  loc().LearnLanguage(kEnglish);
  EXPECT_EQ(store->calls, (std::vector<std::string>{"read English_Language"}));
  EXPECT_EQ(announced, 1);
}

TEST_F(LocalizationAssistantTest, WithoutStoreOrEventIdTheSwitchStillCompletes) {
  loc().AddLanguage("Chinese", kChinese);
  LocalizationAssistant::configStore.Reset();
  LocalizationAssistant::GameEventID_Language_Change.reset();
  loc().LearnLanguage(kChinese);
  EXPECT_EQ(loc().CurrentLanguageName(), "Chinese");
  EXPECT_EQ(loc().PhraseCount(), 0u);
  EXPECT_EQ(announced, 0);
  EXPECT_EQ(log().Count(engine::LogType::Warning,
                        "ClientEventManager.PushImmediateEvent eventId has no value "),
            1);

  // Once the bus is released at quit, a switch announces nothing and fails nothing.
  LocalizationAssistant::GameEventID_Language_Change = 5001;
  ClientEventManager::ReleaseSingle();
  loc().LearnLanguage(kEnglish);
  EXPECT_EQ(loc().CurrentLanguageID(), kEnglish);
  EXPECT_EQ(announced, 0);
}

}  // namespace
}  // namespace app
