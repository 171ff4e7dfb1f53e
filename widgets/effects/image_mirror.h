// ImageMirror: a mesh effect beside a UI image that squeezes the image's mesh into one half (or
// one quarter) of the rectangle and appends a mirrored copy, so half of a symmetric picture
// shows whole; it also reports the doubled layout sizes. CircleImage: an image that draws its
// sprite as a filled disc or pie slice of triangle segments.
//
// Main thread only. Components owned by their game objects; the image is found on the same
// object each time.
#pragma once

#include <vector>

#include "engine/object_template.h"
#include "engine/ui/canvas_renderer.h"
#include "engine/ui/ui_components.h"

namespace widgets {

class ImageMirror : public engine::BaseMeshEffect, public engine::ITemplateData {
 public:
  enum class MirrorModeType {
    Horizontal = 0,
    Vertical = 1,
    Quarter = 2,
    HorizontalInverse = 3,
    VerticalInverse = 4
  };

  MirrorModeType MirrorMode() const { return mirrorMode; }
  // A different mode marks the graphic's vertices dirty.
  void set_MirrorMode(MirrorModeType mode);

  void ModifyMesh(engine::VertexHelper& vh) override;
  void OnEnable() override;

  // Layout element.
  float minWidth() const { return 0; }
  float minHeight() const { return 0; }
  float flexibleWidth() const { return -1; }
  float flexibleHeight() const { return -1; }
  int layoutPriority() const { return 0; }
  float preferredWidth() const;
  float preferredHeight() const;
  void CalculateLayoutInputHorizontal() {}
  void CalculateLayoutInputVertical() {}
  void SetNativeSize();

  // The transformation of a triangle list for `image` (Algorithms); false when it gives no
  // result (the mesh stays as the image built it).
  bool Transform(std::vector<engine::UIVertex>& verts, const engine::Image& image) const;

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

  MirrorModeType mirrorMode = MirrorModeType::Horizontal;

 private:
  engine::Image* image() const;
};

class CircleImage : public engine::Image {
 public:
  int SegmentCount() const { return segmentCount; }
  // A different count marks the vertices dirty.
  void set_SegmentCount(int count);

  void OnPopulateMesh(engine::VertexHelper& vh) override;
  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const engine::Component& source, engine::CloneMap& map) override;

  int segmentCount = 36;
  int fillPercent = 100;
};

}  // namespace widgets
