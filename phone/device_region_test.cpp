#include "phone/device_region.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/application_facts.h"

namespace phone {
namespace {

// Sets (or with null unsets) an environment variable for the test's lifetime.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = getenv(name)) m_old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (m_old) {
      setenv(m_name, m_old->c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(DeviceRegionTest, TheProfilesRegionThenTheLocalesThenTheDefault) {
  struct Case {
    const char* what;
    nlohmann::json settings;
    const char* lcAll;
    const char* lang;
    std::string region;
  };
  const Case cases[] = {
      {"the profile's setting", {{"Device", {{"region", "BR"}}}}, "de_DE.UTF-8", "fr_FR", "BR"},
      {"an empty setting reads the locale", {{"Device", {{"region", ""}}}}, nullptr, "fr_FR", "FR"},
      {"a setting of another type reads the locale",
       {{"Device", {{"region", 7}}}},
       nullptr,
       "es_MX.UTF-8",
       "MX"},
      {"LC_ALL before LANG", nlohmann::json::object(), "de_DE.UTF-8@euro", "fr_FR", "DE"},
      {"LANG", nlohmann::json::object(), nullptr, "pt_br.utf8", "BR"},
      {"a locale without a region", nlohmann::json::object(), "C.UTF-8", "fr_FR", "US"},
      {"no locale", nlohmann::json::object(), nullptr, nullptr, "US"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ApplicationFacts facts;
    facts.settings = c.settings;
    engine::Application::Configure(facts);
    ScopedEnv lcAll("LC_ALL", c.lcAll);
    ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(DeviceRegion::CurrentRegionName(), c.region);
  }
}

TEST(DeviceRegionTest, TheRegionOfALocaleName) {
  struct Case {
    const char* locale;
    std::optional<std::string> region;
  };
  const Case cases[] = {
      {"en_US.UTF-8", "US"},     {"de_AT@euro", "AT"},  {"es-419", "419"},
      {"en_us", "US"},           {"C", std::nullopt},   {"POSIX", std::nullopt},
      {"C.UTF-8", std::nullopt}, {"en_", std::nullopt}, {"en_USA", std::nullopt},
      {"sr_R1", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DeviceRegion::RegionOfLocale(c.locale), c.region) << c.locale;
}

}  // namespace
}  // namespace phone
