#include "update/ui_update_info_panel.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/animator.h"
#include "engine/component_registry.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/object_template.h"
#include "engine/transform.h"
#include "engine/ui/ui_components.h"
#include "update/system_language.h"
#include "update/update_ui_control.h"

namespace update {

ENGINE_REGISTER_COMPONENT(UpdateChip);
ENGINE_REGISTER_COMPONENT(UIUpdateInfoPanel);

namespace {

constexpr float kChipStep = 0.04f;  // seconds between two chips lighting up
constexpr float kChipDim = 0.1f;    // seconds the dimming takes before progress shows

std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n";
  std::size_t b = s.find_first_not_of(kBlanks);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kBlanks) - b + 1);
}

// A finite number with blanks around it allowed.
bool ParseFloat(std::string_view s, float* out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, *out);
  return !s.empty() && ec == std::errc() && ptr == end && std::isfinite(*out);
}

bool ParseInt(std::string_view s, int* out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, *out);
  return !s.empty() && ec == std::errc() && ptr == end;
}

// The shortest text that reads back as the same float.
std::string FloatText(float v) {
  char buf[32];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, ptr) : std::string();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation and frames.

void UIUpdateInfoPanel::Awake() {
  chips.clear();
  if (engine::Transform* parent = chipsParent.get())
    for (UpdateChip* chip : parent->GetComponentsInChildren<UpdateChip>(true))
      chips.emplace_back(chip);

  engine::Transform* root = transform();
  auto text = [](engine::Transform* t) { return t ? t->GetComponent<engine::Text>() : nullptr; };
  auto button = [](engine::Transform* t) {
    return t ? t->GetComponent<engine::Button>() : nullptr;
  };
  m_showText = text(root->Find("mask/ShowText"));
  engine::Transform* slider = root->Find("Slider");
  m_slider = slider ? slider->gameObject() : nullptr;
  if (slider) m_sliderText = text(slider->Find("Text"));
  engine::Transform* box = root->Find("MsgBox");
  if (box) {
    m_msgBox = box->gameObject();
    m_msgText = text(box->Find("bottom/infor"));
    m_titleText = text(box->Find("Title/Text"));
    m_cancelBtn = button(box->Find("Cancel"));
    m_okBtn = button(box->Find("OK"));
    m_singleBtn = button(box->Find("SingleOK"));
    m_singleBtnText = text(box->Find("SingleOK/Text"));
    engine::Handle<UIUpdateInfoPanel> self(this);
    if (engine::Button* b = m_cancelBtn.get())
      b->onClick.AddListener([self] {
        if (self) self->OnCancelClick();
      });
    for (engine::Button* b : {m_okBtn.get(), m_singleBtn.get()})
      if (b)
        b->onClick.AddListener([self] {
          if (self) self->OnOkClick();
        });
    SetActive(m_msgBox.get(), false);
  }
}

void UIUpdateInfoPanel::Update() {
  const int state = static_cast<int>(curState);
  if ((curState == UpdateControlState::CC_DownloadFile ||
       curState == UpdateControlState::CC_UnzipFile) &&
      !isStopChecking)
    StopChecking();
  if (state <= static_cast<int>(UpdateControlState::CC_LoadConfEnd) && !isStartChecking)
    StartChecking();
}

void UIUpdateInfoPanel::OnDestroy() {
  m_showText = nullptr;
  m_slider = nullptr;
  m_sliderText = nullptr;
  m_msgBox = nullptr;
  m_msgText = nullptr;
  m_titleText = nullptr;
  m_cancelBtn = nullptr;
  m_okBtn = nullptr;
  m_singleBtn = nullptr;
  m_singleBtnText = nullptr;
  mOkCallBack = nullptr;
  mCancelCallBack = nullptr;
  // Only a live control that shows this screen forgets it; none is made during teardown.
  if (UpdateUIControl* control = UpdateUIControl::Existing();
      control && control->mUpdateInfoUI.get() == this)
    control->mUpdateInfoUI = nullptr;
}

void UIUpdateInfoPanel::SetActive(engine::GameObject* go, bool active) {
  if (go && go->activeSelf() != active) go->SetActive(active);
}

