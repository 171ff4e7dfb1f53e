// Where content lives: the platform the client runs as, the name of the platform's package folder
// and its derived folder names, the loader switches and the asset-kind folders (inside the content
// packages for the Bundle* fields, else asset paths of the authoring project, which are also the
// bundle map's keys).
//
// Main thread only: plain statics that live for the whole run. The start-up sets Platform before
// anything reads it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/application.h"

namespace app {

enum class ELoaderType : std::int32_t {
  LoaderType_Local = 0,        // loose files of the authoring project
  LoaderType_AssetBundle = 1,  // content packages
  LoaderType_www = 2,          // web
};

enum class EGameConfigLoaderType : std::int32_t { FromXml = 0, FromDat = 1 };

enum class AssetPathType : std::int32_t {
  Type_Default = 0,
  Type_StreamingAssets = 1,
  Type_StreamingAssetsBundle = 2,
  Type_Local = 3,
  Type_LocalBundle = 4,
  Type_RunAssets = 5,
};

class ResourcesSetting {
 public:
  // The platform set by the start-up. Read before any set, it logs the error "ResourcesSetting.
  // Platform not set value. Please set value befor use, set <running platform>" once and takes
  // the running platform from then on.
  static engine::RuntimePlatform Platform();
  static void SetPlatform(engine::RuntimePlatform platform);

  // Where configuration files and the script protocol folder are read: under the local package
  // folder (LoaderType_AssetBundle) or the authoring project (LoaderType_Local).
  static inline ELoaderType TempLoaderType = ELoaderType::LoaderType_AssetBundle;
  // The loader for non-URL loads and the package-or-project branch of the loaders.
  static inline ELoaderType LoaderType = ELoaderType::LoaderType_AssetBundle;
  static inline EGameConfigLoaderType GameConfigLoaderType = EGameConfigLoaderType::FromDat;
  static inline AssetPathType pathType = AssetPathType::Type_RunAssets;

  static constexpr std::string_view ScenePath = "Assets/Scenes/level_process/";
  static constexpr std::string_view SceneRoot_Low = "_res";
  static constexpr std::string_view SceneRoot_Medium = "_medium";
  static constexpr std::string_view SceneRoot_High = "_high";
  static constexpr std::string_view SceneRoot_Scene = "scene_root";

  static inline std::string BundleExtensions = ".bundle";

  // The subfolder of the effect, spine and object templates, and the scene-object subfolder of
  // the actor parts; they match the asset paths of the packed content.
  static constexpr std::string_view TemplateSubFolder = "prefab";
  static constexpr std::string_view SceneObjectSubFolder = "sceneobject";

