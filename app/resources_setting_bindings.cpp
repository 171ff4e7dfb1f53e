#include "app/resources_setting_bindings.h"

#include <string>
#include <vector>

#include "app/resources_setting.h"

namespace app {

void RegisterELoaderType(bridge::Binder& binder) {
  binder.BeginEnum("ELoaderType")
      .Value("LoaderType_Local", static_cast<int>(ELoaderType::LoaderType_Local))
      .Value("LoaderType_AssetBundle", static_cast<int>(ELoaderType::LoaderType_AssetBundle))
      .Value("LoaderType_www", static_cast<int>(ELoaderType::LoaderType_www))
      .EndEnum();
}

void RegisterEGameConfigLoaderType(bridge::Binder& binder) {
  binder.BeginEnum("EGameConfigLoaderType")
      .Value("FromXml", static_cast<int>(EGameConfigLoaderType::FromXml))
      .Value("FromDat", static_cast<int>(EGameConfigLoaderType::FromDat))
      .EndEnum();
}

void RegisterAssetPathType(bridge::Binder& binder) {
  binder.BeginEnum("AssetPathType")
      .Value("Type_Default", static_cast<int>(AssetPathType::Type_Default))
      .Value("Type_StreamingAssets", static_cast<int>(AssetPathType::Type_StreamingAssets))
      .Value("Type_StreamingAssetsBundle",
             static_cast<int>(AssetPathType::Type_StreamingAssetsBundle))
      .Value("Type_Local", static_cast<int>(AssetPathType::Type_Local))
      .Value("Type_LocalBundle", static_cast<int>(AssetPathType::Type_LocalBundle))
      .Value("Type_RunAssets", static_cast<int>(AssetPathType::Type_RunAssets))
      .EndEnum();
}

void RegisterResourcesSetting(bridge::Binder& binder) {
  using RS = ResourcesSetting;
  auto lib = binder.BeginStaticLib("ResourcesSetting");
  lib.StaticProperty("Platform", &RS::Platform, &RS::SetPlatform)
      .StaticField("TempLoaderType", &RS::TempLoaderType)
      .StaticField("LoaderType", &RS::LoaderType)
      .StaticField("GameConfigLoaderType", &RS::GameConfigLoaderType)
      .StaticField("pathType", &RS::pathType)
      .Value("ScenePath", RS::ScenePath)
      .Value("SceneRoot_Low", RS::SceneRoot_Low)
      .Value("SceneRoot_Medium", RS::SceneRoot_Medium)
      .Value("SceneRoot_High", RS::SceneRoot_High)
      .Value("SceneRoot_Scene", RS::SceneRoot_Scene)
      .StaticField("BundleExtensions", &RS::BundleExtensions)
      .Value("PkgResourceCharacter", RS::PkgResourceCharacter)
      .Value("PkgResourceItem", RS::PkgResourceItem)
      .Value("PkgResourceSceneObject", RS::PkgResourceSceneObject)
      .StaticProperty("LuaFolders",
                      [] {
                        auto folders = RS::LuaFolders();
                        return std::vector<std::string>(folders.begin(), folders.end());
                      })
      .StaticProperty("BundleFolder", &RS::BundleFolder)
      .StaticProperty("PackBundlePath", &RS::PackBundlePath)
      .StaticProperty("SubpackagePath", &RS::SubpackagePath)
      .StaticProperty("UpgradePath", &RS::UpgradePath)
      .StaticProperty("UpgradeBundlePath", &RS::UpgradeBundlePath);

  struct Folder {
    const char* name;
    std::string* field;
  };
  const Folder folders[] = {
      {"BundleFxFolder", &RS::BundleFxFolder},
      {"BundleSpineFolder", &RS::BundleSpineFolder},
      {"BundleSceneFolder", &RS::BundleSceneFolder},
      {"BundleCinemaFolder", &RS::BundleCinemaFolder},
      {"BundleVedioFolder", &RS::BundleVedioFolder},
      {"BundleUITemplateFolder", &RS::BundleUITemplateFolder},
      {"BundleUITextureFolder", &RS::BundleUITextureFolder},
      {"BundleUIParticleFolder", &RS::BundleUIParticleFolder},
      {"BundleUISpineFolder", &RS::BundleUISpineFolder},
      {"BundleUIIconFolder", &RS::BundleUIIconFolder},
      {"BundleUITemplateResFolder", &RS::BundleUITemplateResFolder},
      {"BundleAudioFolder", &RS::BundleAudioFolder},
      {"BundleConfFolder", &RS::BundleConfFolder},
      {"BundleBankFolder", &RS::BundleBankFolder},
      {"BundleConfPBFolder", &RS::BundleConfPBFolder},
      {"BundleBlockFolder", &RS::BundleBlockFolder},
      {"BundleObjectFolder", &RS::BundleObjectFolder},
      {"BundleCharacterFolder_Ani", &RS::BundleCharacterFolder_Ani},
      {"BundleCharacterFolder_Mat", &RS::BundleCharacterFolder_Mat},
      {"BundleCharacterFolder_Bone", &RS::BundleCharacterFolder_Bone},
      {"BundleCharacterFolder_Mesh", &RS::BundleCharacterFolder_Mesh},
      {"BundleItemFolder_Mat", &RS::BundleItemFolder_Mat},
      {"BundleItemFolder_Mesh", &RS::BundleItemFolder_Mesh},
      {"TemplateCharacterFolder_Ani", &RS::TemplateCharacterFolder_Ani},
      {"TemplateCharacterFolder_Mat", &RS::TemplateCharacterFolder_Mat},
      {"TemplateCharacterFolder_Bone", &RS::TemplateCharacterFolder_Bone},
      {"TemplateCharacterFolder_Mesh", &RS::TemplateCharacterFolder_Mesh},
      {"TemplateItemFolder_Mat", &RS::TemplateItemFolder_Mat},
      {"TemplateItemFolder_Mesh", &RS::TemplateItemFolder_Mesh},
      {"TexFxFold", &RS::TexFxFold},
      {"TexSpineFold", &RS::TexSpineFold},
      {"TexSceneFold", &RS::TexSceneFold},
      {"TemplateFxFolder", &RS::TemplateFxFolder},
      {"TemplateSpineFolder", &RS::TemplateSpineFolder},
      {"TemplateObjectFolder", &RS::TemplateObjectFolder},
      {"TemplateCinemaFolder", &RS::TemplateCinemaFolder},
      {"TemplateVedioFolder", &RS::TemplateVedioFolder},
      {"TemplateUIFolder", &RS::TemplateUIFolder},
      {"UICommonFolder", &RS::UICommonFolder},
      {"UIIconFolder", &RS::UIIconFolder},
      {"UITextureFolder", &RS::UITextureFolder},
      {"UITextureFolder_HeroIcon", &RS::UITextureFolder_HeroIcon},
      {"UITextureFolder_Special", &RS::UITextureFolder_Special},
      {"UITextureFolder_NoneAlpha", &RS::UITextureFolder_NoneAlpha},
      {"UITextureFolder_Alpha", &RS::UITextureFolder_Alpha},
      {"UITextureFolder_Scene", &RS::UITextureFolder_Scene},
      {"UISpineFolder", &RS::UISpineFolder},
      {"UIParticleFolder", &RS::UIParticleFolder},
      {"AudioFolder", &RS::AudioFolder},
      {"ConfFolder", &RS::ConfFolder},
      {"LuaPBFolder", &RS::LuaPBFolder},
      {"PBProtoFolder", &RS::PBProtoFolder},
      {"SceneBlockFolder", &RS::SceneBlockFolder},
  };
  for (const Folder& f : folders) lib.StaticField(f.name, f.field);
  lib.EndStaticLib();
}

}  // namespace app
