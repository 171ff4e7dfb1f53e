#include "assets/asset_bundle_map.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/log.h"
#include "engine/web_request.h"

namespace assets {
namespace {

std::string MapFilePath(std::string_view root) {
  std::filesystem::path path(root);
  path /= std::string(AssetBundleMap::FILE_NAME) + ".txt";
  return path.string();
}

std::string Slashed(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

std::string AssetBundleMap::Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool AssetBundleMap::IsPathInsideRoot(std::string_view relPath) {
  if (relPath.empty() || relPath.front() == '/' || relPath.front() == '\\') return false;
  if (relPath.find('\0') != std::string_view::npos) return false;
  int depth = 0;
  std::size_t start = 0;
  while (start <= relPath.size()) {
    std::size_t end = relPath.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relPath.size();
    std::string_view segment = relPath.substr(start, end - start);
    if (segment == "..") {
      if (--depth < 0) return false;
    } else if (!segment.empty() && segment != ".") {
      ++depth;
    }
    start = end + 1;
  }
  return true;
}

void AssetBundleMap::ParseLine(std::string_view line, AssetBundleMap& map) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.empty()) return;

  std::string_view fields[2];
  int count = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = line.find(':', start);
    std::string_view field = line.substr(
        start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
    if (count < 2) fields[count] = field;
    ++count;
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (count != 2) {
    engine::Debug::LogError("==== readLine Error " + std::string(line));
    if (count < 2) return;
  }

  std::string_view assetPath = fields[0];
  std::string_view abPath = fields[1];
  if (!IsPathInsideRoot(abPath)) {
    engine::Debug::LogError("==== readLine Error, package path leaves the package root: " +
                            std::string(line));
    return;
  }

  std::size_t lastDot = assetPath.rfind('.');
  std::string_view keyPart =
      lastDot == std::string_view::npos ? assetPath : assetPath.substr(0, lastDot);
  std::size_t lastSlash = assetPath.find_last_of('/');
  std::size_t nameStart = lastSlash == std::string_view::npos ? 0 : lastSlash + 1;
  std::string extension;
  if (lastDot != std::string_view::npos && lastDot >= nameStart) {
    extension = std::string(assetPath.substr(lastDot));
  }

  std::string key = forceLower ? Lower(keyPart) : std::string(keyPart);
  map.map[std::move(key)] = AssetPathInfo{std::string(abPath), std::move(extension)};
}

bool AssetBundleMap::LoadTxt(std::string_view root, AssetBundleMap& map) {
  if (forceLower) engine::Debug::LogWarning("====AssetBundleMap forceLower");
  std::string path = MapFilePath(root);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::system_error(errno ? errno : ENOENT, std::generic_category(), "cannot open " + path);
  }
  std::string line;
  while (std::getline(in, line)) ParseLine(line, map);
  return true;
}

void AssetBundleMap::ParseText(std::string_view text, AssetBundleMap& map) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    ParseLine(text.substr(start, end - start), map);
    start = end + 1;
  }
}

engine::Routine AssetBundleMap::LoadFromWeb(std::string root, std::shared_ptr<AssetBundleMap> map) {
  std::string url = root + "/" + std::string(FILE_NAME) + ".txt";
  std::unique_ptr<engine::WebRequest> request = engine::WebRequest::Get(url);
  co_await *request->SendWebRequest();
  if (request->result() != engine::WebRequest::Result::Success) {
    engine::Debug::LogError("load bundle map failed:" + url + "," + request->error());
    co_return;
  }
  if (map) ParseText(request->text(), *map);
}

bool AssetBundleMap::SaveLines(std::string_view root,
                               const std::vector<std::pair<std::string, std::string>>& lines) {
  std::string path = MapFilePath(root);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    engine::Debug::LogError("AssetBundleMap.SaveTxt cannot write " + path);
    return false;
  }
  for (const auto& [asset, package] : lines) {
    out << Slashed(asset) << ':' << Slashed(package) << '\n';
  }
  out.flush();
  if (!out) {
    engine::Debug::LogError("AssetBundleMap.SaveTxt cannot write " + path);
    return false;
  }
  return true;
}

bool AssetBundleMap::GetAbPath(std::string_view assetPath, std::string& abPath,
                               std::string& assetName) const {
  std::string lowered = forceLower ? Lower(assetPath) : std::string();
  std::string_view key = forceLower ? std::string_view(lowered) : assetPath;
  auto it = map.find(key);
  if (it == map.end()) {
    abPath.clear();
    assetName.clear();
    return false;
  }
  abPath = it->second.abPath;
  assetName.assign(key);
  assetName += it->second.extension;
  return true;
}

const std::string* AssetBundleMap::GetBundle(std::string_view assetPath) const {
  auto it = forceLower ? map.find(std::string_view(Lower(assetPath))) : map.find(assetPath);
  return it == map.end() ? nullptr : &it->second.abPath;
}

}  // namespace assets
