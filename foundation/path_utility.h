// PathUtility: configuration paths below the application data folder ("<data>/../conf") and the
// two formation files beside it; LayerUtility: the engine's numbers of the named layers, cached.
//
// Main thread only (they read the engine's application facts and layer table).
#pragma once

#include <string>
#include <string_view>

#include "engine/transform.h"

namespace foundation {

enum class ELanguage : int { English = 1, Chinese = 2 };

class PathUtility {
 public:
  static std::string ConfDir();             // data path + "/../conf"
  static std::string enemy_formation();     // data path + "/../enemy_formation.xml"
  static std::string obstacle_formation();  // data path + "/../obstacle_formation.xml"

  // "{ConfDir}/{filePath}"
  static std::string GetConfPath(std::string_view filePath);
  // "{ConfDir}/data_xml/{file}.xml"
  static std::string GetXmlPath(std::string_view file);
  // "{ConfDir}/data_language/{name}/language.xml" with the ELanguage name of p_lanuage, English
  // for any other number.
  static std::string GetDefaultLanguages(int p_lanuage);
};

class LayerUtility {
 public:
  // The layers "User", "Player", "NPC", "Object", "PointToObject" and "Terrain"; -1 (looked up
  // again next time) while the engine lacks the name.
  static int UserLayer();
  static int PlayerLayer();
  static int NpcLayer();
  static int ObjectLayer();
  static int PointToObjectLayer();
  static int TerrainLayer();
  // Sets the layer of the node's scene object and, when `recursively`, of every descendant
  // (inactive ones included); nothing for an absent node.
  static void SetObjLayer(engine::Transform* node, int layer, bool recursively);

  // Forgets the cached layer numbers.
  static void ResetForTesting();

 private:
  static int Cached(int& slot, std::string_view name);
  static inline int mUserLayer = -1;
  static inline int mPlayerLayer = -1;
  static inline int mNpcLayer = -1;
  static inline int mObjectLayer = -1;
  static inline int mPointToObjectLayer = -1;
  static inline int mTerrainLayer = -1;
};

}  // namespace foundation
