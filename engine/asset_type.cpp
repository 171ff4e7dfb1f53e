/*
 * Defines the constant descriptors behind asset types and the three ways to reach one: from a C++
 * type, from a live object, and from a name. Descriptors link to their base type, and
 * IsAssignableFrom follows those links comparing addresses, so a type must have exactly one
 * descriptor. A new asset class needs a descriptor, a place in kAll, an AssetTypeOf specialization
 * and a test in AssetTypeOfObject. The class headers are included because dynamic_cast needs
 * complete types.
 */
#include "engine/asset_type.h"

#include "engine/animator.h"
#include "engine/asset_bundle.h"
#include "engine/asset_bundle_manifest.h"
#include "engine/game_object.h"
#include "engine/material.h"
#include "engine/media_clip.h"
#include "engine/sprite_atlas.h"
#include "engine/text_asset.h"
#include "engine/texture.h"

namespace engine {
namespace {
// The root of the hierarchy; its null base ends the walk in IsAssignableFrom.
const AssetType kObject{"Object", nullptr};
const AssetType kGameObject{"GameObject", &kObject};
const AssetType kTexture{"Texture", &kObject};
// The one chain with three levels: Texture2D, Texture, Object. A request for a Texture therefore
// accepts a Texture2D, but not the reverse.
const AssetType kTexture2D{"Texture2D", &kTexture};
const AssetType kSprite{"Sprite", &kObject};
const AssetType kSpriteAtlas{"SpriteAtlas", &kObject};
const AssetType kTextAsset{"TextAsset", &kObject};
const AssetType kShader{"Shader", &kObject};
const AssetType kAudioClip{"AudioClip", &kObject};
const AssetType kVideoClip{"VideoClip", &kObject};
const AssetType kMaterial{"Material", &kObject};
const AssetType kMesh{"Mesh", &kObject};
const AssetType kAnimatorController{"AnimatorController", &kObject};
const AssetType kAnimationClip{"AnimationClip", &kObject};
const AssetType kAssetBundle{"AssetBundle", &kObject};
// The name is the full class name, which is what FindAssetType has to be given.
const AssetType kManifest{"AssetBundleManifest", &kObject};
// Searched by FindAssetType alone. A descriptor missing here still works through AssetTypeOf but
// cannot be found by name; the order does not matter, as the names differ.
const AssetType* const kAll[] = {&kObject,   &kGameObject,         &kTexture,       &kTexture2D,
                                 &kSprite,   &kTextAsset,          &kShader,        &kAssetBundle,
                                 &kManifest, &kAudioClip,          &kVideoClip,     &kMaterial,
                                 &kMesh,     &kAnimatorController, &kAnimationClip, &kSpriteAtlas};
}  // namespace

// The general template is declared without a body, so using a type that has no specialization here
// fails at link time instead of yielding a wrong descriptor.
template <>
const AssetType& AssetTypeOf<Object>() {
  return kObject;
}
template <>
const AssetType& AssetTypeOf<GameObject>() {
  return kGameObject;
}
template <>
const AssetType& AssetTypeOf<Texture>() {
  return kTexture;
}
template <>
const AssetType& AssetTypeOf<Texture2D>() {
  return kTexture2D;
}
template <>
const AssetType& AssetTypeOf<Sprite>() {
  return kSprite;
}
template <>
const AssetType& AssetTypeOf<SpriteAtlas>() {
  return kSpriteAtlas;
}
template <>
const AssetType& AssetTypeOf<TextAsset>() {
  return kTextAsset;
}
template <>
const AssetType& AssetTypeOf<Shader>() {
  return kShader;
}
template <>
const AssetType& AssetTypeOf<AudioClip>() {
  return kAudioClip;
}
template <>
const AssetType& AssetTypeOf<VideoClip>() {
  return kVideoClip;
}
template <>
const AssetType& AssetTypeOf<Material>() {
  return kMaterial;
}
template <>
const AssetType& AssetTypeOf<Mesh>() {
  return kMesh;
}
template <>
const AssetType& AssetTypeOf<AnimatorController>() {
  return kAnimatorController;
}
template <>
const AssetType& AssetTypeOf<AnimationClip>() {
  return kAnimationClip;
}
template <>
const AssetType& AssetTypeOf<AssetBundle>() {
  return kAssetBundle;
}
template <>
const AssetType& AssetTypeOf<AssetBundleManifest>() {
  return kManifest;
}

// Tries the classes one after another, and the first match wins, so a subclass has to be tested
// before its base.
const AssetType* AssetTypeOfObject(const Object* o) {
  if (!o) return nullptr;
  if (dynamic_cast<const GameObject*>(o)) return &kGameObject;
  // Must stay ahead of the Texture test: a Texture2D also passes that one and would be reported as
  // a plain Texture.
  if (dynamic_cast<const Texture2D*>(o)) return &kTexture2D;
  if (dynamic_cast<const Texture*>(o)) return &kTexture;
  if (dynamic_cast<const Sprite*>(o)) return &kSprite;
  if (dynamic_cast<const SpriteAtlas*>(o)) return &kSpriteAtlas;
  if (dynamic_cast<const TextAsset*>(o)) return &kTextAsset;
  if (dynamic_cast<const Shader*>(o)) return &kShader;
  if (dynamic_cast<const AudioClip*>(o)) return &kAudioClip;
  if (dynamic_cast<const VideoClip*>(o)) return &kVideoClip;
  if (dynamic_cast<const Material*>(o)) return &kMaterial;
  if (dynamic_cast<const Mesh*>(o)) return &kMesh;
  if (dynamic_cast<const AnimatorController*>(o)) return &kAnimatorController;
  if (dynamic_cast<const AnimationClip*>(o)) return &kAnimationClip;
  if (dynamic_cast<const AssetBundle*>(o)) return &kAssetBundle;
  if (dynamic_cast<const AssetBundleManifest*>(o)) return &kManifest;
  // Reached by objects of other classes, so a non-null object never gives null.
  return &kObject;
}

// The comparison is exact, including case: "Sprite" is found, "sprite" gives null.
const AssetType* FindAssetType(std::string_view name) {
  for (const AssetType* t : kAll)
    if (t->name == name) return t;
  return nullptr;
}

}  // namespace engine
