#include "platform/app_link_object.h"

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/seam.h"
#include "phone/deep_links.h"
#include "platform/ylsdk_facebook.h"

namespace platform {

void AppLinkObject::Awake() {
  if (s_instance && s_instance.get() != this) {
    engine::Object::Destroy(gameObject());
    return;
  }
  s_instance = engine::Handle<AppLinkObject>(this);
  engine::Handle<AppLinkObject> self(this);
  m_subscription = phone::DeepLinks::Subscribe([self](const std::string& url) {
    if (AppLinkObject* live = self.get()) live->onDeepLinkActivated(url);
  });
  const std::string launch = phone::DeepLinks::absoluteURL();
  if (launch.empty())
    deeplinkURL = "[none]";
  else
    onDeepLinkActivated(launch);
  engine::Object::DontDestroyOnLoad(gameObject());
}

void AppLinkObject::OnDestroy() {
  if (m_subscription != 0) phone::DeepLinks::Unsubscribe(m_subscription);
  m_subscription = 0;
}

void AppLinkObject::onDeepLinkActivated(const std::string& url) {
  deeplinkURL = url;
  if (url.find(kScheme) != std::string::npos) {
    YLSDK_facebook::deeplinkURL = url;
    YLSDK_facebook::appLinkCallback();
  }
  engine::Debug::Log("onDeepLinkActivated:" + url);
}

}  // namespace platform
