// MultText: shows on the UI text of its object the language text stored under its key (a
// ConfLang row of the current language's sheet) and refreshes it when the language changes
// (client event 5001), when it is enabled and when the key changes. A key without a row shows
// an empty text.
//
// Main thread only. Owned by its game object; the text is borrowed.
#pragma once

#include <string>

#include "app/client_event.h"
#include "engine/component.h"
#include "engine/handle.h"
#include "engine/ui/ui_components.h"

namespace widgets {

inline constexpr int kLanguageChangedEvent = 5001;

class MultText : public engine::Behaviour {
 public:
  std::string Key;
  // English = 1; not read.
  int m_language = 1;
  engine::Handle<engine::Text> m_text;

  void Awake() override { m_text = GetComponent<engine::Text>(); }
  void Start() override;
  void OnEnable() override { OnLanguageChange(); }
  void OnDestroy() override;
  void OnLanguageChange();
  void OnLanguageChange(int language) { OnLanguageChange(); }
  void OnLanguageChange(app::ClientEvent& e) { OnLanguageChange(); }
  void SetKey(const std::string& key);

 private:
  bool m_registered = false;
};

}  // namespace widgets
