// Two further ways of putting sheet pictures into UI text:
// - InlieSpriteText with SpriteGraphicManager: texts of one screen share a single picture layer.
//   Each text lays out, blanks its placeholders and computes its picture quads (size × width
//   wide, size high) in the manager's space; the manager gathers the quads of every active such
//   text, animates them and draws them as one mesh every 0.1 seconds, so pictures follow texts
//   that moved and vanish with texts that went. Links take the plain form
//   "<a href=NAME>TEXT</a>" and are always blue.
// - InlineSpriteManager: beside a plain UI text, takes pictures by number ("<sprite=N/>"), each
//   replaced by four spaces, and draws them on a child SpriteGraphic.
// Picture names from the text select pictures only when they are plain names
// (IsSheetPictureName). TestClickInlineSpriteText logs link clicks; TextInlineSpriteDemo runs
// its manager's SaveTextfor at start.
//
// Main thread only. Components belong to their game objects; managers, graphics and assets are
// borrowed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/handle.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/text_generator.h"
#include "engine/ui/ui_components.h"
#include "widgets/text/inline_text_base.h"
#include "widgets/text/sprite_asset.h"
#include "widgets/text/sprite_graphic.h"

namespace widgets {

class SpriteGraphicManager;

class InlieSpriteText : public InlineTextBase {
 public:
  InlieSpriteText() : InlineTextBase(false) {}

  engine::Handle<SpriteGraphicManager> m_SGManager;
  std::vector<std::vector<SpriteTagInfor>> m_AnimSpiteTag;
  std::optional<std::vector<std::vector<InlineSpriteInfor>>> m_AnimSpriteInfor;
  std::optional<std::vector<engine::UIVertex>> _OldVerts;

  void OnEnable() override;
  void SetVerticesDirty() override;
  void OnPopulateMesh(engine::VertexHelper& vh) override;
  // Recomputes the picture quads from the last drawn vertices, when there are any.
  void UpdateSpriteInfor();

 private:
  void ComputeQuads(const std::vector<engine::UIVertex>& verts);
};

class SpriteGraphicManager : public engine::Behaviour {
 public:
  std::vector<InlineSpriteInfor> listSprite;
  int AnimNum = 8;
  std::optional<std::vector<std::vector<InlineSpriteInfor>>> m_AnimSpriteInfor;
  float fTime = 0;
  int iIndex = 0;

  // Gathers the quads of every active InlieSpriteText and draws them.
  void UpdateSpriteInfor();
  void DrawSprite();
  void Update() override;
};

class InlineSpriteManager : public engine::Behaviour {
 public:
  engine::Handle<engine::Text> m_text;
  engine::TextGenerator m_textGenerator;
  engine::TextGenerationSettings m_textSetting;
  engine::Handle<SpriteGraphic> m_spriteGraphic;
  engine::Handle<engine::CanvasRenderer> m_spriteCanvasRenderer;
  engine::Handle<SpriteAsset> m_spriteAsset;
  std::vector<InlineSpriteInfor> listSprite;
  std::string dealText;

  void Awake() override;
  void SaveTextfor();
  // Appends the text with every "<sprite=N/>" replaced by four spaces and a picture of ID N
  // over them (one picture per tag, in order), then draws the pictures. A tag without "/>" and
  // what follows it stay as they are; a tag whose number does not read gets no picture.
  void DealTextInfor(std::string value);

 private:
  void Draw();
};

class TestClickInlineSpriteText : public engine::Behaviour {
 public:
  void Awake() override;
  void OnEnable() override { m_listening = true; }
  void OnDisable() override { m_listening = false; }

 private:
  bool m_listening = false;
};

class TextInlineSpriteDemo : public engine::Behaviour {
 public:
  engine::Handle<InlineSpriteManager> lsManager;
  void Start() override {
    if (lsManager) lsManager->SaveTextfor();
  }
};

}  // namespace widgets
