#include "phone/ad_mediation_sdk.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/application_facts.h"
#include "testing/engine_fixture.h"

namespace phone {
namespace {

class AdMediationSdkTest : public testing_support::EngineTest {
 protected:
  AdMediationSdkTest() { AdMediationSdk::Reset(); }
  static void Profile(nlohmann::json ads) {
    engine::ApplicationFacts facts;
    facts.settings = {{"AdMediation", std::move(ads)}};
    engine::Application::Configure(facts);
  }
};

// The device profile scripts the SDK for a run of the program: the start's outcome, whether loads
// fill, the impression's revenue and a banner failure.
TEST_F(AdMediationSdkTest, TheProfileScriptsStartLoadsImpressionsAndBanners) {
  struct Case {
    const char* profile;
    std::optional<std::string> initError;
    bool ready;
    double revenue;
    bool bannerOk;
  };
  const Case cases[] = {
      {"{}", std::nullopt, true, 0.001, true},
      {R"({"initError": "no network", "fill": false, "revenue": 0.25, "bannerError": "x"})",
       "no network", false, 0.25, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ResetEngine();
    AdMediationSdk::Reset();
    Profile(nlohmann::json::parse(c.profile));
    std::optional<std::optional<AdInitError>> started;
    AdMediationSdk::Init("KEY", {}, [&started](std::optional<AdInitError> e) { started = e; });
    EXPECT_FALSE(started) << "answered later";
    std::vector<double> revenues;
    AdPlacementEvents events;
    events.impression = [&revenues](const AdImpressionData& d) { revenues.push_back(d.revenue); };
    AdMediationSdk::SetEvents(AdPlacementKind::kRewarded, events);
    AdMediationSdk::Load(AdPlacementKind::kRewarded, "R");
    StepFrames(2);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->has_value(), c.initError.has_value());
    if (c.initError && *started) EXPECT_EQ((*started)->description, *c.initError);
    EXPECT_EQ(AdMediationSdk::IsReady(AdPlacementKind::kRewarded, "R"), c.ready);
    EXPECT_FALSE(AdMediationSdk::IsReady(AdPlacementKind::kInterstitial, "R"));
    AdMediationSdk::Show(AdPlacementKind::kRewarded, "R");
    StepFrames(2);
    EXPECT_EQ(revenues, c.ready ? std::vector<double>{c.revenue} : std::vector<double>{});
    EXPECT_FALSE(AdMediationSdk::IsReady(AdPlacementKind::kRewarded, "R")) << "used up";
    EXPECT_EQ(AdMediationSdk::CreateBanner("B", AdBannerSize::kPhone, AdBannerPosition::kTop).ok(),
              c.bannerOk);
    EXPECT_EQ(AdMediationSdk::calls(),
              (std::vector<std::string>{"Init", "SetEvents Rewarded", "LoadRewarded R",
                                        "ShowRewarded R", "CreateBanner B phone top"}));
  }
}

}  // namespace
}  // namespace phone
