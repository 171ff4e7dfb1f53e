// Camera: what renders the scene's objects to the screen, as the stand-in keeps it: orthographic
// or perspective, its orthographic size and field of view, and the projection between world
// points and screen pixels (Screen::width/height). Rotation is not taken into account: cameras
// look along +z from their position.
//
// Main thread only. A component of its game object; Camera::main borrows it.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/object_template.h"

namespace engine {

class Camera : public Behaviour, public ITemplateData {
 public:
  // The object name that makes a camera the main camera.
  static constexpr std::string_view kMainCameraName = "Main Camera";

  bool orthographic = true;
  // Half the height of the view in world units (orthographic).
  float orthographicSize = 5;
  // Vertical field of view in degrees (perspective).
  float fieldOfView = 60;
  // The texture it renders into (borrowed); none: the screen.
  Handle<RenderTexture> targetTexture;

  // The first active and enabled camera on an object named "Main Camera", or null.
  static Camera* main();

  // World point to screen pixels (origin lower left, z = distance along the view); the inverse
  // takes the screen point's z as that distance. A perspective camera maps points at a distance
  // of 0 or less as if they were at distance 1.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  // Screen pixels per world unit at that distance from the camera.
  float PixelsPerUnit(float distance) const;
};

}  // namespace engine
