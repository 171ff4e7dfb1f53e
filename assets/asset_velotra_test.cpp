#include "assets/asset_velotra.h"

#include <gtest/gtest.h>

#include <string>

#include "app/resources_path.h"
#include "app/resources_setting.h"

namespace assets {
namespace {

TEST(AssetRecordsTest, ActorPartsAreReplacedOnlyWhenTheyChange) {
  ActorResData data;
  EXPECT_FALSE(data.SetActorBone(""));
  EXPECT_TRUE(data.SetActorBone("bone_a"));
  EXPECT_EQ(data.ActorBone(), "bone_a");
  EXPECT_TRUE(data.AddData(EActorElementType::Actor_Hair, "m1", "t1"));
  EXPECT_FALSE(data.AddData(EActorElementType::Actor_Hair, "m1", "t1"));  // same part
  EXPECT_TRUE(data.AddData(EActorElementType::Actor_Hair, "m1", "t2"));   // other material
  ASSERT_NE(data.GetElementData(EActorElementType::Actor_Hair), nullptr);
  EXPECT_EQ(data.GetElementData(EActorElementType::Actor_Hair)->material(), "t2");
  EXPECT_EQ(data.GetElementData(EActorElementType::Actor_Face), nullptr);
  data.SetData(EActorElementType::Actor_Face, ActorElementData("f", "g"));
  EXPECT_TRUE(data.GetElementData(EActorElementType::Actor_Face)->IsEqual("f", "g"));
  data.set_AnimContr("ctrl");
  data.Clear();
  EXPECT_EQ(data.ActorBone(), "");
  EXPECT_EQ(data.AnimContr(), "");
  EXPECT_EQ(data.GetElementData(EActorElementType::Actor_Face), nullptr);
  EXPECT_EQ(static_cast<int>(EActorElementType::Actor_Count), 13);
}

TEST(AssetRecordsTest, ResourceDataIgnoresEmptyKeysAndNullRecords) {
  ResourceData data;
  ResourceInfo info{"fx", {"a", "b"}};
  data.AddData("", &info);
  data.AddData("k", nullptr);
  EXPECT_TRUE(data.datas().empty());
  data.AddData("k", &info);
  info.mName = "changed";  // stored by value
  ASSERT_NE(data.GetData("k"), nullptr);
  EXPECT_EQ(data.GetData("k")->mName, "fx");
  EXPECT_EQ(data.GetData("k")->mResources.size(), 2u);
  EXPECT_EQ(data.GetData("x"), nullptr);
  data.Clear();
  EXPECT_EQ(data.GetData("k"), nullptr);

  SceneObjectData obj("tree");
  EXPECT_TRUE(obj.IsEqual("tree"));
  EXPECT_FALSE(obj.IsEqual("Tree"));  // ordinal
  obj.Change("rock");
  EXPECT_EQ(obj.OBJ_Name(), "rock");
}

TEST(AssetRecordsTest, ContentPaths) {
  EXPECT_EQ(ResPath::IFixBytesPath, "Assets/Arts/iFix/android");
  EXPECT_EQ(ResPath::CDNBundlePath(), app::ResourcesSetting::BundleFolder() + "/cdn");
  EXPECT_EQ(ResPath::localCdnPath(), app::ResourcesPath::localBundlePath() + "AssetBundle/cdn/");
}

}  // namespace
}  // namespace assets