// ---------------------------------------------------------------------------------------------
// Notice text.

void UIUpdateInfoPanel::ShowLoadMessage(int msgCode) {
  std::string text = SystemLanguage::GetSystemLang(msgCode);
  if (!text.empty()) ShowLoadMessage(text);
}

void UIUpdateInfoPanel::ShowLoadMessage(const std::string& text) {
  if (text.empty()) return;
  engine::Text* notice = m_showText.get();
  if (!notice) return;
  if (isshowall)
    notice->text += text + "\r\n";
  else
    notice->text = text;
}

// ---------------------------------------------------------------------------------------------
// Message box.

void UIUpdateInfoPanel::ShowDoubleDialog(int titleType, int errCode, UpdateAction left,
                                         UpdateAction right) {
  if (!m_msgBox) return;
  m_keepAfterOk = false;
  if (engine::Text* t = m_titleText.get()) t->text = SystemLanguage::GetTitleMsg(titleType);
  SetActive(m_msgBox.get(), true);
  if (engine::Text* t = m_msgText.get()) t->text = SystemLanguage::GetErrorMsg(errCode);
  if (engine::Button* b = m_singleBtn.get()) SetActive(b->gameObject(), false);
  if (engine::Button* b = m_okBtn.get()) SetActive(b->gameObject(), true);
  mOkCallBack = std::move(left);
  if (engine::Button* b = m_cancelBtn.get()) SetActive(b->gameObject(), true);
  mCancelCallBack = std::move(right);
}

void UIUpdateInfoPanel::ShowSingleDialog(int titleType, const std::string& msgStr,
                                         UpdateAction action, const std::string& btnTxt) {
  if (!m_msgBox) return;
  ShowSingleDialog(std::optional<std::string>(SystemLanguage::GetTitleMsg(titleType)), msgStr,
                   std::move(action), btnTxt);
}

void UIUpdateInfoPanel::ShowSingleDialog(const std::optional<std::string>& titleStr,
                                         const std::string& msgStr, UpdateAction action,
                                         const std::string& btnTxt) {
  if (!m_msgBox) return;
  m_keepAfterOk = false;
  if (engine::Text* t = m_titleText.get(); t && titleStr) t->text = *titleStr;
  SetActive(m_msgBox.get(), true);
  if (engine::Text* t = m_msgText.get()) t->text = msgStr;
  if (engine::Button* b = m_singleBtn.get()) SetActive(b->gameObject(), true);
  if (engine::Text* t = m_singleBtnText.get()) t->text = btnTxt;
  mOkCallBack = std::move(action);
  if (engine::Button* b = m_okBtn.get()) SetActive(b->gameObject(), false);
  if (engine::Button* b = m_cancelBtn.get()) SetActive(b->gameObject(), false);
  mCancelCallBack = nullptr;
}

void UIUpdateInfoPanel::ShowSingleDialog(int titleType, int errCode, UpdateAction action,
                                         const std::string& btnTxt) {
  if (!m_msgBox) return;
  ShowSingleDialog(titleType, SystemLanguage::GetErrorMsg(errCode), std::move(action), btnTxt);
}

void UIUpdateInfoPanel::KeepDialogAfterOk() { m_keepAfterOk = true; }

void UIUpdateInfoPanel::OnOkClick() {
  HOST_ASSERT_MAIN_THREAD("UIUpdateInfoPanel::OnOkClick");
  // The action may raise the next dialog, which replaces the kept one: run a copy.
  UpdateAction action = mOkCallBack;
  if (!m_keepAfterOk) SetActive(m_msgBox.get(), false);
  if (action) action();
}

void UIUpdateInfoPanel::OnCancelClick() {
  HOST_ASSERT_MAIN_THREAD("UIUpdateInfoPanel::OnCancelClick");
  UpdateAction action = mCancelCallBack;
  SetActive(m_msgBox.get(), false);
  if (action) action();
}

// ---------------------------------------------------------------------------------------------
// Progress.

