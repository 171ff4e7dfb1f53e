// Material and Mesh: the engine's render assets as far as this host needs them. Nothing is drawn:
// a material or a mesh is a named plain object (loaded from a package entry of type Material or
// Mesh, or made directly); copies (Object::Instantiate) share nothing with their original but
// the name.
//
// Main thread only, like every object. The package that loaded one owns it (see
// engine/asset_bundle.h); one made with std::make_unique is owned by its maker.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "engine/object.h"

namespace engine {

class Material final : public Object {
 public:
  explicit Material(std::string name = {}) : Object(Kind::Plain, std::move(name)) {}

 protected:
  std::unique_ptr<Object> CopyPlain() const override { return std::make_unique<Material>(name()); }
};

class Mesh final : public Object {
 public:
  explicit Mesh(std::string name = {}) : Object(Kind::Plain, std::move(name)) {}

 protected:
  std::unique_ptr<Object> CopyPlain() const override { return std::make_unique<Mesh>(name()); }
};

}  // namespace engine
