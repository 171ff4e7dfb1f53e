#include "widgets/text/inlie_text.h"

#include <algorithm>
#include <limits>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "engine/ui/screen_space.h"
#include "widgets/text/rich_markup.h"

namespace widgets {
namespace {

// The link rewriting's builder, shared by every text (main thread only).
std::string& TextBuilder() {
  static std::string builder;
  return builder;
}

engine::Vector2 AnchorPivot(int alignment) {
  const int a = std::clamp(alignment, 0, 8);
  const int row = a / 3;  // whole rows of three
  return {static_cast<float>(a % 3) / 2, 1 - static_cast<float>(row) / 2};
}

// The canvas is not pixel perfect: points stay where they are.
engine::Vector2 PixelAdjustPoint(engine::Vector2 p) { return p; }

}  // namespace

std::string_view LinkColorTag(int number) {
  switch (number) {
    case 1:
      return "<color=Silver>";
    case 2:
      return "<color=White>";
    case 3:
      return "<color=Lime>";
    case 5:
      return "<color=Purple>";
    case 6:
      return "<color=red>";
    default:
      return "<color=blue>";
  }
}

void InlieText::OnEnable() {
  alignByGeometry = true;
  if (!m_spriteGraphic) m_spriteGraphic = GetComponentInChildren<SpriteGraphic>(true);
  if (!m_spriteCanvasRenderer && m_spriteGraphic) {
    auto* r = m_spriteGraphic->GetComponentInChildren<engine::CanvasRenderer>(true);
    if (!r) r = m_spriteGraphic->gameObject()->AddComponent<engine::CanvasRenderer>();
    m_spriteCanvasRenderer = r;
  }
  if (m_spriteGraphic) m_spriteAsset = m_spriteGraphic->m_spriteAsset;
  SetVerticesDirty();
}

const std::string& RewriteLinkMarkup(std::string_view raw, bool colored,
                                     std::vector<TextHrefInfo>& links) {
  std::string& b = TextBuilder();
  b.clear();
  links.clear();
  std::size_t last = 0;
  int chars = 0;  // characters in the builder
  auto find = [colored](std::string_view s, std::size_t from) {
    return colored ? FindColorLink(s, from) : FindPlainLink(s, from);
  };
  for (auto m = find(raw, 0); m; m = find(raw, m->position + m->length)) {
    std::string_view before = raw.substr(last, m->position - last);
    b.append(before);
    chars += engine::TextGenerator::CharacterCount(before);
    std::string_view open = colored ? LinkColorTag(MarkupInteger(m->color)) : "<color=blue>";
    b.append(open);
    chars += static_cast<int>(open.size());
    const int linkChars = engine::TextGenerator::CharacterCount(m->text);
    links.push_back({4 * chars, 4 * (chars + linkChars) - 1, std::string(m->name), {}});
    b.append(m->text);
    b.append("</color>");
    chars += linkChars + 8;
    last = m->position + m->length;
  }
  b.append(raw.substr(last));
  return b;
}

void InlieText::SetVerticesDirty() {
  engine::Text::SetVerticesDirty();
  m_OutputText = RewriteLinkMarkup(text, true, m_HrefInfos);
  m_rewrittenFrom = text;
  if (!m_HrefInfos.empty() && !GetComponent<TestClickInlineText>())
    gameObject()->AddComponent<TestClickInlineText>();
  ParsePictureTags();
}

void InlieText::ParsePictureTags() {
  listTagInfor.clear();
  m_AnimIndex.clear();
  m_AnimSpiteTag.clear();
  std::string_view out = m_OutputText;
  for (auto m = FindPictureTag(out, 0); m; m = FindPictureTag(out, m->position + m->length)) {
    const SpriteAsset* asset = m_spriteAsset.get();
    if (!asset) break;
    if (!IsSheetPictureName(m->name)) continue;
    const float side = MarkupNumber(m->size) * MarkupNumber(m->width);
    const int index = engine::TextGenerator::CharacterIndex(out, m->position);
    const int length = engine::TextGenerator::CharacterCount(out.substr(m->position, m->length));
    std::vector<SpriteTagInfor> frames;
    for (const SpriteInfor& s : asset->listSpriteInfor)
      if (s.name.find(m->name) != std::string::npos)
        frames.push_back({s.name, index, {side, side}, length});
    if (frames.empty()) continue;
    const int n = static_cast<int>(listTagInfor.size());
    listTagInfor.push_back(frames.front());
    m_AnimSpiteTag[n] = std::move(frames);
    m_AnimIndex.push_back(n);
  }
}

void InlieText::LateUpdate() {
  // A text written without marking the vertices (a layout's data, a widget operation) is
  // rewritten here.
  if (text != m_rewrittenFrom) SetVerticesDirty();
  if (m_rebuiltAt == verticesDirtyCount) return;
  m_rebuiltAt = verticesDirtyCount;
  engine::RebuildGraphicMesh(*this);
}

void InlieText::OnPopulateMesh(engine::VertexHelper& vh) {
  vh.Clear();
  auto* rt = GetComponent<engine::RectTransform>();
  const engine::Vector2 extents = rt ? rt->size() : engine::Vector2{};
  const engine::TextGenerationSettings settings = GetGenerationSettings(extents);
  if (!m_generator.Populate(m_OutputText, settings)) return;  // no font: nothing drawn

  // Rounding offset of the alignment's reference point.
  const engine::Vector2 pivot = rt ? rt->pivot : engine::Vector2{0.5f, 0.5f};
  const float xMin = -pivot.x * extents.x, yMin = -pivot.y * extents.y;
  const engine::Vector2 ap = AnchorPivot(alignment);
  const engine::Vector2 ref{ap.x == 1 ? xMin + extents.x : xMin,
                            ap.y == 0 ? yMin : yMin + extents.y};
  const engine::Vector2 offset = PixelAdjustPoint(ref) - ref;
  const bool shift = offset.x * offset.x + offset.y * offset.y >= 1e-10f;

  const std::vector<engine::UIVertex>& verts = m_generator.verts();
  const int count = static_cast<int>(verts.size());
  const int n = count - 4;
  const float unitsPerPixel = 1 / pixelsPerUnit();
  vh.Reserve(n + 8);
  // Placeholders are blanked on the way out: the tags come in string order.
  std::size_t tag = 0;
  for (int i = 0; i < n; ++i) {
    const int k = i & 3;
    engine::UIVertex& t = m_TempVerts[static_cast<std::size_t>(k)];
    t = verts[static_cast<std::size_t>(i)];
    while (tag < listTagInfor.size() &&
           i >= 4 * (listTagInfor[tag].index + listTagInfor[tag].Length))
      ++tag;
    if (i != 0 && tag < listTagInfor.size() && i >= 4 * listTagInfor[tag].index)
      t.uv0 = {0, 0, 0, 0};
    t.position = t.position * unitsPerPixel;
    if (shift) {
      t.position.x += offset.x;
      t.position.y += offset.y;
    }
    if (k == 3) vh.AddUIVertexQuad(m_TempVerts);
  }
  ComputeQuads(vh.vertices());
  DrawSprite();
  AddLinkBoxes(vh, m_HrefInfos, m_underline, settings, fontSize);
}

void InlieText::ComputeQuads(const std::vector<engine::UIVertex>& verts) {
  m_AnimSpriteInfor.clear();
  listSprite.clear();
  const SpriteAsset* asset = m_spriteAsset.get();
  if (!asset) return;
  auto anchor = [&](int index) {
    const auto v = 4 * static_cast<std::size_t>(index) + 3;
    return v < verts.size() ? verts[v].position : engine::Vector3{};
  };
  for (std::size_t k = 0; k < listTagInfor.size(); ++k) {
    const SpriteTagInfor& t = listTagInfor[k];
    listSprite.push_back(MakeSpriteQuad(*asset, anchor(t.index), t.size, t.name));
    std::vector<InlineSpriteInfor> frames;
    for (const SpriteTagInfor& f : m_AnimSpiteTag[static_cast<int>(k)])
      frames.push_back(MakeSpriteQuad(*asset, anchor(f.index), f.size, f.name));
    m_AnimSpriteInfor[static_cast<int>(k)] = std::move(frames);
  }
}

void InlieText::DrawSprite() {
  m_spriteMesh.Clear();
  for (const InlineSpriteInfor& s : listSprite) {
    m_spriteMesh.vertices.insert(m_spriteMesh.vertices.end(), s.vertices.begin(), s.vertices.end());
    m_spriteMesh.uv.insert(m_spriteMesh.uv.end(), s.uv.begin(), s.uv.end());
    m_spriteMesh.triangles.insert(m_spriteMesh.triangles.end(), s.triangles.begin(),
                                  s.triangles.end());
  }
  std::vector<int>& tri = m_spriteMesh.triangles;
  for (std::size_t p = 0; p + 5 < tri.size(); p += 6) {
    const int a = static_cast<int>(p / 6) * 4;
    tri[p] = a;
    tri[p + 1] = a + 1;
    tri[p + 2] = a + 2;
    tri[p + 3] = a + 1;
    tri[p + 4] = a;
    tri[p + 5] = a + 3;
  }
  // Without a picture layer the pictures have nowhere to go: the text and links still work.
  if (!m_spriteCanvasRenderer || !m_spriteGraphic) return;
  m_spriteCanvasRenderer->SetMesh(m_spriteMesh);
  m_spriteGraphic->UpdateMaterial();
}

void AddLinkBoxes(engine::VertexHelper& vh, std::vector<TextHrefInfo>& links,
                  engine::TextGenerator& underline, const engine::TextGenerationSettings& settings,
                  int fontSize) {
  const int count = vh.currentVertCount();
  engine::UIVertex p;
  for (TextHrefInfo& h : links) {
    h.boxes.clear();
    if (h.startIndex >= count) continue;
    vh.PopulateUIVertex(p, h.startIndex);
    float x0 = p.position.x, y0 = p.position.y, x1 = x0, y1 = y0;
    for (int v = h.startIndex; v < h.endIndex && v < count; ++v) {
      vh.PopulateUIVertex(p, v);
      const engine::Vector3 q = p.position;
      if (q.x < x0) {
        h.boxes.push_back({x0, y0, x1 - x0, y1 - y0});
        x0 = x1 = q.x;
        y0 = y1 = q.y;
      } else {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
      }
    }
    h.boxes.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  if (links.empty()) return;
  underline.Populate("_", settings);
  const auto& tpl = underline.verts();
  std::array<engine::UIVertex, 4> quad{};
  if (tpl.size() < 4) return;
  const float band = 0.2f * static_cast<float>(fontSize);
  for (const TextHrefInfo& h : links) {
    if (h.startIndex >= count) continue;
    for (const engine::Rect& box : h.boxes) {
      const engine::Vector3 start{box.x, box.y, 0}, end{box.x + box.width, box.y, 0};
      const std::array<engine::Vector3, 4> pos{start, end, end + engine::Vector3{0, band, 0},
                                               start + engine::Vector3{0, band, 0}};
      for (std::size_t k = 0; k < 4; ++k) {
        quad[k] = tpl[k];
        quad[k].position = pos[k];
        quad[k].color = {0, 0, 255, 255};
      }
      vh.AddUIVertexQuad(quad);
    }
  }
}

const TextHrefInfo* LinkAt(const std::vector<TextHrefInfo>& links, engine::Vector2 local) {
  for (const TextHrefInfo& h : links)
    for (const engine::Rect& b : h.boxes)
      if (b.xMin() <= local.x && local.x < b.xMax() && b.yMin() <= local.y && local.y < b.yMax())
        return &h;
  return nullptr;
}

bool ScreenToLocal(const engine::Component& c, engine::Vector2 screen, engine::Vector2& local) {
  return engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
      c.GetComponent<engine::RectTransform>(), screen, nullptr, local);
}

const std::vector<engine::UIVertex>& InlieText::drawnVertices() const {
  static const std::vector<engine::UIVertex> kNone;
  auto* r = GetComponent<engine::CanvasRenderer>();
  return r ? r->uiVertices() : kNone;
}

bool InlieText::ClickAt(engine::Vector2 local) {
  const TextHrefInfo* h = LinkAt(m_HrefInfos, local);
  if (h) m_OnHrefClick.Invoke(h->name);
  return h != nullptr;
}

void InlieText::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (kind != engine::PointerEvent::Click || !raycastTarget) return;
  engine::Vector2 local;
  if (ScreenToLocal(*this, data.position, local)) ClickAt(local);
}

