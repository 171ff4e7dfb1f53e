/*
 * Packs icons of one size into the cells of a shared render texture and hands out a UV rectangle
 * and a material for each. GetIcon finds or assigns a cell, clears it and starts a load, whose
 * callback draws the picture through BlitTexture if path and load key still match. Records count
 * their users; a released icon moves to a list of unused ones, where it stays drawn until it is
 * requested again or its cell is needed. The checker visits registered atlases and has those whose
 * texture was lost rebuild it and reload the icons in use.
 */
#include "ui/render_texture_atlas.h"

#include <algorithm>
#include <exception>

#include "engine/log.h"
#include "ui/atlas_manager.h"

namespace ui {
namespace {

// One counter serves all atlases, and each record taken gets the next number, so a late load can
// be told from a newer one for the same path.
int& LoadKeyCounter() {
  static int next = 1;
  return next;
}

// Shared by all atlases and never deleted, so it is not torn down with other static objects at
// exit.
std::vector<std::unique_ptr<RenderTextureAtlas::IconUsageData>>& RecordPool() {
  static auto* pool = new std::vector<std::unique_ptr<RenderTextureAtlas::IconUsageData>>;
  return *pool;
}

// The source for every clearing blit; the draw rectangle set beforehand decides whether one cell
// or the whole texture is cleared.
const engine::Texture2D* ClearedTexture() {
  static auto* cleared = new engine::Texture2D(2, 2, "ClearedTexture");
  return cleared;
}

// Both tests come before Instance(), so an atlas built or disposed of without a live manager just
// goes unregistered.
AtlasChecker* Checker() {
  if (!AtlasManager::HasInstance() || AtlasManager::IsReleased()) return nullptr;
  AtlasManager* mgr = AtlasManager::Instance();
  return mgr ? mgr->checker() : nullptr;
}

}  // namespace

std::size_t RenderTextureAtlas::PooledRecordCount() { return RecordPool().size(); }

void RenderTextureAtlas::ResetForTesting() {
  RecordPool().clear();
  LoadKeyCounter() = 1;
}

RenderTextureAtlas::RecordPtr RenderTextureAtlas::TakeRecord(const std::string& path, int x, int y,
                                                             engine::Rect uv) {
  RecordPtr r;
  if (!RecordPool().empty()) {
    // A recycled record is reset to its defaults before being filled, so the previous icon's
    // `isImageSet` cannot carry over.
    r = std::move(RecordPool().back());
    RecordPool().pop_back();
    *r = IconUsageData{};
  } else {
    r = std::make_unique<IconUsageData>();
  }
  r->mPath = path;
  r->mLoadKey = LoadKeyCounter()++;
  r->mX = x;
  r->mY = y;
  r->mUV = uv;
  // The count starts at 1 for the caller that asked for the icon.
  r->mRefCount = 1;
  return r;
}

void RenderTextureAtlas::PoolRecord(RecordPtr record) {
  // A record offered while the pool holds more than 20 is freed instead of kept.
  if (record && RecordPool().size() <= 20) RecordPool().push_back(std::move(record));
}

RenderTextureAtlas::RenderTextureAtlas(int width, int height, int iconWidth, int iconHeight,
                                       int padding, Loader loader)
    : mRenderTexture(
          std::make_unique<engine::RenderTexture>(width, height, 0, "RenderTextureAtlas")),
      mWidth(width),
      mHeight(height),
      mIconWidth(iconWidth),
      mIconHeight(iconHeight),
      mPadding(padding),
      mCustomLoader(std::move(loader)),
      mX(padding),
      mY(padding) {
  mRenderTexture->useMipMap = false;
  // Point sampling without mip levels keeps neighbouring icons from blending into each other at
  // the cell edges.
  mRenderTexture->filterMode = engine::FilterMode::Point;
  mRenderTexture->wrapMode = engine::TextureWrapMode::Clamp;
  // Without this shader the blit material stays null and every draw is skipped, while cells and
  // counts are still managed.
  if (const engine::Shader* blit = engine::Shaders::Find("RenderTexture/IconRender")) {
    mBlitMaterial = std::make_unique<engine::Material>(blit);
    mBlitParamId = engine::Material::PropertyToID("_DrawRect");
  }
  // Factors from pixels to UV: for a width of 1024 and icons 128 wide, a cell is 0.125 wide. A
  // size of zero gives 0 instead of a division by zero.
  mUVXDiv = width > 0 ? 1.0f / static_cast<float>(width) : 0.0f;
  mUVYDiv = height > 0 ? 1.0f / static_cast<float>(height) : 0.0f;
  mUVWidth = static_cast<float>(iconWidth) * mUVXDiv;
  mUVHeight = static_cast<float>(iconHeight) * mUVYDiv;
  if (iconWidth + padding > 0 && iconHeight + padding > 0)
    sumCount =
        ((height + padding) / (iconHeight + padding)) * ((width + padding) / (iconWidth + padding));
  // The full rectangle must be set before the blit, so that the whole texture is cleared and not a
  // single cell.
  SetDrawRect(0, 0, 1, 1);
  if (mBlitMaterial)
    engine::Graphics::Blit(ClearedTexture(), mRenderTexture.get(), mBlitMaterial.get());
  if (AtlasChecker* checker = Checker()) checker->Register(this);
}

RenderTextureAtlas::~RenderTextureAtlas() { Dispose(); }

// A linear search, because the list is kept in order of release, which the eviction in GetIcon
// relies on.
RenderTextureAtlas::UnusedList::iterator RenderTextureAtlas::FindUnused(const std::string& path) {
  return std::find_if(mUnusedDatas.begin(), mUnusedDatas.end(),
                      [&](const auto& e) { return e.first == path; });
}

RenderTextureAtlas::UnusedList::const_iterator RenderTextureAtlas::FindUnused(
    const std::string& path) const {
  return std::find_if(mUnusedDatas.begin(), mUnusedDatas.end(),
                      [&](const auto& e) { return e.first == path; });
}

// Covers icons in use and released ones still in their cell; cleared cells belong to no path and
// are not searched.
const RenderTextureAtlas::IconUsageData* RenderTextureAtlas::Find(const std::string& path) const {
  if (auto it = mUsingDatas.find(path); it != mUsingDatas.end()) return it->second.get();
  if (auto it = FindUnused(path); it != mUnusedDatas.end()) return it->second.get();
  return nullptr;
}

engine::Rect RenderTextureAtlas::CellUV(int x, int y) const {
  return {static_cast<float>(x) * mUVXDiv, static_cast<float>(y) * mUVYDiv, mUVWidth, mUVHeight};
}

// The rectangle stays in the material until changed, so it has to be set before each blit to
// another area.
void RenderTextureAtlas::SetDrawRect(float x0, float y0, float x1, float y1) {
  if (mBlitMaterial) mBlitMaterial->SetVector(mBlitParamId, {x0, y0, x1, y1});
}

bool RenderTextureAtlas::GetIcon(const std::string& path, const std::string& matKey,
                                 engine::Material** material, engine::Rect* uv) {
  auto fail = [&] {
    if (uv) *uv = {};
    if (material) *material = nullptr;
    return false;
  };
  // The texture is null after Dispose, so a disposed atlas refuses every request.
  if (path.empty() || !mRenderTexture) return fail();
  IconUsageData* drawn = nullptr;  // set: the picture needs no new load
  IconUsageData* toLoad = nullptr;
  if (auto it = mUsingDatas.find(path); it != mUsingDatas.end()) {
    IconUsageData& r = *it->second;
    r.mRefCount = r.mRefCount == -1 ? 1 : r.mRefCount + 1;
    // No new load even if the picture has not arrived: the load already under way fills the cell
    // that all users share.
    drawn = &r;
  } else if (auto un = FindUnused(path); un != mUnusedDatas.end()) {
    RecordPtr old = std::move(un->second);
    mUnusedDatas.erase(un);
    // The icon keeps its cell but gets a new load key. If its picture was complete it is used as
    // it is; otherwise it is loaded again, and the answer to the old load no longer matches.
    RecordPtr r = TakeRecord(path, old->mX, old->mY, old->mUV);
    r->isImageSet = old->isImageSet;
    PoolRecord(std::move(old));
    IconUsageData* rec = r.get();
    mUsingDatas[path] = std::move(r);
    if (rec->isImageSet)
      drawn = rec;
    else
      toLoad = rec;
  } else if (!mClearedDatas.empty()) {
    // Cells freed by a texture rebuild are used up before new ground is taken or an icon evicted.
    RecordPtr cell = std::move(mClearedDatas.back());
    mClearedDatas.pop_back();
    RecordPtr r = TakeRecord(path, cell->mX, cell->mY, cell->mUV);
    PoolRecord(std::move(cell));
    toLoad = r.get();
    mUsingDatas[path] = std::move(r);
  } else if (mAtlasFull) {
    // With every cell in use there is nothing to evict. Otherwise the front entry goes, the one
    // released longest ago.
    if (mUnusedDatas.empty()) return fail();
    RecordPtr evicted = std::move(mUnusedDatas.front().second);
    mUnusedDatas.erase(mUnusedDatas.begin());
    RecordPtr r = TakeRecord(path, evicted->mX, evicted->mY, evicted->mUV);
    PoolRecord(std::move(evicted));
    toLoad = r.get();
    mUsingDatas[path] = std::move(r);
  } else {
    RecordPtr r = TakeRecord(path, mX, mY, CellUV(mX, mY));
    toLoad = r.get();
    mUsingDatas[path] = std::move(r);
    mX += mIconWidth + mPadding;
    // Moves on to the next free cell. With width 100, icons 30 wide and padding 2, cells start at
    // 2, 34 and 66; the next would start at 98 and end past the edge, so a new row begins. When no
    // further row fits, later requests must reuse cells.
    if (mX + mIconWidth + mPadding > mWidth) {
      mX = mPadding;
      mY += mIconHeight + mPadding;
      if (mY + mIconHeight + mPadding > mHeight) mAtlasFull = true;
    }
  }
  IconUsageData& rec = drawn ? *drawn : *toLoad;
  if (uv) *uv = rec.mUV;
  // The record is already in the map, so a loader that answers at once finds it. The UV is valid
  // now, though the picture may arrive later.
  if (toLoad) ClearCellAndLoad(*toLoad);
  if (material) *material = MaterialFor(matKey);
  return true;
}

void RenderTextureAtlas::ClearCellAndLoad(IconUsageData& record) {
  const engine::Rect& u = record.mUV;
  // Wipes the picture of the cell's previous icon, which would otherwise show until the load
  // answers.
  SetDrawRect(u.x, u.y, u.x + u.width, u.y + u.height);
  if (mBlitMaterial)
    engine::Graphics::Blit(ClearedTexture(), mRenderTexture.get(), mBlitMaterial.get());
  Load(record.mPath, record.mLoadKey);
}

void RenderTextureAtlas::Load(const std::string& path, int loadKey) {
  if (!mCustomLoader) return;
  // The callback may outlive the atlas, so it holds a weak token and touches `this` only while
  // that token lives.
  std::weak_ptr<bool> alive = m_alive;
  mCustomLoader(path, [this, alive, path, loadKey](engine::Texture2D* tex, bool isFinal) {
    if (alive.expired()) return;
    BlitTexture(path, loadKey, isFinal, tex);
  });
}

void RenderTextureAtlas::BlitTexture(const std::string& path, int loadKey, bool isFinal,
                                     engine::Texture2D* texture) {
  if (!texture || !mRenderTexture) return;
  IconUsageData* r = nullptr;
  // Released icons are searched too, so a load that ends after the release still completes the
  // picture for a later request.
  if (auto it = mUsingDatas.find(path); it != mUsingDatas.end())
    r = it->second.get();
  else if (auto un = FindUnused(path); un != mUnusedDatas.end())
    r = un->second.get();
  // If an icon was loaded with key 5, evicted and requested again with key 9, the late answer for
  // 5 is dropped here. Pictures that are not final may be drawn over until the final one sets the
  // flag.
  if (!r || r->mLoadKey != loadKey || r->isImageSet) return;
  const engine::Rect& u = r->mUV;
  SetDrawRect(u.x, u.y, u.x + u.width, u.y + u.height);
  if (mBlitMaterial) engine::Graphics::Blit(texture, mRenderTexture.get(), mBlitMaterial.get());
  if (isFinal) r->isImageSet = true;
}

// An unknown or empty key falls back to the default material, which is created on first need. If
// its shader is not found the result is null, and the next call tries again.
engine::Material* RenderTextureAtlas::MaterialFor(const std::string& matKey) {
  if (!matKey.empty()) {
    if (auto it = mMaterials.find(matKey); it != mMaterials.end() && it->second)
      return it->second.get();
  }
  if (!mDefaultMaterial) {
    if (const engine::Shader* s = engine::Shaders::Find(default_material_shader_name)) {
      mDefaultMaterial = std::make_unique<engine::Material>(s);
      mDefaultMaterial->mainTexture = mRenderTexture.get();
    }
  }
  return mDefaultMaterial.get();
}

bool RenderTextureAtlas::ReleaseIcon(const std::string& path) {
  if (path.empty()) return false;
  auto it = mUsingDatas.find(path);
  if (it == mUsingDatas.end()) return false;
  if (!it->second) {
    mUsingDatas.erase(it);
    return false;
  }
  IconUsageData& r = *it->second;
  // Three requests need three releases: the count goes 2, 1, 0, and only the last moves the
  // record. Releasing an icon that is already unused returns false.
  --r.mRefCount;
  if (r.mRefCount > 0) return true;
  // Appending keeps the list in order of release. The record must be moved out before its map
  // entry is erased.
  mUnusedDatas.emplace_back(path, std::move(it->second));
  mUsingDatas.erase(it);
  return true;
}

bool RenderTextureAtlas::AddMaterialKey(const std::string& key, const engine::Shader* shader) {
  // An existing key is not replaced, so material pointers already handed out by GetIcon stay
  // valid.
  if (key.empty() || mMaterials.contains(key)) return false;
  auto m = std::make_unique<engine::Material>(shader);
  m->mainTexture = mRenderTexture.get();
  mMaterials[key] = std::move(m);
  return true;
}

void RenderTextureAtlas::CheckRenderTexture() {
  if (!mRenderTexture || mRenderTexture->IsCreated()) return;
  mRenderTexture->Create();
  mRenderTexture->DiscardContents();
  SetDrawRect(0, 0, 1, 1);
  if (mBlitMaterial)
    engine::Graphics::Blit(ClearedTexture(), mRenderTexture.get(), mBlitMaterial.get());
  // Paths and keys are copied before any load starts, as a loader may answer at once and lead to
  // calls that change the map.
  std::vector<std::pair<std::string, int>> reload;
  for (auto& [path, r] : mUsingDatas) {
    // BlitTexture ignores records whose picture is complete, so the flag must be cleared for the
    // reload to be drawn. The load key is kept.
    r->isImageSet = false;
    reload.emplace_back(path, r->mLoadKey);
  }
  // Pictures of unused icons are not reloaded; their cells become free, and a later request for
  // such an icon starts a new load.
  for (auto& [path, r] : mUnusedDatas) mClearedDatas.push_back(std::move(r));
  mUnusedDatas.clear();
  for (const auto& [path, key] : reload) Load(path, key);
}

void RenderTextureAtlas::Dispose() {
  // Leaves the checker first, so that its Update passes over this atlas. Dispose can run again
  // from the destructor, as it then finds everything empty.
  if (AtlasChecker* checker = Checker()) checker->Unregister(this);
  *m_alive = false;
  // Replacing the token drops its last strong reference, which expires the weak ones held by
  // pending loads.
  m_alive = std::make_shared<bool>(true);
  mRenderTexture.reset();
  mBlitMaterial.reset();
  mDefaultMaterial.reset();
  mMaterials.clear();
  mUsingDatas.clear();
  mUnusedDatas.clear();
  mClearedDatas.clear();
}

void AtlasChecker::Register(RenderTextureAtlas* atlas) {
  if (!atlas) return;
  if (std::find(m_RenderTextureAtlasList.begin(), m_RenderTextureAtlasList.end(), atlas) ==
      m_RenderTextureAtlasList.end()) {
    m_RenderTextureAtlasList.push_back(atlas);
    // A new atlas has not been checked yet, so the next Update must not take its early return.
    m_AllChecked = false;
  }
}

void AtlasChecker::Unregister(RenderTextureAtlas* atlas) {
  std::erase(m_RenderTextureAtlasList, atlas);
}

void AtlasChecker::Update() {
  // An atlas has something to redraw only once its render texture was freed on the device: with
  // no texture freed since every atlas was last checked, each check would find its texture there.
  const std::uint64_t releases = engine::RenderTexture::ReleaseCount();
  if (m_AllChecked && releases == m_CheckedAtReleases) return;
  // Set before the checks: one that registers an atlas or frees a texture leaves it to be
  // checked next frame.
  m_AllChecked = true;
  m_CheckedAtReleases = releases;
  // A copy, as a check may register or unregister atlases; its storage stays from frame to frame.
  // One an earlier check unregistered (disposed of, or deleted) is passed over.
  m_Checking.assign(m_RenderTextureAtlasList.begin(), m_RenderTextureAtlasList.end());
  for (RenderTextureAtlas* atlas : m_Checking) {
    if (std::find(m_RenderTextureAtlasList.begin(), m_RenderTextureAtlasList.end(), atlas) ==
        m_RenderTextureAtlasList.end()) {
      continue;
    }
    // A failure in one atlas does not keep the others from being checked, and clearing the flag
    // repeats the round next frame even if no further texture is freed.
    try {
      atlas->CheckRenderTexture();
    } catch (const std::exception& e) {
      m_AllChecked = false;
      engine::Debug::LogError(e.what());
    }
  }
}

}  // namespace ui
