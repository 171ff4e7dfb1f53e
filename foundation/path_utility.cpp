#include "foundation/path_utility.h"

#include <initializer_list>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/layer_mask.h"

namespace foundation {

std::string PathUtility::ConfDir() { return engine::Application::dataPath() + "/../conf"; }
std::string PathUtility::enemy_formation() {
  return engine::Application::dataPath() + "/../enemy_formation.xml";
}
std::string PathUtility::obstacle_formation() {
  return engine::Application::dataPath() + "/../obstacle_formation.xml";
}

std::string PathUtility::GetConfPath(std::string_view filePath) {
  return ConfDir() + "/" + std::string(filePath);
}

std::string PathUtility::GetXmlPath(std::string_view file) {
  return ConfDir() + "/data_xml/" + std::string(file) + ".xml";
}

std::string PathUtility::GetDefaultLanguages(int p_lanuage) {
  const char* name = "English";
  if (p_lanuage == static_cast<int>(ELanguage::Chinese)) name = "Chinese";
  return ConfDir() + "/data_language/" + name + "/language.xml";
}

int LayerUtility::Cached(int& slot, std::string_view name) {
  if (slot == -1) slot = engine::LayerMask::NameToLayer(name);
  return slot;
}

int LayerUtility::UserLayer() { return Cached(mUserLayer, "User"); }
int LayerUtility::PlayerLayer() { return Cached(mPlayerLayer, "Player"); }
int LayerUtility::NpcLayer() { return Cached(mNpcLayer, "NPC"); }
int LayerUtility::ObjectLayer() { return Cached(mObjectLayer, "Object"); }
int LayerUtility::PointToObjectLayer() { return Cached(mPointToObjectLayer, "PointToObject"); }
int LayerUtility::TerrainLayer() { return Cached(mTerrainLayer, "Terrain"); }

void LayerUtility::ResetForTesting() {
  for (int* slot : {&mUserLayer, &mPlayerLayer, &mNpcLayer, &mObjectLayer, &mPointToObjectLayer,
                    &mTerrainLayer})
    *slot = -1;
}

void LayerUtility::SetObjLayer(engine::Transform* node, int layer, bool recursively) {
  if (node == nullptr || !node->IsAlive()) return;
  node->gameObject()->set_layer(layer);
  if (!recursively) return;
  for (engine::Transform* child : node->children()) SetObjLayer(child, layer, true);
}

}  // namespace foundation
