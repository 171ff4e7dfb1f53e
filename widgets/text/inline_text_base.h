// InlineTextBase: what the picture texts InlieText and InlieSpriteText share. Their text's links
// are rewritten into m_OutputText whenever the vertices are marked dirty, or at the next
// LateUpdate when the text was written without marking them (a layout's data, a widget
// operation); the mesh is rebuilt once per marking; m_OutputText is laid out in the text's
// rectangle; its picture tags are found with their frames; a click on a link raises onHrefClick
// with the link's name.
//
// Main thread only. The sprite graphic and the asset are borrowed.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/ui_components.h"
#include "widgets/text/rich_markup.h"
#include "widgets/text/sprite_asset.h"
#include "widgets/text/sprite_graphic.h"

namespace widgets {

// One link of a rich text: the vertex indexes of its text's first and last vertex, its name and
// its boxes in the text's local space, one per line the text spans.
struct TextHrefInfo {
  int startIndex = 0;
  int endIndex = 0;
  std::string name;
  std::vector<engine::Rect> boxes;
};

// The colour tag that opens a link of colour number `number`.
std::string_view LinkColorTag(int number);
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

// One mesh of the pictures' quads, in order (two triangles per quad).
engine::UIMeshData PictureMesh(const std::vector<InlineSpriteInfor>& sprites);
// The same, built into `mesh` over what it held (its storage is reused).
void BuildPictureMesh(const std::vector<InlineSpriteInfor>& sprites, engine::UIMeshData& mesh);

class InlineTextBase : public engine::Text, public engine::IPointerHandler {
 public:
  using HrefInfo = TextHrefInfo;
  using HrefClickEvent = engine::UIEvent<std::string>;

  engine::Handle<SpriteAsset> m_spriteAsset;
  engine::Handle<SpriteGraphic> m_spriteGraphic;
  std::string m_OutputText;
  std::array<engine::UIVertex, 4> m_TempVerts{};
  std::vector<HrefInfo> m_HrefInfos;

  HrefClickEvent& onHrefClick() { return m_onHrefClick; }
  // Rebuilds the mesh when the vertices were marked dirty since the last rebuild.
  void LateUpdate() override;
  void OnPointer(engine::PointerEvent kind, const engine::PointerEventData& data) override;
  // The link under a point in the text's local space: raises onHrefClick for the first box
  // (links in order, boxes in order) that holds it; false when none does.
  bool ClickAt(engine::Vector2 local);

 protected:
  // `coloredLinks`: links take the coloured form (else the plain one, always blue).
  explicit InlineTextBase(bool coloredLinks) : m_coloredLinks(coloredLinks) {}

  // Rewrites the text's links into m_OutputText (done whenever the vertices are marked dirty).
  void RewriteText();
  // Calls f(match, character index, character count) for each picture tag of m_OutputText whose
  // name is a plain sheet-picture name (IsSheetPictureName); none without an asset.
  template <class F>
  void ForEachPictureTag(F&& f) const {
    if (!m_spriteAsset) return;
    const std::string_view out = m_OutputText;
    for (auto m = FindPictureTag(out, 0); m; m = FindPictureTag(out, m->position + m->length)) {
      if (!IsSheetPictureName(m->name)) continue;
      f(*m, engine::TextGenerator::CharacterIndex(out, m->position),
        engine::TextGenerator::CharacterCount(out.substr(m->position, m->length)));
    }
  }
  // The frames of a picture tag: every picture of the asset whose name contains `name`.
  std::vector<SpriteTagInfor> PictureFrames(std::string_view name, int index, engine::Vector2 size,
                                            int length) const;
  // Clears vh and lays m_OutputText out in the text's rectangle with `settings` (filled here):
  // the generator's vertices, or null when there is no font.
  const std::vector<engine::UIVertex>* LayOut(engine::VertexHelper& vh,
                                              engine::TextGenerationSettings& settings);
  // The link boxes and underlines over the mesh laid out with `settings`.
  void AddLinks(engine::VertexHelper& vh, const engine::TextGenerationSettings& settings);

 private:
  bool m_coloredLinks;
  HrefClickEvent m_onHrefClick;
  engine::TextGenerator m_generator;
  engine::TextGenerator m_underline;
  int m_rebuiltAt = -1;
  std::string m_rewrittenFrom;
};

}  // namespace widgets
