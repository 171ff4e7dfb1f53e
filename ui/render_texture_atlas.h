// RenderTextureAtlas: one runtime icon atlas, a render texture of square cells into which icon
// textures are drawn on demand; reference counts per icon, released icons kept drawn until their
// cell is needed, and a redraw after the device lost the render texture. AtlasChecker watches the
// atlases once a frame.
//
// Main thread only. The atlas owns its render texture and materials; the materials GetIcon hands
// out stay the atlas's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/graphics.h"
#include "engine/texture.h"

namespace ui {

class RenderTextureAtlas {
 public:
  enum class eLoadMethod { ResourcesLoad, AbsolutePath, Custom };
  // Fetches the source texture of an icon path: callback(texture, isFinal).
  using TextureCallback = std::function<void(engine::Texture2D*, bool)>;
  using Loader = std::function<void(const std::string&, TextureCallback)>;

  static constexpr const char* default_material_shader_name = "Custom/UI/UIColorLerp";
  static constexpr int kMaxPooledRecords = 21;

  struct IconUsageData {
    std::string mPath;
    int mLoadKey = 0;
    int mX = 0;
    int mY = 0;
    engine::Rect mUV;
    int mRefCount = -1;
    bool isImageSet = false;
  };

  RenderTextureAtlas(int width, int height, int iconWidth, int iconHeight, int padding,
                     Loader loader);
  ~RenderTextureAtlas();
  RenderTextureAtlas(const RenderTextureAtlas&) = delete;
  RenderTextureAtlas& operator=(const RenderTextureAtlas&) = delete;

  // Takes (or re-takes) a cell for the path; uv = its rectangle, material = the keyed material
  // or the default one. False with an empty rectangle for an empty path or a full atlas without
  // released icons.
  bool GetIcon(const std::string& path, const std::string& matKey, engine::Material** material,
               engine::Rect* uv);
  // One reference less; at 0 the icon stays drawn in its cell, free to be re-taken or evicted.
  bool ReleaseIcon(const std::string& path);
  bool AddMaterialKey(const std::string& key, const engine::Shader* shader);
  bool IsFull() const { return static_cast<int>(mUsingDatas.size()) >= sumCount; }
  // Redraws everything after the device lost the render texture.
  void CheckRenderTexture();
  void OnUpdate() { CheckRenderTexture(); }
  void Dispose();

  int capacity() const { return sumCount; }
  // Expires once the atlas is disposed or destroyed.
  std::weak_ptr<bool> aliveToken() const { return m_alive; }
  engine::RenderTexture* renderTexture() const { return mRenderTexture.get(); }
  // The record of a path in use or released, null when there is none.
  const IconUsageData* Find(const std::string& path) const;
  bool IsInUse(const std::string& path) const { return mUsingDatas.contains(path); }
  bool IsUnused(const std::string& path) const { return FindUnused(path) != mUnusedDatas.end(); }

  // The spare records and the load-key counter, shared by all atlases.
  static std::size_t PooledRecordCount();
  static void ResetForTesting();

 private:
  using RecordPtr = std::unique_ptr<IconUsageData>;
  static RecordPtr TakeRecord(const std::string& path, int x, int y, engine::Rect uv);
  static void PoolRecord(RecordPtr record);
  engine::Rect CellUV(int x, int y) const;
  void ClearCellAndLoad(IconUsageData& record);
  void Load(const std::string& path, int loadKey);
  void BlitTexture(const std::string& path, int loadKey, bool isFinal, engine::Texture2D* texture);
  void SetDrawRect(float x0, float y0, float x1, float y1);
  engine::Material* MaterialFor(const std::string& matKey);

  std::unique_ptr<engine::RenderTexture> mRenderTexture;
  int mWidth, mHeight, mIconWidth, mIconHeight, mPadding;
  Loader mCustomLoader;
  std::unique_ptr<engine::Material> mBlitMaterial;
  std::string mBlitParamId;
  // Enumeration order of the released icons is the order they were released in.
  std::map<std::string, RecordPtr> mUsingDatas;
  using UnusedList = std::vector<std::pair<std::string, RecordPtr>>;
  UnusedList mUnusedDatas;
  UnusedList::iterator FindUnused(const std::string& path);
  UnusedList::const_iterator FindUnused(const std::string& path) const;
  std::vector<RecordPtr> mClearedDatas;
  std::map<std::string, std::unique_ptr<engine::Material>> mMaterials;
  std::unique_ptr<engine::Material> mDefaultMaterial;
  int mX, mY;
  bool mAtlasFull = false;
  float mUVXDiv, mUVYDiv, mUVWidth, mUVHeight;
  int sumCount = 0;
  // Alive flag for loader callbacks that answer after the atlas is gone.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Checks every registered atlas once a frame; an error from one is logged and the others are
// still checked.
class AtlasChecker {
 public:
  void Register(RenderTextureAtlas* atlas);
  void Unregister(RenderTextureAtlas* atlas);
  void Update();
  const std::vector<RenderTextureAtlas*>& atlases() const { return m_RenderTextureAtlasList; }

 private:
  std::vector<RenderTextureAtlas*> m_RenderTextureAtlasList;
  std::vector<RenderTextureAtlas*> m_Checking;  // the frame's copy of the list, kept for reuse
  // Every atlas was checked with no render texture freed since (RenderTexture::ReleaseCount()
  // then) and none registered since: a frame with the same count has nothing to redraw.
  bool m_AllChecked = false;
  std::uint64_t m_CheckedAtReleases = 0;
};

}  // namespace ui
