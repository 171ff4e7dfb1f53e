// AssetConst: names shared by the package build and the client's package loaders.
//
// Constants only; any thread.
#pragma once

#include <string>
#include <string_view>

namespace assets {

struct AssetConst {
  // Name of the package folder under the local package path.
  static constexpr std::string_view PackageFolder = "AssetBundle";
  // Extension of package files.
  static constexpr std::string_view BundleExtensions = ".bundle";
  // Extension that marks shader assets inside the shader package.
  static constexpr std::string_view ShaderExtensions = ".shader";
  // Path of the shader package under a package root: "shader/shader.bundle".
  static std::string ShaderBundleName() { return "shader/shader" + std::string(BundleExtensions); }
};

}  // namespace assets
