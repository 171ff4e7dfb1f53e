#include "phone/attribution_sdk.h"

#include "engine/application.h"
#include "engine/log.h"

namespace phone {

std::optional<nlohmann::json> AttributionSdk::ConversionData() {
  if (const nlohmann::json* fail = engine::Application::ProfileSetting("Attribution.fail");
      fail != nullptr && fail->is_boolean() && fail->get<bool>()) {
    engine::Debug::LogWarning("AttributionSdk: the attribution record could not be read");
    return std::nullopt;
  }
  const nlohmann::json* record = engine::Application::ProfileSetting("Attribution.conversionData");
  if (record == nullptr || !record->is_object()) return std::nullopt;
  return *record;
}

}  // namespace phone
