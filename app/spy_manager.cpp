#include "app/spy_manager.h"

#include <pugixml.hpp>

#include <cstring>
#include <filesystem>

#include "app/resources_path.h"

namespace app {

namespace {

void Collect(const pugi::xml_node& node, std::map<std::string, std::string, std::less<>>& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (std::strcmp(child.name(), "param") == 0 && child.first_attribute()) {
      out.emplace(child.attribute("key").value(), child.attribute("value").value());
    }
    Collect(child, out);
  }
}

}  // namespace

void SpyManager::Init() { InitFromFile(ResourcesPath::localPath() + std::string(kFileName)); }

void SpyManager::InitFromFile(const std::string& path) {
  spyDic.emplace();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  pugi::xml_document doc;
  // A document that breaks off keeps the elements parsed before the fault.
  doc.load_file(path.c_str());
  Collect(doc, *spyDic);
  PrintAll();
}

std::string SpyManager::GetValue(std::string_view key) const {
  if (!spyDic) return {};
  auto it = spyDic->find(key);
  return it == spyDic->end() ? std::string() : it->second;
}

bool SpyManager::IsTrue(std::string_view key) const { return GetValue(key) == "1"; }

}  // namespace app