void UIUpdateInfoPanel::DownLoadProcess2(const std::string& text) {
  if (text.empty()) return;
  std::vector<std::string_view> parts = Split(text, ':');
  float value = 0;
  float maxValue = 0;
  std::string failure;
  if (parts.size() < 2)
    failure = "fewer than two parts in \"" + text + "\"";
  else if (!ParseFloat(parts[0], &value))
    failure = "\"" + std::string(parts[0]) + "\" is not a number";
  else if (!ParseFloat(parts[1], &maxValue))
    failure = "\"" + std::string(parts[1]) + "\" is not a number";
  if (!failure.empty()) {
    engine::Debug::LogWarning("DownLoadProcess2 parse error ---" + failure);
    return;
  }
  if (parts.size() >= 4)
    SetSlider(value, maxValue, false, std::string(parts[2]));
  else
    SetSlider(value, maxValue, true);
}

void UIUpdateInfoPanel::DownLoadProcess(const std::string& text, bool isPercent) {
  if (text.empty()) return;
  std::vector<std::string_view> parts = Split(text, ':');
  if (parts.size() < 2) return;
  int value = 0;
  int maxValue = 0;
  if (!ParseInt(parts[0], &value) || !ParseInt(parts[1], &maxValue)) {
    engine::Debug::LogWarning("DownLoadProcess parse error ---\"" + text +
                              "\" is not two whole numbers");
    return;
  }
  SetSlider(static_cast<float>(value), static_cast<float>(maxValue), isPercent);
}

void UIUpdateInfoPanel::SetSlider(float value, float maxValue, bool isPercent,
                                  const std::optional<std::string>& formatStr1) {
  if (!isStopChecked) return;
  const std::string prefix =
      curState == UpdateControlState::CC_DownloadFile ? "DownLoading..." : "Loading...";
  std::string text;
  if (formatStr1 || isPercent) {
    float p = maxValue == 0 ? 100.0f : value * 100.0f / maxValue;
    if (p > 100) p = 100;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(p));
    text = prefix + buf + "%";
  } else {
    text = prefix + FloatText(value) + "/" + FloatText(maxValue);
  }
  if (engine::Text* t = m_sliderText.get()) t->text = text;
  if (engine::GameObject* slider = m_slider.get(); slider && !slider->activeSelf())
    slider->SetActive(true);

  const std::size_t count = chips.size();
  std::size_t lit = count;
  if (maxValue != 0) {
    const double n = std::ceil(static_cast<double>(value) / maxValue * static_cast<double>(count));
    lit = n <= 0 ? 0 : n >= static_cast<double>(count) ? count : static_cast<std::size_t>(n);
  }
  for (std::size_t i = 0; i < count; ++i) PlayChip(i, i < lit ? kChipLit : kChipDimmed);
}

// ---------------------------------------------------------------------------------------------
// Chip animation.

void UIUpdateInfoPanel::PlayChip(std::size_t index, const char* state) {
  if (index >= chips.size()) return;
  if (UpdateChip* chip = chips[index].get())
    if (auto* animator = chip->GetComponent<engine::Animator>()) animator->CrossFade(state, 0);
}

void UIUpdateInfoPanel::StartChecking() {
  isStartChecking = true;
  isStopChecking = false;
  isStopChecked = false;
  // A dimming still under way would otherwise let progress show while checking.
  StopCoroutine(m_hideChips);
  m_hideChips = nullptr;
  StopCoroutine(m_showChips);
  m_showChips = StartCoroutine(ShowChips());
}

void UIUpdateInfoPanel::StopChecking() {
  isStartChecking = false;
  isStopChecking = true;
  StopCoroutine(m_showChips);
  m_showChips = nullptr;
  StopCoroutine(m_hideChips);
  m_hideChips = StartCoroutine(HideChips());
}

engine::Routine UIUpdateInfoPanel::ShowChips() {
  for (std::size_t i = 0; i < chips.size(); ++i) {
    PlayChip(i, kChipLit);
    co_await engine::WaitForSeconds{kChipStep};
  }
}

engine::Routine UIUpdateInfoPanel::HideChips() {
  for (std::size_t i = 0; i < chips.size(); ++i) PlayChip(i, kChipDimmed);
  co_await engine::WaitForSeconds{kChipDim};
  isStopChecked = true;
}