void InlieText::CopyFrom(const engine::Component& source, engine::CloneMap& map) {
  engine::Text::CopyFrom(source, map);
  AnimNum = static_cast<const InlieText&>(source).AnimNum;
}

void InlieText::Update() {
  fTime += static_cast<float>(engine::Time::deltaTime());
  if (fTime < 0.1f) return;
  if (!m_AnimSpriteInfor.empty()) {
    for (int k : m_AnimIndex) {
      auto it = m_AnimSpriteInfor.find(k);
      if (it == m_AnimSpriteInfor.end() || it->second.empty()) continue;
      if (k < 0 || k >= static_cast<int>(listSprite.size())) continue;
      const auto& frames = it->second;
      listSprite[static_cast<std::size_t>(k)] = iIndex < static_cast<int>(frames.size())
                                                    ? frames[static_cast<std::size_t>(iIndex)]
                                                    : frames.front();
    }
  }
  DrawSprite();
  fTime = 0;
  if (++iIndex >= AnimNum) iIndex = 0;
}

void TestClickInlineText::Awake() {
  auto* text = GetComponent<InlieText>();
  if (!text) return;
  engine::Handle<TestClickInlineText> self = this;
  text->onHrefClick().AddListener([self](const std::string& name) {
    if (self && self->m_listening) engine::Debug::Log("点击了 " + name);
  });
}

}  // namespace widgets
