// InlieText: a UI text that shows sheet pictures inside its lines ("<quad name=N size=S
// width=W />": every sheet picture whose name contains N is one frame; the quad is S × W square)
// and turns links ("<a href=NAME color=C>TEXT</a>") into coloured, underlined boxes that report
// NAME when clicked. The markup stays in the laid-out string, so the generator reserves each
// picture's room; the text blanks that placeholder and a child SpriteGraphic draws the pictures
// over it, animating pictures of several frames every 0.1 seconds.
//
// Picture names come from the text, which may hold chat from other players: only plain names
// (IsSheetPictureName) select pictures; a tag whose name reads as a path or an address gets
// none. Which tags a player may send stays the scripts' choice (they build the tags).
//
// TestClickInlineText: the click logger a text with links gets: writes "点击了 " and the link
// name to the engine log.
//
// Main thread only. Owned by its game object; the sprite graphic, its renderer and the asset
// are borrowed.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/ui_components.h"
#include "widgets/text/sprite_asset.h"
#include "widgets/text/sprite_graphic.h"

namespace widgets {

// The colour tag that opens a link of colour number `number`.
std::string_view LinkColorTag(int number);

// One link of a rich text: the vertex indexes of its text's first and last vertex, its name and
// its boxes in the text's local space, one per line the text spans.
struct TextHrefInfo {
  int startIndex = 0;
  int endIndex = 0;
  std::string name;
  std::vector<engine::Rect> boxes;
};

// The link rewriting shared by the rich texts: every link of `raw` (the coloured form when
// `colored`, else the plain form, always blue) becomes its colour tag, its text and "</color>";
// `links` gets one record per link. Returns the rewritten text (one builder shared by all
// texts).
const std::string& RewriteLinkMarkup(std::string_view raw, bool colored,
                                     std::vector<TextHrefInfo>& links);
// The link boxes over the mesh's vertices (a new box when a vertex lies left of the box) and
// their blue underlines, bands 0.2 × font size high on the box bottoms, made from the first four
// vertices of "_" laid out with the settings.
void AddLinkBoxes(engine::VertexHelper& vh, std::vector<TextHrefInfo>& links,
                  engine::TextGenerator& underline, const engine::TextGenerationSettings& settings,
                  int fontSize);
// The first box (links in order, boxes in order) that holds the point, or null.
const TextHrefInfo* LinkAt(const std::vector<TextHrefInfo>& links, engine::Vector2 local);
// The point of the screen position in the rectangle's local space (no camera: an overlay).
bool ScreenToLocal(const engine::Component& c, engine::Vector2 screen, engine::Vector2& local);

class InlieText : public engine::Text, public engine::IPointerHandler {
 public:
  using HrefInfo = TextHrefInfo;
  using HrefClickEvent = engine::UIEvent<std::string>;

  std::vector<InlineSpriteInfor> listSprite;
  engine::Handle<SpriteAsset> m_spriteAsset;
  std::vector<SpriteTagInfor> listTagInfor;
  engine::Handle<SpriteGraphic> m_spriteGraphic;
  engine::Handle<engine::CanvasRenderer> m_spriteCanvasRenderer;
  int AnimNum = 8;
  std::vector<int> m_AnimIndex;
  std::map<int, std::vector<SpriteTagInfor>> m_AnimSpiteTag;
  std::map<int, std::vector<InlineSpriteInfor>> m_AnimSpriteInfor;
  std::string m_OutputText;
  std::array<engine::UIVertex, 4> m_TempVerts{};
  engine::UIMeshData m_spriteMesh;
  float fTime = 0;
  int iIndex = 0;
  std::vector<HrefInfo> m_HrefInfos;

  HrefClickEvent& onHrefClick() { return m_OnHrefClick; }

  void OnEnable() override;
  void Update() override;
  // Rebuilds the mesh when the vertices were marked dirty since the last rebuild.
  void LateUpdate() override;
  void SetVerticesDirty() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
  // The link under a point in the text's local space: raises onHrefClick for the first box
  // (links in order, boxes in order) that holds it; false when none does.
  bool ClickAt(engine::Vector2 local);
  // Draws listSprite as the picture mesh on the sprite graphic.
  void DrawSprite();
  // The vertices handed to the renderer by the last mesh rebuild (the characters' quads, then
  // the underlines).
  const std::vector<engine::UIVertex>& drawnVertices() const;

 private:
  void ParsePictureTags();
  void ComputeQuads(const std::vector<engine::UIVertex>& verts);

  HrefClickEvent m_OnHrefClick;
  engine::TextGenerator m_generator;
  engine::TextGenerator m_underline;
  int m_rebuiltAt = -1;
  std::string m_rewrittenFrom;
};

class TestClickInlineText : public engine::Behaviour {
 public:
  void Awake() override;
  void OnEnable() override { m_listening = true; }
  void OnDisable() override { m_listening = false; }

 private:
  bool m_listening = false;
};

}  // namespace widgets
