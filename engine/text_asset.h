// TextAsset and Shader: text and byte assets of content packages (scripts, configuration files,
// lists), and shaders, which here are only their name and source text.
//
// Main thread only. An asset loaded from a content package is owned by that package until it is
// unloaded; one made with std::make_unique is owned by its maker.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace engine {

class TextAsset final : public Object {
 public:
  explicit TextAsset(std::string name, std::vector<std::uint8_t> bytes = {})
      : Object(Kind::Plain, std::move(name)), m_bytes(std::move(bytes)) {}

  std::span<const std::uint8_t> bytes() const { return m_bytes; }
  // The bytes as text (UTF-8, as stored).
  std::string_view text() const {
    return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()};
  }

 protected:
  std::unique_ptr<Object> CopyPlain() const override {
    return std::make_unique<TextAsset>(name(), m_bytes);
  }

 private:
  std::vector<std::uint8_t> m_bytes;
};

class Shader final : public Object {
 public:
  explicit Shader(std::string name, std::string source = {})
      : Object(Kind::Plain, std::move(name)), m_source(std::move(source)) {}
  const std::string& source() const { return m_source; }

 protected:
  std::unique_ptr<Object> CopyPlain() const override {
    return std::make_unique<Shader>(name(), m_source);
  }

 private:
  std::string m_source;
};

}  // namespace engine
