// AssetType: the run-time type descriptors of the objects that content packages hold, so that a
// load can ask for "a Texture" (a Texture2D counts) or for "whatever the entry holds" (no type).
//
//   bundle->LoadAsset("assets/ui/bg.png", &AssetTypeOf<Sprite>());
//   AssetTypeOf<Texture>().IsAssignableFrom(AssetTypeOfObject(obj))
//
// Descriptors are constants for the whole process; any thread may read them.
#pragma once

#include <string_view>

namespace engine {

class Object;
class GameObject;
class Texture;
class Texture2D;
class Sprite;
class SpriteAtlas;
class TextAsset;
class Shader;
class AudioClip;
class VideoClip;
class Material;
class Mesh;
class AnimatorController;
class AnimationClip;
class AssetBundle;
class AssetBundleManifest;

struct AssetType {
  std::string_view name;
  const AssetType* base = nullptr;

  // True when `other` is this type or derives from it.
  bool IsAssignableFrom(const AssetType& other) const {
    for (const AssetType* t = &other; t; t = t->base)
      if (t == this) return true;
    return false;
  }
};

template <class T>
const AssetType& AssetTypeOf();
template <>
const AssetType& AssetTypeOf<Object>();
template <>
const AssetType& AssetTypeOf<GameObject>();
template <>
const AssetType& AssetTypeOf<Texture>();
template <>
const AssetType& AssetTypeOf<Texture2D>();
template <>
const AssetType& AssetTypeOf<Sprite>();
template <>
const AssetType& AssetTypeOf<SpriteAtlas>();
template <>
const AssetType& AssetTypeOf<TextAsset>();
template <>
const AssetType& AssetTypeOf<Shader>();
template <>
const AssetType& AssetTypeOf<AudioClip>();
template <>
const AssetType& AssetTypeOf<VideoClip>();
template <>
const AssetType& AssetTypeOf<Material>();
template <>
const AssetType& AssetTypeOf<Mesh>();
template <>
const AssetType& AssetTypeOf<AnimatorController>();
template <>
const AssetType& AssetTypeOf<AnimationClip>();
template <>
const AssetType& AssetTypeOf<AssetBundle>();
template <>
const AssetType& AssetTypeOf<AssetBundleManifest>();

// The most derived descriptor of an object (Object's own for classes not listed above); null
// for a null object.
const AssetType* AssetTypeOfObject(const Object* object);
// A descriptor by its name ("Texture2D", "Sprite", ...), or null.
const AssetType* FindAssetType(std::string_view name);

}  // namespace engine