engine::Routine UIUpdateInfoPanel::Test() {
  co_await engine::WaitForSeconds{1.5};
  curState = UpdateControlState::CC_DownloadFile;
  while (curState == UpdateControlState::CC_DownloadFile && testValue < 100) {
    co_await engine::WaitForSeconds{0.02};
    testValue += 1;
    SetSlider(testValue, 100, true);
  }
  if (testValue >= 100) {
    curState = UpdateControlState::CC_None;
    testValue = 0;
  }
}

// ---------------------------------------------------------------------------------------------
// Parts.

engine::Text* UIUpdateInfoPanel::noticeText() const { return m_showText.get(); }
engine::GameObject* UIUpdateInfoPanel::progressObject() const { return m_slider.get(); }
engine::Text* UIUpdateInfoPanel::progressText() const { return m_sliderText.get(); }
engine::GameObject* UIUpdateInfoPanel::msgBox() const { return m_msgBox.get(); }
engine::Text* UIUpdateInfoPanel::messageText() const { return m_msgText.get(); }
engine::Text* UIUpdateInfoPanel::titleText() const { return m_titleText.get(); }
engine::Button* UIUpdateInfoPanel::cancelButton() const { return m_cancelBtn.get(); }
engine::Button* UIUpdateInfoPanel::okButton() const { return m_okBtn.get(); }
engine::Button* UIUpdateInfoPanel::singleButton() const { return m_singleBtn.get(); }
engine::Text* UIUpdateInfoPanel::singleButtonText() const { return m_singleBtnText.get(); }

// ---------------------------------------------------------------------------------------------
// The screen's layout.

namespace {

// The screen below its root, as an object template: the notice area at the top, the chip row
// and the progress line at the bottom, the message box in the middle (hidden at creation).
constexpr std::string_view kScreenLayout = R"json([
  {"name": "bg", "layer": 5, "components": [
    {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
    {"type": "Image", "data": {"color": [12, 40, 28, 255]}}
  ]},
  {"name": "mask", "layer": 5, "components": [
    {"type": "RectTransform", "data": {"anchorMin": [0.1, 0.72], "anchorMax": [0.9, 0.95], "sizeDelta": [0, 0]}},
    {"type": "Image", "data": {"color": [0, 0, 0, 90]}},
    {"type": "Mask", "data": {"showMaskGraphic": true}}
  ], "children": [
    {"name": "ShowText", "layer": 5, "components": [
      {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [-24, -24]}},
      {"type": "Text", "data": {"text": "", "fontSize": 22, "color": [235, 235, 235, 255]}}
    ]}
  ]},
  {"name": "chips", "layer": 5, "components": [
    {"type": "RectTransform", "data": {"anchorMin": [0.5, 0.2], "anchorMax": [0.5, 0.2], "sizeDelta": [560, 40]}},
    {"type": "HorizontalLayoutGroup", "data": {"spacing": 16}}
  ]},
  {"name": "Slider", "layer": 5, "active": false, "components": [
    {"type": "RectTransform", "data": {"anchorMin": [0.2, 0.06], "anchorMax": [0.8, 0.12], "sizeDelta": [0, 0]}},
    {"type": "Image", "data": {"color": [40, 90, 60, 255]}}
  ], "children": [
    {"name": "Text", "layer": 5, "components": [
      {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
      {"type": "Text", "data": {"text": "", "fontSize": 24, "color": [255, 255, 255, 255]}}
    ]}
  ]},
  {"name": "MsgBox", "layer": 5, "components": [
    {"type": "RectTransform", "data": {"sizeDelta": [640, 360]}},
    {"type": "Image", "data": {"color": [245, 240, 225, 255]}}
  ], "children": [
    {"name": "Title", "layer": 5, "components": [
      {"type": "RectTransform", "data": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [0, 64]}},
      {"type": "Image", "data": {"color": [150, 30, 30, 255]}}
    ], "children": [
      {"name": "Text", "layer": 5, "components": [
        {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "data": {"text": "", "fontSize": 30, "color": [255, 255, 255, 255]}}
      ]}
    ]},
    {"name": "bottom", "layer": 5, "components": [
      {"type": "RectTransform", "data": {"anchorMin": [0, 0.3], "anchorMax": [1, 0.8], "sizeDelta": [-40, 0]}}
    ], "children": [
      {"name": "infor", "layer": 5, "components": [
        {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "data": {"text": "", "fontSize": 18, "color": [30, 30, 30, 255]}}
      ]}
    ]},
    {"name": "OK", "layer": 5, "components": [
      {"type": "RectTransform", "data": {"anchorMin": [0.3, 0.15], "anchorMax": [0.3, 0.15], "sizeDelta": [200, 64]}},
      {"type": "Image", "data": {"color": [230, 150, 30, 255]}},
      {"type": "Button"}
    ], "children": [
      {"name": "Text", "layer": 5, "components": [
        {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "data": {"text": "OK", "fontSize": 28}}
      ]}
    ]},
    {"name": "Cancel", "layer": 5, "components": [
      {"type": "RectTransform", "data": {"anchorMin": [0.7, 0.15], "anchorMax": [0.7, 0.15], "sizeDelta": [200, 64]}},
      {"type": "Image", "data": {"color": [120, 120, 120, 255]}},
      {"type": "Button"}
    ], "children": [
      {"name": "Text", "layer": 5, "components": [
        {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "data": {"text": "Cancel", "fontSize": 28}}
      ]}
    ]},
    {"name": "SingleOK", "layer": 5, "components": [
      {"type": "RectTransform", "data": {"anchorMin": [0.5, 0.15], "anchorMax": [0.5, 0.15], "sizeDelta": [240, 64]}},
      {"type": "Image", "data": {"color": [230, 150, 30, 255]}},
      {"type": "Button"}
    ], "children": [
      {"name": "Text", "layer": 5, "components": [
        {"type": "RectTransform", "data": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}},
        {"type": "Text", "data": {"text": "OK", "fontSize": 28}}
      ]}
    ]}
  ]}
])json";

}  // namespace

