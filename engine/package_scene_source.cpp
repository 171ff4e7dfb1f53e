#include "engine/package_scene_source.h"

#include <cctype>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/asset_bundle.h"
#include "engine/json_parse.h"
#include "engine/log.h"
#include "engine/object_template.h"

namespace engine {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string_view StripExtension(std::string_view path) {
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return path;
  return path.substr(0, dot);
}

bool NamesScene(std::string_view name, std::string_view path) {
  if (EqualsNoCase(name, path) || EqualsNoCase(name, StripExtension(path))) return true;
  auto slash = path.rfind('/');
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return EqualsNoCase(name, StripExtension(file));
}

}  // namespace

PackageSceneSource& PackageSceneSource::Instance() {
  static PackageSceneSource* source = new PackageSceneSource();  // lives for the whole process
  return *source;
}

AssetBundle* PackageSceneSource::FindScene(std::string_view name, std::string* scenePath) {
  if (name.empty()) return nullptr;
  for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles()) {
    if (!b->isStreamedSceneAssetBundle()) continue;
    for (const std::string& path : b->GetAllScenePaths()) {
      if (NamesScene(name, path)) {
        if (scenePath) *scenePath = path;
        return b;
      }
    }
  }
  return nullptr;
}

bool PackageSceneSource::HasScene(std::string_view name) const {
  return FindScene(name, nullptr) != nullptr;
}

void PackageSceneSource::BuildScene(std::string_view name) {
  std::string path;
  AssetBundle* bundle = FindScene(name, &path);
  std::vector<std::uint8_t> bytes;
  if (!bundle || !bundle->ReadSceneData(path, &bytes)) {
    Debug::LogError("Scene '" + std::string(name) +
                    "' is no longer in an open content package; it is left empty");
    return;
  }
  Result<nlohmann::json> parsed =
      ParseJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                kContentJsonDepth);
  const nlohmann::json doc = parsed ? std::move(*parsed) : nlohmann::json();
  auto roots = doc.is_object() ? doc.find("roots") : doc.end();
  if (!doc.is_object() || roots == doc.end() || !roots->is_array()) {
    Debug::LogError("Scene '" + path + "' of content package " + bundle->packageName() +
                    " is broken: no \"roots\" list");
    return;
  }
  for (const auto& root : *roots) {
    if (Result<GameObject*> built = ObjectTemplate::Build(root, nullptr); !built)
      Debug::LogError("Scene '" + path + "': " + built.message());
  }
}

}  // namespace engine
