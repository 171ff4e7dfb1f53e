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
#include "widgets/text/inline_text_base.h"
#include "widgets/text/sprite_asset.h"
#include "widgets/text/sprite_graphic.h"

namespace widgets {

class InlieText : public InlineTextBase {
 public:
  InlieText() : InlineTextBase(true) {}

  std::vector<InlineSpriteInfor> listSprite;
  std::vector<SpriteTagInfor> listTagInfor;
  engine::Handle<engine::CanvasRenderer> m_spriteCanvasRenderer;
  int AnimNum = 8;
  std::vector<int> m_AnimIndex;
  std::map<int, std::vector<SpriteTagInfor>> m_AnimSpiteTag;
  std::map<int, std::vector<InlineSpriteInfor>> m_AnimSpriteInfor;
  engine::UIMeshData m_spriteMesh;
  float fTime = 0;
  int iIndex = 0;

  void OnEnable() override;
  void Update() override;
  void SetVerticesDirty() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;
  // Draws listSprite as the picture mesh on the sprite graphic.
  void DrawSprite();
  // The vertices handed to the renderer by the last mesh rebuild (the characters' quads, then
  // the underlines).
  const std::vector<engine::UIVertex>& drawnVertices() const;

 private:
  void ParsePictureTags();
  void ComputeQuads(const std::vector<engine::UIVertex>& verts);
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
