#include "widgets/text/inline_text_base.h"

#include <algorithm>

#include "engine/ui/screen_space.h"

namespace widgets {
namespace {

// The link rewriting's builder, shared by every text (main thread only).
std::string& TextBuilder() {
  static std::string builder;
  return builder;
}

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

engine::UIMeshData PictureMesh(const std::vector<InlineSpriteInfor>& sprites) {
  engine::UIMeshData mesh;
  BuildPictureMesh(sprites, mesh);
  return mesh;
}

void BuildPictureMesh(const std::vector<InlineSpriteInfor>& sprites, engine::UIMeshData& mesh) {
  mesh.Clear();
  for (const InlineSpriteInfor& s : sprites) {
    mesh.vertices.insert(mesh.vertices.end(), s.vertices.begin(), s.vertices.end());
    mesh.uv.insert(mesh.uv.end(), s.uv.begin(), s.uv.end());
    mesh.triangles.insert(mesh.triangles.end(), s.triangles.begin(), s.triangles.end());
  }
  for (std::size_t p = 0; p + 5 < mesh.triangles.size(); p += 6) {
    const int a = static_cast<int>(p / 6) * 4;
    const int tri[6] = {a, a + 1, a + 2, a + 1, a, a + 3};
    for (std::size_t k = 0; k < 6; ++k) mesh.triangles[p + k] = tri[k];
  }
}

void InlineTextBase::RewriteText() {
  m_OutputText = RewriteLinkMarkup(text, m_coloredLinks, m_HrefInfos);
  m_rewrittenFrom = text;
}

void InlineTextBase::LateUpdate() {
  if (text != m_rewrittenFrom) SetVerticesDirty();
  if (m_rebuiltAt == verticesDirtyCount) return;
  m_rebuiltAt = verticesDirtyCount;
  engine::RebuildGraphicMesh(*this);
}

std::vector<SpriteTagInfor> InlineTextBase::PictureFrames(std::string_view name, int index,
                                                          engine::Vector2 size, int length) const {
  std::vector<SpriteTagInfor> frames;
  if (!m_spriteAsset) return frames;
  for (const SpriteInfor& s : m_spriteAsset->listSpriteInfor)
    if (s.name.find(name) != std::string::npos) frames.push_back({s.name, index, size, length});
  return frames;
}

const std::vector<engine::UIVertex>* InlineTextBase::LayOut(
    engine::VertexHelper& vh, engine::TextGenerationSettings& settings) {
  vh.Clear();
  auto* rt = GetComponent<engine::RectTransform>();
  settings = GetGenerationSettings(rt ? rt->size() : engine::Vector2{});
  if (!m_generator.Populate(m_OutputText, settings)) return nullptr;
  return &m_generator.verts();
}

void InlineTextBase::AddLinks(engine::VertexHelper& vh,
                              const engine::TextGenerationSettings& settings) {
  AddLinkBoxes(vh, m_HrefInfos, m_underline, settings, fontSize);
}

bool InlineTextBase::ClickAt(engine::Vector2 local) {
  const TextHrefInfo* h = LinkAt(m_HrefInfos, local);
  if (h) m_onHrefClick.Invoke(h->name);
  return h != nullptr;
}

void InlineTextBase::OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) {
  if (kind != engine::PointerEvent::Click || !raycastTarget) return;
  engine::Vector2 local;
  if (ScreenToLocal(*this, data.position, local)) ClickAt(local);
}

}  // namespace widgets
