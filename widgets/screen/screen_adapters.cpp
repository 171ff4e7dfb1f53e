#include "widgets/screen/screen_adapters.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/component_registry.h"
#include "engine/transform.h"
#include "engine/ui/screen_space.h"
#include "ui/panel_manager.h"
#include "ui/ui_camera.h"
#include "widgets/screen/game_view_utils.h"

namespace widgets {

namespace {

void ReadNumber(const nlohmann::json& d, const char* key, float& out) {
  if (auto it = d.find(key); it != d.end() && it->is_number()) out = it->get<float>();
}
void ReadFlag(const nlohmann::json& d, const char* key, bool& out) {
  if (auto it = d.find(key); it != d.end() && it->is_boolean()) out = it->get<bool>();
}

engine::RectTransform* RectOf(const engine::Component& c) {
  return c.GetComponent<engine::RectTransform>();
}

}  // namespace

// --- CameraAdjust, CanvasScale ------------------------------------------------------------------

void CameraAdjust::Start() {
  auto* cam = GetComponent<engine::Camera>();
  if (cam == nullptr) return;
  if (!cam->orthographic) {
    cam->fieldOfView = 75;
  } else {
    cam->orthographicSize *= GameViewUtils::CameraScale();
  }
}

void CanvasScale::Start() {
  auto* scaler = GetComponent<engine::CanvasScaler>();
  if (scaler == nullptr) return;
  scaler->matchWidthOrHeight =
      GameViewUtils::DeviceRatio() < GameViewUtils::StandardRatio() ? 0.0f : 1.0f;
}

// --- IosAdjust, LobbyAdjust, PanelAdjust --------------------------------------------------------

void IosAdjust::Awake() {
  m_rtList.clear();
  for (int i = 0; i < 4; ++i) {
    engine::Transform* child = transform()->Find("Canvas" + std::to_string(i));
    if (child == nullptr || child->parent() != transform()) continue;
    if (auto* rect = child->gameObject()->GetComponent<engine::RectTransform>())
      m_rtList.emplace_back(rect);
  }
}

void IosAdjust::Start() {
  if (!ScreenAdaptHooks::IsNotchScreen()) return;
  const float top = engine::Screen::safeArea().yMin();
  for (const auto& entry : m_rtList)
    if (engine::RectTransform* rect = entry.get()) rect->set_offsetMax({0, -top});
}

void LobbyAdjust::Start() {
  const int half = ScreenAdaptHooks::OffsetSafeArea() / 2;
  engine::Vector3 p = transform()->localPosition();
  transform()->set_localPosition({p.x, p.y + static_cast<float>(half), 0});
}

void PanelAdjust::Adjust() {
  if (!ScreenAdaptHooks::IsNotchScreen()) return;
  const auto offset = static_cast<float>(ScreenAdaptHooks::OffsetSafeArea());
  engine::RectTransform* panel = panelTrans ? panelTrans.get() : RectOf(*this);
  if (panel != nullptr) panel->set_offsetMax({0, -offsetRate * offset});
  for (const auto& entry : bgTrans) {
    engine::RectTransform* bg = entry.get();
    if (bg == nullptr) continue;
    bg->set_offsetMax({0, offset});
    if (adjustBottom) bg->set_offsetMin({0, 0});
  }
}

void PanelAdjust::ReadTemplateData(const nlohmann::json& d) {
  ReadNumber(d, "offsetRate", offsetRate);
  ReadFlag(d, "adjustBottom", adjustBottom);
}

// --- UIAdjust -----------------------------------------------------------------------------------

void UIAdjust::Awake() {
  const float scale = GameViewUtils::CameraScale();
  if (scale <= 1) {
    if (engine::GameObject* top = m_top.get()) top->SetActive(false);
    if (engine::GameObject* bottom = m_bottom.get()) bottom->SetActive(false);
    return;
  }
  engine::RectTransform* rt = RectOf(*this);
  if (rt == nullptr) return;
  bool topAdjustable = false;
  if (engine::Application::platform() == engine::RuntimePlatform::IPhonePlayer) {
    topAdjustable = ScreenAdaptHooks::statusBarHidden && ScreenAdaptHooks::statusBarHidden(false);
  } else {
    topAdjustable = ScreenAdaptHooks::qualityWhiteList && ScreenAdaptHooks::qualityWhiteList();
  }
  const int type = static_cast<int>(adjustType);
  if (adjustType == UIAdjustType::Top) {
    if (topAdjustable) rt->anchoredPosition = {0, rt->anchoredPosition.y - height};
  } else if (adjustType == UIAdjustType::Bottom) {
    rt->anchoredPosition = {0, rt->anchoredPosition.y + height};
  } else if (adjustType == UIAdjustType::StretchCenter) {
    if (topAdjustable) rt->set_offsetMax({0, rt->offsetMax().y - height});
    rt->set_offsetMin({0, rt->offsetMin().y + height});
  } else if (adjustType == UIAdjustType::StretchTop) {
    if (topAdjustable) rt->set_offsetMax({0, rt->offsetMax().y - height});
  } else if (adjustType == UIAdjustType::StretchBottom) {
    rt->set_offsetMin({0, rt->offsetMin().y + height});
  } else if (adjustType == UIAdjustType::Center || type > 5) {
    const float bar = height * scale;
    rt->set_offsetMax({0, -bar});
    rt->set_offsetMin({0, bar});
    for (engine::GameObject* barObject : {m_top.get(), m_bottom.get()}) {
      if (barObject == nullptr) continue;
      barObject->SetActive(true);
      if (auto* barRect = barObject->GetComponent<engine::RectTransform>())
        barRect->sizeDelta = {0, bar};
    }
  }
  if (IsFullScreen) rt->set_offsetMax({0, 0});
}

void UIAdjust::ReadTemplateData(const nlohmann::json& d) {
  if (auto it = d.find("adjustType"); it != d.end() && it->is_number_integer())
    adjustType = static_cast<UIAdjustType>(it->get<int>());
  ReadNumber(d, "height", height);
  ReadFlag(d, "IsFullScreen", IsFullScreen);
}

// --- WorldmapsScroll ----------------------------------------------------------------------------

void WorldmapsScroll::Start() {
  engine::RectTransform* inner = InnerContent.get();
  if (inner == nullptr) return;
  offsetX = (inner->width() - ui::PanelManager::GetCanvasWidth()) / 2;
  offsetY = (inner->height() - ui::PanelManager::GetCanvasHeight()) / 2;
}

void WorldmapsScroll::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (kind != engine::PointerEvent::Drag) return;
  engine::RectTransform* content = Content.get();
  if (content == nullptr) return;
  // The scroll view's own handling: the content follows the pointer.
  engine::Vector2 p = content->anchoredPosition + data.delta;
  const float maxX = offsetX > 0 ? offsetX : 0;
  const float maxY = offsetY > 0 ? offsetY : 0;
  p.x = p.x < -maxX ? -maxX : (p.x > maxX ? maxX : p.x);
  p.y = p.y < -maxY ? -maxY : (p.y > maxY ? maxY : p.y);
  content->anchoredPosition = p;
}