UIUpdateInfoPanel* CreateUpdateScreen(engine::Transform* parent) {
  HOST_ASSERT_MAIN_THREAD("CreateUpdateScreen");
  engine::RegisterUIComponents();
  // The root stays inactive while its tree is built, so the screen's creation step sees every
  // part and chip.
  engine::GameObject* root = engine::GameObject::Create("UpdateInfoPanel", parent);
  root->SetActive(false);
  root->set_layer(5);
  auto* rect = root->AddComponent<engine::RectTransform>();
  rect->anchorMin = {0, 0};
  rect->anchorMax = {1, 1};
  rect->sizeDelta = {0, 0};
  for (const nlohmann::json& part : nlohmann::json::parse(kScreenLayout)) {
    engine::Result<engine::GameObject*> built =
        engine::ObjectTemplate::Build(part, root->transform());
    if (!built) engine::Debug::LogError("update screen layout: " + built.message());
  }

  engine::Transform* chipRow = root->transform()->Find("chips");
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->AddClip(UIUpdateInfoPanel::kChipLit, 0.3f, false);
  controller->AddClip(UIUpdateInfoPanel::kChipDimmed, 0.3f, false);
  if (chipRow) {
    for (int i = 0; i < kUpdateScreenChipCount; ++i) {
      engine::GameObject* chip = engine::GameObject::Create("chip" + std::to_string(i), chipRow);
      chip->set_layer(5);
      auto* chipRect = chip->AddComponent<engine::RectTransform>();
      chipRect->sizeDelta = {40, 40};
      chipRect->anchoredPosition = {-260.0f + 56.0f * static_cast<float>(i), 0};
      chip->AddComponent<engine::Image>()->color = {255, 214, 90, 255};
      chip->AddComponent<UpdateChip>();
      chip->AddComponent<engine::Animator>()->set_runtimeAnimatorController(controller);
    }
  }

  auto* panel = root->AddComponent<UIUpdateInfoPanel>();
  if (chipRow) panel->chipsParent = chipRow;
  root->SetActive(true);
  return panel;
}

}  // namespace update
