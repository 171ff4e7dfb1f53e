// Camera: what renders the scene's objects to the screen, as the stand-in keeps it: orthographic
// or perspective, its orthographic size and field of view, and the projection between world
// points and screen pixels (Screen::width/height), which does not take rotation into account:
// cameras look along +z from their position. Its view and projection matrices (for shaders) do.
//
// Rendering (Render): the camera's image is drawn (the UI trees whose canvas names this camera,
// see UIRenderer), the command lists attached to it run, then the image effects of its object
// (components that are IImageEffect, enabled, in component order) pass the image along into the
// target texture (or the screen, when it has none). Work textures are temporaries, all given
// back before Render returns.
//
// Main thread only. A component of its game object; Camera::main borrows it. Command lists and
// the target texture are borrowed.
#pragma once

#include <map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/command_buffer.h"
#include "engine/component.h"
#include "engine/graphics.h"
#include "engine/handle.h"
#include "engine/math.h"
#include "engine/matrix4x4.h"
#include "engine/object_template.h"

namespace engine {

// A component on a camera's object that processes the camera's image: reads `source`, writes
// `destination` (null: the screen).
class IImageEffect {
 public:
  virtual ~IImageEffect() = default;
  virtual void OnRenderImage(RenderTexture* source, RenderTexture* destination) = 0;
};

enum class DepthTextureMode { None = 0, Depth = 1 };

class Camera : public Behaviour, public ITemplateData {
 public:
  // The object name that makes a camera the main camera.
  static constexpr std::string_view kMainCameraName = "Main Camera";

  bool orthographic = true;
  // Half the height of the view in world units (orthographic).
  float orthographicSize = 5;
  // Vertical field of view in degrees (perspective).
  float fieldOfView = 60;
  // Distances of the near and far clipping planes.
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  // Width / height of the view: the pixel size's until set.
  float aspect() const;
  void set_aspect(float value) { m_aspect = value; }
  // Where the camera renders: a render texture (borrowed), or the screen when null. A camera
  // with one renders into it at the end of each frame (LateUpdate).
  Handle<RenderTexture> targetTexture;
  DepthTextureMode depthTextureMode = DepthTextureMode::None;
  // The target texture's size, else the screen's.
  int pixelWidth() const;
  int pixelHeight() const;

  // Attached lists run at their point of each Render; the same list is attached once per point.
  void AddCommandBuffer(CameraEvent evt, CommandBuffer* buffer);
  void RemoveCommandBuffer(CameraEvent evt, CommandBuffer* buffer);
  std::vector<CommandBuffer*> GetCommandBuffers(CameraEvent evt) const;
  // Detaches every list from every point.
  void RemoveAllCommandBuffers() { m_commandBuffers.clear(); }
  int commandBufferCount() const;
  // Renders one image (see above).
  void Render();

  // The first active and enabled camera on an object named "Main Camera", or null.
  static Camera* main();

  // World point to screen pixels (origin lower left, z = distance along the view); the inverse
  // takes the screen point's z as that distance. A perspective camera maps points at a distance
  // of 0 or less as if they were at distance 1.
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Vector3 ScreenToWorldPoint(Vector3 screen) const;

  // View space (right-handed, looking down -z, no scale) from world space, and view space to clip
  // space (depth -1..1; see GL::GetGPUProjectionMatrix in engine/shader_globals.h for the
  // device's). Unlike the screen projection above these take the camera's rotation into account.
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 projectionMatrix() const;

  // Renders when there is a target texture.
  void LateUpdate() override;

  void ReadTemplateData(const nlohmann::json& data) override;
  void CopyFrom(const Component& source, CloneMap& map) override;

 private:
  // Screen pixels per world unit at that distance from the camera.
  float PixelsPerUnit(float distance) const;
  void RunCommandBuffers(CameraEvent evt, RenderTexture* image);

  std::map<CameraEvent, std::vector<CommandBuffer*>> m_commandBuffers;
  float m_aspect = 0;
};

}  // namespace engine
