#include "widgets/text/inlie_sprite_text.h"

#include <charconv>
#include <cstdio>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/time.h"
#include "engine/transform.h"
#include "widgets/text/rich_markup.h"

namespace widgets {
namespace {

std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

std::string VectorText(engine::Vector3 v) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", static_cast<double>(v.x),
                static_cast<double>(v.y), static_cast<double>(v.z));
  return buf;
}

}  // namespace

// --- InlieSpriteText -------------------------------------------------------------------------

void InlieSpriteText::OnEnable() {
  alignByGeometry = true;
  if (!m_SGManager) m_SGManager = engine::Object::FindObjectOfType<SpriteGraphicManager>();
  if (m_SGManager) {
    m_spriteGraphic = m_SGManager->GetComponent<SpriteGraphic>();
    if (m_spriteGraphic) m_spriteAsset = m_spriteGraphic->m_spriteAsset;
  }
  SetVerticesDirty();
}

void InlieSpriteText::SetVerticesDirty() {
  engine::Text::SetVerticesDirty();
  RewriteText();
  m_AnimSpiteTag.clear();
  ForEachPictureTag([this](const PictureMatch& m, int index, int length) {
    const float size = MarkupNumber(m.size);
    std::vector<SpriteTagInfor> frames =
        PictureFrames(m.name, index, {size * MarkupNumber(m.width), size}, length);
    if (!frames.empty()) m_AnimSpiteTag.push_back(std::move(frames));
  });
}

void InlieSpriteText::OnPopulateMesh(engine::VertexHelper& vh) {
  engine::TextGenerationSettings settings;
  const std::vector<engine::UIVertex>* laidOut = LayOut(vh, settings);
  if (!laidOut) return;
  const std::vector<engine::UIVertex>& verts = *laidOut;
  const int n = static_cast<int>(verts.size()) - 4;
  const float unitsPerPixel = 1 / pixelsPerUnit();
  vh.Reserve(n + 8);
  for (int i = 0; i < n; ++i) {
    const int k = i & 3;
    engine::UIVertex& t = m_TempVerts[static_cast<std::size_t>(k)];
    t = verts[static_cast<std::size_t>(i)];
    for (const auto& frames : m_AnimSpiteTag) {
      const SpriteTagInfor& f = frames.front();
      if (i >= 4 * f.index && i < 4 * (f.index + f.Length)) t.uv0 = {0, 0, 0, 0};
    }
    t.position = t.position * unitsPerPixel;
    if (k == 3) vh.AddUIVertexQuad(m_TempVerts);
  }
  ComputeQuads(vh.vertices());
  if (m_SGManager) m_SGManager->UpdateSpriteInfor();
  AddLinks(vh, settings);
}

void InlieSpriteText::ComputeQuads(const std::vector<engine::UIVertex>& verts) {
  m_AnimSpriteInfor.emplace();
  engine::Vector3 o;
  if (m_SGManager) o = transform()->position() - m_SGManager->transform()->position();
  const SpriteAsset* asset = m_spriteAsset.get();
  for (const auto& frames : m_AnimSpiteTag) {
    std::vector<InlineSpriteInfor> quads;
    for (const SpriteTagInfor& f : frames) {
      const auto v = 4 * static_cast<std::size_t>(f.index) + 3;
      const engine::Vector3 p = v < verts.size() ? o + verts[v].position : o;
      if (asset) quads.push_back(MakeSpriteQuad(*asset, p, f.size, f.name));
    }
    m_AnimSpriteInfor->push_back(std::move(quads));
  }
  if (!_OldVerts || &*_OldVerts != &verts) _OldVerts = verts;
}

void InlieSpriteText::UpdateSpriteInfor() {
  if (_OldVerts) ComputeQuads(*_OldVerts);
}

// --- SpriteGraphicManager --------------------------------------------------------------------

void SpriteGraphicManager::UpdateSpriteInfor() {
  listSprite.clear();
  m_AnimSpriteInfor.emplace();
  for (InlieSpriteText* text : engine::Object::FindObjectsOfType<InlieSpriteText>()) {
    if (!text->isActiveAndEnabled() || !text->m_AnimSpriteInfor) continue;
    text->UpdateSpriteInfor();
    for (const auto& frames : *text->m_AnimSpriteInfor) {
      if (frames.empty()) continue;
      m_AnimSpriteInfor->push_back(frames);
      listSprite.push_back(frames.front());
    }
  }
  DrawSprite();
}

void SpriteGraphicManager::DrawSprite() {
  auto* renderer = GetComponent<engine::CanvasRenderer>();
  if (!renderer) renderer = gameObject()->AddComponent<engine::CanvasRenderer>();
  renderer->SetMesh(PictureMesh(listSprite));
  if (auto* graphic = GetComponent<SpriteGraphic>()) graphic->UpdateMaterial();
}

void SpriteGraphicManager::Update() {
  if (!m_AnimSpriteInfor) return;
  fTime += static_cast<float>(engine::Time::deltaTime());
  if (fTime < 0.1f) return;
  UpdateSpriteInfor();
  for (std::size_t i = 0; i < m_AnimSpriteInfor->size() && i < listSprite.size(); ++i) {
    const auto& frames = (*m_AnimSpriteInfor)[i];
    listSprite[i] = iIndex < static_cast<int>(frames.size())
                        ? frames[static_cast<std::size_t>(iIndex)]
                        : frames.front();
  }
  DrawSprite();
  fTime = 0;
  if (++iIndex >= AnimNum) iIndex = 0;
}

