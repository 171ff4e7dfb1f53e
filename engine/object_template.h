// Object templates described as data: a game object tree written as JSON, built into game
// objects with components made by type name through the component factory
// (engine/component_registry.h). Content packages store their GameObject assets and their
// scenes' root objects this way.
//
//   {"name": "p_loginPanel", "active": true, "layer": 5,
//    "components": [{"type": "PanelRoot", "data": {"title": "Login"}}],
//    "children": [{"name": "bg", "components": [{"type": "Image"}]}]}
//
// Every key is optional ("name" defaults to "GameObject"). A component class that wants the
// "data" of its entry implements ITemplateData; "Transform" entries are skipped (every object
// has one). A type name the factory does not know makes the whole build fail with a clear error
// (ContentCode::kTemplate..., engine/content_code.h).
//
// Main thread only. Built objects belong to the engine like any game object; the pointer is
// borrowed.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/content_code.h"
#include "engine/result.h"

namespace engine {

class GameObject;
class Transform;

// Implemented by components that read settings from their template entry.
class ITemplateData {
 public:
  virtual ~ITemplateData() = default;
  virtual void ReadTemplateData(const nlohmann::json& data) = 0;
};

class ObjectTemplate {
 public:
  // Deepest nesting of children a template may have.
  static constexpr int kMaxDepth = 64;

  // Builds the tree under `parent` (or at the top of the active scene) and returns its root. Fails
  // (and leaves nothing behind) for a template that is not an object or not of the template's
  // shape (kTemplateMalformed), nests deeper than kMaxDepth (kTemplateTooDeep), or names an
  // unknown component type (kTemplateUnknownComponent); text that is not JSON is kTemplateNotJson.
  [[nodiscard]] static Result<GameObject*> Build(const nlohmann::json& tmpl, Transform* parent);
  [[nodiscard]] static Result<GameObject*> BuildFromText(std::string_view json, Transform* parent);
};

}  // namespace engine
