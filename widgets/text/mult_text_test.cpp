#include "widgets/text/mult_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/client_event_manager.h"
#include "app/localization_assistant.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/application_facts.h"
#include "engine/game_object.h"
#include "schema/game_config_manager.h"
#include "schema/group_file_writer.h"
#include "schema/proto/config_rows.pb.h"
#include "schema/sheet_database.h"
#include "schema/xml_database.h"
#include "testing/engine_fixture.h"
#include "testing/temp_dir.h"

namespace widgets {
namespace {

// Language sheets of English and Chinese with the key "hello" (and "bye" in English only).
class MultTextTest : public testing_support::EngineTest {
 protected:
  MultTextTest() {
    engine::ApplicationFacts facts;
    facts.dataPath = (m_dir.path() / "app").string();
    engine::Application::Configure(facts);
    app::ResourcesSetting::TempLoaderType = app::ELoaderType::LoaderType_Local;
    std::filesystem::create_directories(m_dir.path() / "conf/data_dat");
    std::filesystem::create_directories(m_dir.path() / "app");
    schema::GameConfigManager::ResetForTesting();
    app::ClientEventManager::ResetForTesting();
    const std::vector<std::string> types = {"Velotra.Common.Config.ConfLang"};
    Write("xml_group.dat", schema::WriteDocumentGroup("xml_group.dat", {}, types));
    Write("xmlsheet_group.dat", schema::WriteTableGroup("xmlsheet_group.dat", {}, types));
    auto lang = [](const std::string& id, const std::string& text) {
      Velotra::Common::Config::ConfLang row;
      row.set_id(id);
      row.set_text(text);
      return schema::GroupRow{0, id, 0, row.SerializeAsString()};
    };
    Write(
        "xmlsheet_English.dat",
        schema::WriteTableGroup(
            "xmlsheet_English.dat",
            {{"sheet_name_English_key_string", true, {lang("hello", "Hello"), lang("bye", "Bye")}}},
            types));
    Write("xmlsheet_Chinese.dat",
          schema::WriteTableGroup(
              "xmlsheet_Chinese.dat",
              {{"sheet_name_Chinese_key_string", true, {lang("hello", "Ni hao")}}}, types));
    const engine::Status loaded = schema::GameConfigManager::Instance()->InitFromFile(
        {"xml_group.dat"}, {"xmlsheet_group.dat"}, "English");
    EXPECT_TRUE(loaded.ok()) << loaded.message();
    auto* languages = app::LocalizationAssistant::Instance();
    languages->AddLanguage("English", 1);
    languages->AddLanguage("Chinese", 2);
    languages->set_CurrentLanguage(1);
  }
  ~MultTextTest() override {
    if (auto* config = schema::GameConfigManager::Instance()) config->UnloadAll();
    schema::GameConfigManager::ResetForTesting();
    app::LocalizationAssistant::ResetForTesting();
    app::ClientEventManager::ResetForTesting();
    schema::XmlDatabase::Instance().Reset();
    schema::SheetDatabase::Instance().Reset();
    app::ResourcesSetting::Reset();
    app::ResourcesPath::Reset();
    engine::Application::Reset();
  }
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(m_dir.path() / "conf/data_dat" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  testing_support::TempDir m_dir{"mult_text_test"};
};

TEST_F(MultTextTest, ShowsTheKeysTextInTheCurrentLanguageAndFollowsItsChanges) {
  engine::GameObject* go = engine::GameObject::Create("label");
  go->SetActive(false);
  auto* text = go->AddComponent<engine::Text>();
  auto* mult = go->AddComponent<MultText>();
  mult->Key = "hello";
  go->SetActive(true);  // enabled: refreshed
  EXPECT_EQ(text->text, "Hello");
  Step();  // started: listens to the language change
  app::LocalizationAssistant::Instance()->set_CurrentLanguage(2);
  app::ClientEventHelper::PushEvent(kLanguageChangedEvent);
  EXPECT_EQ(text->text, "Ni hao");
  struct Case {
    std::string key;
    std::string shown;
  };
  // The current key and an empty key change nothing; a key without a row shows nothing.
  for (const Case& c : std::vector<Case>{{"hello", "Ni hao"}, {"", "Ni hao"}, {"bye", ""}}) {
    text->text = "Ni hao";
    mult->SetKey(c.key);
    EXPECT_EQ(text->text, c.shown) << c.key;
  }
  engine::Object::DestroyImmediate(go);
  app::ClientEventHelper::PushEvent(kLanguageChangedEvent);  // no handler left
}

}  // namespace
}  // namespace widgets