// --- InlineSpriteManager ---------------------------------------------------------------------

void InlineSpriteManager::Awake() {
  m_text = GetComponent<engine::Text>();
  if (m_text) m_textSetting = m_text->GetGenerationSettings({0, 0});
  m_spriteGraphic = GetComponentInChildren<SpriteGraphic>(true);
  listSprite.clear();
}

void InlineSpriteManager::SaveTextfor() {
  if (!m_text) return;
  dealText = m_text->text;
  m_text->text.clear();
  m_text->SetVerticesDirty();
  DealTextInfor(dealText);
}

void InlineSpriteManager::DealTextInfor(std::string value) {
  static constexpr std::string_view kTag = "<sprite=";
  const SpriteAsset* asset = m_spriteAsset.get();
  if (!asset || asset->listSpriteInfor.empty() || !m_text) return;
  // One picture per turn (a loop where a recursion would do, so that no text can go deep).
  for (;;) {
    const std::size_t i = value.find(kTag);
    if (i == std::string::npos) {
      m_text->text += value;
      m_text->SetVerticesDirty();
      break;
    }
    m_text->text += value.substr(0, i);
    m_text->SetVerticesDirty();
    auto* rt = m_text->GetComponent<engine::RectTransform>();
    const engine::TextGenerationSettings at =
        m_text->GetGenerationSettings(rt ? rt->size() : engine::Vector2{});
    const float width = m_textGenerator.GetPreferredWidth(m_text->text, at);
    const float height = m_textGenerator.GetPreferredHeight(m_text->text, at);
    engine::Debug::Log("m_Text preferredWidth:" + Number(width) +
                       "  m_Text preferredHeight:" + Number(height));
    m_textGenerator.Populate(m_text->text, at);
    std::u32string chars;
    for (const auto& line : m_textGenerator.lines()) {
      const std::size_t start = static_cast<std::size_t>(line.startCharIdx);
      std::string first;
      // The line's first character (its UTF-8 bytes).
      std::size_t byte = 0;
      for (std::size_t c = 0; c < start && byte < m_text->text.size(); ++c) {
        const auto u = static_cast<unsigned char>(m_text->text[byte]);
        byte += u < 0x80 ? 1 : (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : 4;
      }
      if (byte < m_text->text.size()) {
        const auto u = static_cast<unsigned char>(m_text->text[byte]);
        first = m_text->text.substr(byte, u < 0x80         ? 1
                                          : (u >> 5) == 6  ? 2
                                          : (u >> 4) == 14 ? 3
                                                           : 4);
      }
      engine::Debug::Log("start char Index:" + std::to_string(line.startCharIdx) +
                         "start char:" + first + "     line height:" + Number(line.height));
    }
    std::size_t lastByte = 0;
    if (!m_textGenerator.lines().empty()) {
      const int start = m_textGenerator.lines().back().startCharIdx;
      for (int c = 0; c < start && lastByte < m_text->text.size(); ++c) {
        const auto u = static_cast<unsigned char>(m_text->text[lastByte]);
        lastByte += u < 0x80 ? 1 : (u >> 5) == 6 ? 2 : (u >> 4) == 14 ? 3 : 4;
      }
    }
    const std::string lastLine = m_text->text.substr(std::min(lastByte, m_text->text.size()));
    const engine::Vector3 textpos{m_textGenerator.GetPreferredWidth(lastLine, m_textSetting),
                                  -height, 0};
    engine::Debug::Log("text pos:" + VectorText(textpos));
    m_text->text += "    ";
    m_text->SetVerticesDirty();
    std::string rest = value.substr(i);
    engine::Debug::Log("value:" + rest);
    const std::size_t j = rest.find("/>");
    if (j == std::string::npos) {
      m_text->text += rest;
      break;
    }
    std::string number = rest.substr(0, j);
    number.erase(0, kTag.size());
    while (!number.empty() && number.front() == ' ') number.erase(0, 1);
    while (!number.empty() && number.back() == ' ') number.pop_back();
    int id = 0;
    auto [p, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
    if (ec == std::errc() && p == number.data() + number.size()) {
      const float s = m_textGenerator.GetPreferredWidth("    ", m_textSetting);
      listSprite.push_back(MakeSpriteQuadById(*asset, textpos, s, id));
      engine::Debug::Log("sprite index:" + std::to_string(id));
    }
    value = rest.substr(j + 2);
  }
  Draw();
}

void InlineSpriteManager::Draw() {
  if (!m_spriteGraphic) return;
  if (!m_spriteCanvasRenderer) {
    auto* r = m_spriteGraphic->GetComponent<engine::CanvasRenderer>();
    if (!r) r = m_spriteGraphic->gameObject()->AddComponent<engine::CanvasRenderer>();
    m_spriteCanvasRenderer = r;
  }
  m_spriteCanvasRenderer->SetMesh(PictureMesh(listSprite));
  m_spriteGraphic->UpdateMaterial();
}

// --- TestClickInlineSpriteText ---------------------------------------------------------------

void TestClickInlineSpriteText::Awake() {
  auto* text = GetComponent<InlieSpriteText>();
  if (!text) return;
  engine::Handle<TestClickInlineSpriteText> self = this;
  text->onHrefClick().AddListener([self](const std::string& name) {
    if (self && self->m_listening) engine::Debug::Log("点击了 " + name);
  });
}

}  // namespace widgets
