#include "widgets/ui_widget_components.h"

#include "engine/component_registry.h"
#include "widgets/auto_fit_text_size.h"
#include "widgets/event_trigger_listener.h"
#include "widgets/grid_layout_group_ex.h"
#include "widgets/sprite_graphic.h"
#include "widgets/ui_texture.h"
#include "widgets/voice_button_ex.h"

namespace widgets {

void RegisterUIWidgetComponents() {
  engine::ComponentRegistry::Register<EventTriggerListener>("EventTriggerListener");
  engine::ComponentRegistry::Register<VoiceButtonEX>("VoiceButtonEX");
  engine::ComponentRegistry::Register<AutoFitTextSize>("AutoFitTextSize");
  engine::ComponentRegistry::Register<SpriteGraphic>("SpriteGraphic");
  engine::ComponentRegistry::Register<GridLayoutGroupEx>("GridLayoutGroupEx");
  engine::ComponentRegistry::Register<UITexture>("UITexture");
}

}  // namespace widgets
