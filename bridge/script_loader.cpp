#include "bridge/script_loader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace bridge {
namespace {

ScriptLoader* g_current = nullptr;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(buffer).str();
}

}  // namespace

ScriptLoader::ScriptLoader(bool makeCurrent) : m_IsCurrent(makeCurrent) {
  if (makeCurrent) {
    m_Previous = g_current;
    g_current = this;
  }
}

ScriptLoader::~ScriptLoader() {
  if (m_IsCurrent && g_current == this) g_current = m_Previous;
}

ScriptLoader* ScriptLoader::Current() { return g_current; }

void ScriptLoader::AddSearchBundle(std::string name,
                                   std::shared_ptr<const IScriptPackage> package) {
  m_Bundles[Lower(name)] = std::move(package);
}

bool ScriptLoader::HasSearchBundle(std::string_view name) const {
  return m_Bundles.find(Lower(name)) != m_Bundles.end();
}

void ScriptLoader::AddSearchPath(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  if (std::find(m_SearchPaths.begin(), m_SearchPaths.end(), dir) == m_SearchPaths.end())
    m_SearchPaths.push_back(std::move(dir));
}

std::string ScriptLoader::ModuleFileName(std::string_view moduleName) {
  std::string name(moduleName);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0) return name;
  std::replace(name.begin(), name.end(), '.', '/');
  return name + ".lua";
}

std::optional<ScriptLoader::Script> ScriptLoader::ReadFile(std::string_view fileName) const {
  std::string file(fileName);
  while (!file.empty() && file.front() == '/') file.erase(0, 1);
  if (!m_Bundles.empty()) {
    std::string key = "lua";
    std::string entry = file;
    if (auto slash = file.rfind('/'); slash != std::string::npos) {
      std::string folder = file.substr(0, slash);
      std::replace(folder.begin(), folder.end(), '/', '_');
      key += "_" + Lower(folder);
      entry = file.substr(slash + 1);
    }
    if (auto it = m_Bundles.find(key); it != m_Bundles.end() && it->second) {
      if (auto bytes = it->second->ReadScript(entry))
        return Script{std::move(*bytes), key + "/" + entry};
    }
  }
  for (const auto& dir : m_SearchPaths) {
    std::string path = dir + file;
    if (auto bytes = ReadWholeFile(path)) return Script{std::move(*bytes), path};
  }
  return std::nullopt;
}

}  // namespace bridge
