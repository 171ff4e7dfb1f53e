#include "widgets/text/inlie_text.h"

#include <algorithm>
#include <limits>

#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/time.h"
#include "widgets/text/rich_markup.h"

namespace widgets {
namespace {

engine::Vector2 AnchorPivot(int alignment) {
  const int a = std::clamp(alignment, 0, 8);
  const int row = a / 3;  // whole rows of three
  return {static_cast<float>(a % 3) / 2, 1 - static_cast<float>(row) / 2};
}

// The canvas is not pixel perfect: points stay where they are.
engine::Vector2 PixelAdjustPoint(engine::Vector2 p) { return p; }

}  // namespace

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

void InlieText::SetVerticesDirty() {
  engine::Text::SetVerticesDirty();
  RewriteText();
  if (!m_HrefInfos.empty() && !GetComponent<TestClickInlineText>())
    gameObject()->AddComponent<TestClickInlineText>();
  ParsePictureTags();
}

void InlieText::ParsePictureTags() {
  listTagInfor.clear();
  m_AnimIndex.clear();
  m_AnimSpiteTag.clear();
  ForEachPictureTag([this](const PictureMatch& m, int index, int length) {
    const float side = MarkupNumber(m.size) * MarkupNumber(m.width);
    std::vector<SpriteTagInfor> frames = PictureFrames(m.name, index, {side, side}, length);
    if (frames.empty()) return;
    const int n = static_cast<int>(listTagInfor.size());
    listTagInfor.push_back(frames.front());
    m_AnimSpiteTag[n] = std::move(frames);
    m_AnimIndex.push_back(n);
  });
}

void InlieText::OnPopulateMesh(engine::VertexHelper& vh) {
  engine::TextGenerationSettings settings;
  const std::vector<engine::UIVertex>* laidOut = LayOut(vh, settings);
  if (!laidOut) return;  // no font: nothing drawn

  // Rounding offset of the alignment's reference point.
  auto* rt = GetComponent<engine::RectTransform>();
  const engine::Vector2 extents = rt ? rt->size() : engine::Vector2{};
  const engine::Vector2 pivot = rt ? rt->pivot : engine::Vector2{0.5f, 0.5f};
  const float xMin = -pivot.x * extents.x, yMin = -pivot.y * extents.y;
  const engine::Vector2 ap = AnchorPivot(alignment);
  const engine::Vector2 ref{ap.x == 1 ? xMin + extents.x : xMin,
                            ap.y == 0 ? yMin : yMin + extents.y};
  const engine::Vector2 offset = PixelAdjustPoint(ref) - ref;
  const bool shift = offset.x * offset.x + offset.y * offset.y >= 1e-10f;

  const std::vector<engine::UIVertex>& verts = *laidOut;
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
  AddLinks(vh, settings);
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
  BuildPictureMesh(listSprite, m_spriteMesh);
  // Without a picture layer the pictures have nowhere to go: the text and links still work.
  if (!m_spriteCanvasRenderer || !m_spriteGraphic) return;
  m_spriteCanvasRenderer->SetMesh(m_spriteMesh);
  m_spriteGraphic->UpdateMaterial();
}

const std::vector<engine::UIVertex>& InlieText::drawnVertices() const {
  static const std::vector<engine::UIVertex> kNone;
  auto* r = GetComponent<engine::CanvasRenderer>();
  return r ? r->uiVertices() : kNone;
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
