// UIImage_Language: an image whose sprite comes from an atlas named after the current language
// ("shop_en" reads "shop_" + the language name, lower-cased) and is loaded again whenever the
// language changes (client event 5001). Template data: "m_sprite_name", "m_mantexturename".
//
// Main thread only. Owned by its game object; the sprite is owned by the UI resource manager.
#pragma once

#include <string>

#include "app/client_event.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/object_template.h"

namespace engine {
class Image;
}

namespace widgets {

class UIImage_Language : public engine::MonoBehaviour, public engine::ITemplateData {
 public:
  // The client event of a language change.
  static constexpr int kLanguageChangeEvent = 5001;

  // Stores the names; loads nothing.
  void SetImageData(const std::string& spritname, const std::string& mainname);
  // Loads the sprite now.
  void UpdateImag();

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

  engine::Handle<engine::Image> m_imag;
  std::string m_sprite_name;
  std::string m_mantexturename;

 private:
  void OnLanguageChange(app::ClientEvent& e);
};

}  // namespace widgets