// --- AdapteScale, ItemSizeAdapter, UIEntityPos --------------------------------------------------

void AdapteScale::OnEnable() {
  engine::Transform* parent = transform()->parent();
  auto* rect = parent ? parent->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
  m_ParentRect = rect;
  if (rect == nullptr) set_enabled(false);
}

void AdapteScale::Update() {
  engine::RectTransform* parent = m_ParentRect.get();
  if (parent == nullptr || m_OriginSize == 0) return;
  const float width = parent->width();
  if (width == m_CurrentSize) return;
  m_CurrentSize = width;
  const float s = width / m_OriginSize;
  transform()->set_localScale({s, s, s});
}

void AdapteScale::ReadTemplateData(const nlohmann::json& d) {
  ReadNumber(d, "m_OriginSize", m_OriginSize);
}

void ItemSizeAdapter::Awake() {
  if (auto* rt = RectOf(*this)) rt->sizeDelta.x = static_cast<float>(engine::Screen::width());
}

void UIEntityPos::LateUpdate() {
  if (!s_GetEntityHeadPosHandler) return;
  const engine::Camera* mainCam = engine::Camera::main();
  const engine::Camera* uiCam = ui::UICamera::uiCamera.get();
  if (mainCam == nullptr || uiCam == nullptr) return;
  std::optional<engine::Vector3> head =
      s_GetEntityHeadPosHandler(static_cast<unsigned>(m_EntityId));
  if (!head) return;
  const engine::Vector3 screen = mainCam->WorldToScreenPoint(*head);
  const float uiDepth = -uiCam->transform()->position().z;
  engine::Vector3 world = uiCam->ScreenToWorldPoint({screen.x, screen.y, uiDepth});
  transform()->set_position({world.x, world.y, 0});
  transform()->set_localScale({1, 1, 1});
}

void RegisterScreenAdapters() {
  engine::ComponentRegistry::Register<CameraAdjust>("CameraAdjust");
  engine::ComponentRegistry::Register<CanvasScale>("CanvasScale");
  engine::ComponentRegistry::Register<IosAdjust>("IosAdjust");
  engine::ComponentRegistry::Register<LobbyAdjust>("LobbyAdjust");
  engine::ComponentRegistry::Register<PanelAdjust>("PanelAdjust");
  engine::ComponentRegistry::Register<UIAdjust>("UIAdjust");
  engine::ComponentRegistry::Register<WorldmapsScroll>("WorldmapsScroll");
  engine::ComponentRegistry::Register<AdapteScale>("AdapteScale");
  engine::ComponentRegistry::Register<ItemSizeAdapter>("ItemSizeAdapter");
  engine::ComponentRegistry::Register<UIEntityPos>("UIEntityPos");
  engine::ComponentRegistry::Register<ui::UICamera>("UICamera");
}

}  // namespace widgets
