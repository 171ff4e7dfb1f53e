// AppLinkObject: the scene component that receives deep links. The first one made becomes
// Instance, keeps its object across scene loads, takes the link the application was opened with
// ("[none]" when there is none) and listens for links opened later; a second one destroys its own
// object. A link is kept in deeplinkURL and logged; a link of the game's scheme
// ("ombrelunescheme") also goes to the social provider (YLSDK_facebook::deeplinkURL, then its
// appLinkCallback).
//
// Main thread only; the links come from the phone (phone/deep_links.h).
#pragma once

#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/handle.h"

namespace platform {

class AppLinkObject : public engine::MonoBehaviour {
 public:
  static constexpr std::string_view kScheme = "ombrelunescheme";

  static AppLinkObject* Instance() { return s_instance.get(); }

  std::string deeplinkURL;

  void onDeepLinkActivated(const std::string& url);

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Handle<AppLinkObject> s_instance;
  int m_subscription = 0;
};

}  // namespace platform