  // Asset-kind folders inside the content packages.
  static inline std::string BundleFxFolder = "particle";
  static inline std::string BundleSpineFolder = "spine";
  static inline std::string BundleSceneFolder = "scene";
  static inline std::string BundleCinemaFolder = "cinema";
  static inline std::string BundleVedioFolder = "vedio";
  static inline std::string BundleUITemplateFolder = "gui/panel";
  static inline std::string BundleUITextureFolder = "gui/texture";
  static inline std::string BundleUIParticleFolder = "gui/uiparticle";
  static inline std::string BundleUISpineFolder = "gui/uispine";
  static inline std::string BundleUIIconFolder = "gui/icon";
  static inline std::string BundleUITemplateResFolder = "res/";
  static inline std::string BundleAudioFolder = "audio";
  static inline std::string BundleConfFolder = "conf";
  static inline std::string BundleBankFolder = "sounds";
  static inline std::string BundleConfPBFolder = "conf/pb";
  static inline std::string BundleBlockFolder = "block";
  static inline std::string BundleObjectFolder = "object";
  static inline std::string BundleCharacterFolder_Ani = "character/animation";
  static inline std::string BundleCharacterFolder_Mat = "character/material";
  static inline std::string BundleCharacterFolder_Bone = "character/bone";
  static inline std::string BundleCharacterFolder_Mesh = "character/mesh";
  static inline std::string BundleItemFolder_Mat = "item/material";
  static inline std::string BundleItemFolder_Mesh = "item/mesh";
  // Asset-kind folders of the authoring project (the bundle map's keys).
  static inline std::string TemplateCharacterFolder_Ani = "Assets/Arts/export/character/animation";
  static inline std::string TemplateCharacterFolder_Mat = "Assets/Arts/export/character/material";
  static inline std::string TemplateCharacterFolder_Bone = "Assets/Arts/export/character/bone";
  static inline std::string TemplateCharacterFolder_Mesh = "Assets/Arts/export/character/mesh";
  static inline std::string TemplateItemFolder_Mat = "Assets/Arts/export/item/material";
  static inline std::string TemplateItemFolder_Mesh = "Assets/Arts/export/item/mesh";
  static inline std::string TexFxFold = "Assets/Arts/effect/res";
  static inline std::string TexSpineFold = "Arts/spine/res";
  static inline std::string TexSceneFold = "Arts/scene";
  static inline std::string TemplateFxFolder =
      "Assets/Arts/effect/" + std::string(TemplateSubFolder);
  static inline std::string TemplateSpineFolder =
      "Assets/Arts/spine/" + std::string(TemplateSubFolder);
  static inline std::string TemplateObjectFolder =
      "Assets/Arts/object/" + std::string(TemplateSubFolder);
  static inline std::string TemplateCinemaFolder = "Assets/Arts/cinema";
  static inline std::string TemplateVedioFolder = "Assets/Arts/vedio";
  static inline std::string TemplateUIFolder = "Assets/Arts/ui/panel";
  static inline std::string UICommonFolder = "Assets/Arts/ui/common";
  static inline std::string UIIconFolder = "Assets/Arts/ui/icon";
  static inline std::string UITextureFolder = "Assets/Arts/ui/texture";
  static inline std::string UITextureFolder_HeroIcon = "Assets/Arts/ui/texture/HeroIcon";
  static inline std::string UITextureFolder_Special = "Assets/Arts/ui/texture/Special";
  static inline std::string UITextureFolder_NoneAlpha = "Assets/Arts/ui/texture/NoneAlpha";
  static inline std::string UITextureFolder_Alpha = "Assets/Arts/ui/texture/Alpha";
  static inline std::string UITextureFolder_Scene = "Assets/Arts/ui/texture/Scene";
  static inline std::string UISpineFolder = "Assets/Arts/ui/spine";
  static inline std::string UIParticleFolder = "Assets/Arts/ui/particle";
  static inline std::string AudioFolder = "Assets/Arts/audio";
  static inline std::string ConfFolder = "conf/data_dat";
  static inline std::string LuaPBFolder = "conf/data_proto";
  static inline std::string PBProtoFolder = "conf/pb_gen/pb_proto";
  static inline std::string SceneBlockFolder = "conf/scene/obs";

  // Roots of the actor-part folders.
  static constexpr std::string_view PkgResourceCharacter = "Assets/Arts/export/character/";
  static constexpr std::string_view PkgResourceItem = "Assets/Arts/export/item/";
  static constexpr std::string_view PkgResourceSceneObject = "Assets/Arts/export/sceneobject/";

  // The script folders of the authoring project: the application data folder followed by
  // "/client-code/LuaFramework/lua/" and by "/client-code/LuaFramework/Tolua/Lua/" (from the data
  // folder at the time of the call).
  static std::array<std::string, 2> LuaFolders();

  // The platform's package folder name: "DataMAC", "DataIOS", "DataAndroid", "DataWeb", else
  // "DataPC".
  static std::string BundleFolder();
  // BundleFolder.
  static std::string PackBundlePath();
  // "<BundleFolder>/SubPackage/".
  static std::string SubpackagePath();
  // "<PackBundlePath>_Upgrade".
  static std::string UpgradePath();
  // "<PackBundlePath>_Upgrade/<BundleFolder>".
  static std::string UpgradeBundlePath();

  // Platform unset (its error not yet logged) and the four loader switches back to their start
  // values; the folder texts are left as they are. For tests.
  static void Reset();
  // The device profile's override of the loader: "ResourcesSetting.LoaderType" 0 runs over the
  // authoring folder's loose files (editor mode), 1 over the content packages; another value
  // logs a warning and keeps the content packages.
  static void ApplyProfile();

 private:
  static inline bool s_NotSetLogged = false;
  static inline std::optional<engine::RuntimePlatform> s_Platform;
};

}  // namespace app
