// AssetVelotra: the host's asset facade over AssetManager (see assets/basic_asset_velotra.h). Its
// package loader reads the "AssetBundle" root under the local package path, preloads the
// shaders, starts no package load in the frame it is asked for, keeps 25 packages in its
// recent-use cache and reads scrambled package files when AppConst::BundleEncyptMode is set.
// Main thread only; a component singleton ("!_AssetVelotra").
//
// Also the plain records that go with the facade: SceneObjectData, ActorElementData,
// ActorResData, ResourceInfo/ResourceData (the resource descriptions of the resource managers)
// and ResPath (fixed content paths). Plain values; main thread, like their users.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "assets/ab_loader.h"
#include "assets/asset_manager.h"
#include "assets/basic_asset_velotra.h"

namespace assets {

class AssetVelotra final : public BasicAssetVelotra<AssetManager, AssetVelotra> {
 public:
  // The recent-use cache size of the host's package loader.
  static constexpr int kLruSize = 25;

  static std::unique_ptr<AbLoader> CreateLoader(const std::string& root);
};

class SceneObjectData {
 public:
  SceneObjectData() = default;
  explicit SceneObjectData(std::string name) : obj_name(std::move(name)) {}
  const std::string& OBJ_Name() const { return obj_name; }
  void Change(std::string p_name) { obj_name = std::move(p_name); }
  bool IsEqual(const std::string& p_name) const { return obj_name == p_name; }

  std::string obj_name;
};

enum class EActorElementType : int {
  Actor_None = 0,
  Actor_Up = 1,
  Actor_Down = 2,
  Actor_Shoes = 3,
  Actor_Hair = 4,
  Actor_Face = 5,
  Actor_Neck = 6,
  Actor_Earings = 7,
  Actor_Glasses = 8,
  Actor_Wrist = 9,
  Actor_Wing = 10,
  Actor_Mount = 11,
  Actor_Weapon = 12,
  Actor_Count = 13,
};

class ActorElementData {
 public:
  ActorElementData() = default;
  ActorElementData(std::string meshName, std::string matName)
      : mMeshName(std::move(meshName)), mMatName(std::move(matName)) {}
  const std::string& mesh() const { return mMeshName; }
  const std::string& material() const { return mMatName; }
  void Change(std::string meshName, std::string matName) {
    mMeshName = std::move(meshName);
    mMatName = std::move(matName);
  }
  bool IsEqual(const std::string& meshName, const std::string& matName) const {
    return mMeshName == meshName && mMatName == matName;
  }

 private:
  std::string mMeshName;
  std::string mMatName;
};

class ActorResData {
 public:
  const std::string& ActorBone() const { return mActorBone; }
  const std::string& AnimContr() const { return mAnimController; }
  void set_AnimContr(std::string controller) { mAnimController = std::move(controller); }

  // False for an empty name.
  bool SetActorBone(const std::string& boneName) {
    if (boneName.empty()) return false;
    mActorBone = boneName;
    return true;
  }
  // False when the part already has this mesh and material; otherwise stores a new part.
  bool AddData(EActorElementType elementType, const std::string& meshName,
               const std::string& matName) {
    auto it = mActorElementData.find(elementType);
    if (it != mActorElementData.end() && it->second.IsEqual(meshName, matName)) return false;
    mActorElementData[elementType] = ActorElementData(meshName, matName);
    return true;
  }
  // The part, or null (borrowed until the part changes).
  const ActorElementData* GetElementData(EActorElementType elementType) const {
    auto it = mActorElementData.find(elementType);
    return it == mActorElementData.end() ? nullptr : &it->second;
  }
  void SetData(EActorElementType elementType, ActorElementData data) {
    mActorElementData[elementType] = std::move(data);
  }
  void Clear() {
    mActorBone.clear();
    mAnimController.clear();
    mActorElementData.clear();
  }

 private:
  std::string mActorBone;
  std::map<EActorElementType, ActorElementData> mActorElementData;
  std::string mAnimController;
};

struct ResourceInfo {
  std::string mName;
  std::vector<std::string> mResources;
};

class ResourceData {
 public:
  // The entry, or null (borrowed until the map changes).
  const ResourceInfo* GetData(const std::string& name) const {
    auto it = mDatas.find(name);
    return it == mDatas.end() ? nullptr : &it->second;
  }
  // Stores or replaces; an empty key or a null record is ignored.
  void AddData(const std::string& key, const ResourceInfo* data) {
    if (key.empty() || !data) return;
    mDatas[key] = *data;
  }
  void Clear() { mDatas.clear(); }
  const std::map<std::string, ResourceInfo>& datas() const { return mDatas; }

 private:
  std::map<std::string, ResourceInfo> mDatas;
};

class ResPath {
 public:
  static constexpr std::string_view IFixBytesPath = "Assets/Arts/iFix/android";
  static inline std::string AtlasFolder = "Assets/Arts/ui/atlas";
  static inline std::string CDNGameFolder = "Assets/Arts/Cdn/Bundle";
  static inline std::string CdnBundleFolder = "cdn";
  // "<platform package folder>/cdn".
  static std::string CDNBundlePath();
  // "<local package path>AssetBundle/cdn/", computed at the first read.
  static const std::string& localCdnPath();

 private:
  static inline std::string mLocalCdnPath;
};

}  // namespace assets
