#include "assets/loader_manager.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <utility>

#include "app/app_const.h"
#include "app/resources_path.h"
#include "assets/encypt_bundle_stream.h"
#include "engine/log.h"
#include "engine/text_asset.h"
#include "engine/texture.h"

namespace assets {

namespace {

void Warn(const std::exception& e) { engine::Debug::LogWarning(e.what()); }

// Loads every asset of the package once and keeps them.
std::vector<engine::Object*> LoadAllOf(engine::AssetBundle* bundle, bool& loaded,
                                       std::vector<engine::Handle<engine::Object>>& kept) {
  std::vector<engine::Object*> out;
  if (!bundle) return out;
  if (!loaded) {
    kept.clear();
    for (engine::Object* o : bundle->LoadAllAssets()) kept.emplace_back(o);
    loaded = true;
  }
  for (const auto& h : kept) out.push_back(h.get());
  return out;
}

engine::Object* FirstOf(const std::vector<engine::Handle<engine::Object>>& kept) {
  return kept.empty() ? nullptr : kept.front().get();
}

}  // namespace

// --- Loader -------------------------------------------------------------------------------------

void Loader::set_refCount(int count) {
  if (count == m_RefCount) return;
  m_RefCount = count;
  if (m_RefCount <= 0) DestoryLoader();
}

void Loader::AddReference() {
  ++m_RefCount;
  if (m_RefCount <= 0) DestoryLoader();
}

void Loader::RemoveReference() {
  --m_RefCount;
  if (m_RefCount <= 0) DestoryLoader();
}

engine::Routine Loader::Wating() {
  LoaderPtr keep = shared_from_this();
  while (!keep->m_IsDone) co_await engine::NextFrame{};
}

void Loader::ActionComplete() {
  LoaderPtr keep = shared_from_this();
  std::vector<LoaderComplete> handlers = m_completeHandler;
  for (auto& h : handlers) {
    if (!h) continue;
    try {
      h(this);
    } catch (const std::exception& e) {
      Warn(e);
    }
  }
}

void Loader::DestoryLoader() {
  if (m_RefCount > 0 || !m_AllowDelete) return;
  LoaderPtr keep = shared_from_this();
  if (LoaderManager* mgr = LoaderManager::GetInstance()) mgr->DestoryLoaded(this);
  Clear();
}

void Loader::Clear() {
  m_RefCount = 0;
  m_strError.clear();
  m_AllowDelete = false;
  pathType = app::AssetPathType::Type_RunAssets;
  m_completeHandler.clear();
  url.clear();
  nPRI = 0;
  resType = EResType::AssetType_Default;
}

// --- BundleLoader -------------------------------------------------------------------------------

BundleLoader::BundleLoader() { engine::Debug::LogWarning("----new BundleLoader"); }

engine::Object* BundleLoader::MainObject() const { return FirstOf(m_LoadedObjs); }

engine::Routine BundleLoader::BeginLoad() {
  LoaderPtr keep = shared_from_this();
  const std::string path = app::ResourcesPath::localBundlePath() + url;
  std::shared_ptr<engine::AssetBundleCreateRequest> request;
  if (path.find(".bundle") != std::string::npos && app::AppConst::BundleEncyptMode) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (!bytes.empty()) bytes[0] ^= EncyptBundleStream::KEY;
    request = engine::AssetBundle::LoadFromMemoryAsync(std::move(bytes));
  } else {
    request = engine::AssetBundle::LoadFromFileAsync(path);
  }
  co_await *request;
  m_AssetBundle = request->assetBundle();
  m_IsDone = true;
  m_strError = m_AssetBundle ? std::string() : std::string("BundleLoad Failed");
  ActionComplete();
  co_await engine::WaitForSeconds{1};
  m_AllowDelete = url.find("shader") == std::string::npos;
  DestoryLoader();
}

engine::Object* BundleLoader::Instantiate() {
  engine::AssetBundle* b = m_AssetBundle.get();
  if (!b) return nullptr;
  LoadAllOf(b, m_Loaded, m_LoadedObjs);
  engine::Object* first = FirstOf(m_LoadedObjs);
  return first ? engine::Object::Instantiate(first) : nullptr;
}

engine::Object* BundleLoader::Load(const std::string& name) {
  engine::AssetBundle* b = m_AssetBundle.get();
  return b ? b->LoadAsset(name) : nullptr;
}

std::vector<engine::Object*> BundleLoader::LoadAll() {
  return LoadAllOf(m_AssetBundle.get(), m_Loaded, m_LoadedObjs);
}

void BundleLoader::UnLoad(bool unloadAll) {
  engine::AssetBundle* b = m_AssetBundle.get();
  if (!b) return;
  m_LoadedObjs.clear();
  m_Loaded = false;
  b->Unload(unloadAll);
  m_AssetBundle = nullptr;
}

void BundleLoader::Clear() {
  Loader::Clear();
  UnLoad(unloadAllLoadedObjects);
}

// --- ResourceLoader -----------------------------------------------------------------------------

ResourceLoader::ResourceLoader() { engine::Debug::LogWarning("----new ResourceLoader"); }

std::string ResourceLoader::text() const {
  auto* t = dynamic_cast<engine::TextAsset*>(mLoadObject.get());
  return t ? std::string(t->text()) : std::string();
}

engine::Texture2D* ResourceLoader::texture() const {
  return dynamic_cast<engine::Texture2D*>(mLoadObject.get());
}

engine::Routine ResourceLoader::BeginLoad() {
  LoaderPtr keep = shared_from_this();
  co_await engine::NextFrame{};
  mLoadObject = nullptr;  // no built-in resources in this engine
  m_IsDone = true;
  m_strError = mLoadObject ? std::string() : std::string("ResLoad Failed");
  ActionComplete();
  m_AllowDelete = true;
  DestoryLoader();
}

engine::Object* ResourceLoader::Instantiate() {
  engine::Object* o = mLoadObject.get();
  if (!o) return nullptr;
  if (dynamic_cast<engine::Texture*>(o)) return o;
  engine::Object* copy = engine::Object::Instantiate(o);
  if (copy) copy->set_name(o->name());
  return copy;
}

std::vector<engine::Object*> ResourceLoader::LoadAll() { return {mLoadObject.get()}; }

// --- WebRequestLoader ---------------------------------------------------------------------------

WebRequestLoader::WebRequestLoader() { engine::Debug::LogWarning("----new WebRequestLoader"); }

WebRequestLoader::~WebRequestLoader() {
  if (m_CurRequest) m_CurRequest->Abort();
}

float WebRequestLoader::progress() const {
  return m_CurRequest ? m_CurRequest->downloadProgress() : 0.0f;
}

std::string WebRequestLoader::text() const {
  return m_CurRequest && m_CurRequest->isDone() ? m_CurRequest->text() : std::string();
}

engine::Texture2D* WebRequestLoader::texture() const { return m_Texture.get(); }

engine::AssetBundle* WebRequestLoader::Package() {
  if (!m_AssetBundle && m_CurRequest &&
      m_CurRequest->result() == engine::WebRequest::Result::Success) {
    const std::string& d = m_CurRequest->data();
    m_AssetBundle =
        engine::AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(d.begin(), d.end()));
  }
  return m_AssetBundle.get();
}

engine::Object* WebRequestLoader::MainObject() const { return FirstOf(m_LoadedObjs); }

engine::Routine WebRequestLoader::BeginLoad() {
  LoaderPtr keep = shared_from_this();
  if (m_CurRequest) {
    UnLoad(false);
    m_CurRequest.reset();
  }
  m_CurRequest = engine::WebRequest::Get(url);
  m_CurRequest->set_timeout(3);
  co_await *m_CurRequest->SendWebRequest();
  m_strError = m_CurRequest->error();
  if (m_CurRequest->result() == engine::WebRequest::Result::Success) {
    const std::string& d = m_CurRequest->data();
    auto tex = std::make_unique<engine::Texture2D>(2, 2, url);
    if (tex->LoadImage({reinterpret_cast<const std::uint8_t*>(d.data()), d.size()}))
      m_Texture = std::move(tex);
  }
  m_IsDone = true;
  ActionComplete();
  co_await engine::WaitForSeconds{1};
  m_AllowDelete = true;
  DestoryLoader();
}

engine::Object* WebRequestLoader::Instantiate() {
  engine::AssetBundle* b = Package();
  if (!b) return nullptr;
  LoadAllOf(b, m_Loaded, m_LoadedObjs);
  engine::Object* first = FirstOf(m_LoadedObjs);
  return first ? engine::Object::Instantiate(first) : nullptr;
}

engine::Object* WebRequestLoader::Load(const std::string& name) {
  engine::AssetBundle* b = Package();
  return b ? b->LoadAsset(name) : nullptr;
}

std::vector<engine::Object*> WebRequestLoader::LoadAll() {
  return LoadAllOf(Package(), m_Loaded, m_LoadedObjs);
}

void WebRequestLoader::UnLoad(bool unloadAll) {
  engine::AssetBundle* b = m_AssetBundle.get();
  if (!b) return;
  m_LoadedObjs.clear();
  m_Loaded = false;
  b->Unload(unloadAll);
  m_AssetBundle = nullptr;
}

void WebRequestLoader::Clear() {
  Loader::Clear();
  UnLoad(unloadAllLoadedObjects);
  if (m_CurRequest) m_CurRequest->Abort();
  m_CurRequest.reset();
  m_Texture.reset();
}

// --- LoaderBatch --------------------------------------------------------------------------------

LoaderBatchPtr LoaderBatch::CreateBatch(const std::vector<std::string>& paths,
                                        BatchComplete completeFun, bool unloadAllLoadedObjects,
                                        EResType resType, app::AssetPathType pathType, bool isurl,
                                        const std::vector<std::any>& arms) {
  auto batch = std::make_shared<LoaderBatch>();
  std::weak_ptr<LoaderBatch> weak = batch;
  for (const std::string& path : paths) {
    LoaderPtr l = LoaderManager::Load(
        path,
        [weak](Loader* loader) {
          if (LoaderBatchPtr b = weak.lock()) b->CheckComplete(loader);
        },
        unloadAllLoadedObjects, resType, pathType, isurl);
    if (l && std::find(batch->m_LoaderList.begin(), batch->m_LoaderList.end(), l) ==
                 batch->m_LoaderList.end()) {
      batch->m_LoaderList.push_back(l);
      l->AddReference();
    }
  }
  batch->callCompleted = false;
  if (completeFun) batch->m_completeHandler.push_back(std::move(completeFun));
  if (!arms.empty()) batch->m_BatchParams = arms;
  return batch;
}

bool LoaderBatch::isDone() const {
  return std::all_of(m_LoaderList.begin(), m_LoaderList.end(),
                     [](const LoaderPtr& l) { return l->isDone(); });
}

bool LoaderBatch::isError() const {
  return std::any_of(m_LoaderList.begin(), m_LoaderList.end(),
                     [](const LoaderPtr& l) { return !l->error().empty(); });
}

int LoaderBatch::completeCount() const {
  return static_cast<int>(std::count_if(m_LoaderList.begin(), m_LoaderList.end(),
                                        [](const LoaderPtr& l) { return l->isDone(); }));
}

float LoaderBatch::progress() const {
  const int all = assetCount();
  const int done = completeCount();
  return all == 0 || done == 0 ? 0.0f : static_cast<float>(done) / static_cast<float>(all);
}

void LoaderBatch::set_refCount(int count) {
  if (count == m_RefCount) return;
  m_RefCount = count;
  if (m_RefCount <= 0) CutAssetRefCount();
}

void LoaderBatch::CheckComplete(Loader*) {
  if (!isDone() || callCompleted) return;
  callCompleted = true;
  LoaderBatchPtr keep = shared_from_this();
  std::vector<BatchComplete> handlers = m_completeHandler;
  for (auto& h : handlers) {
    try {
      if (h) h(this);
    } catch (const std::exception&) {
      // The game-side log, which writes nothing.
    }
  }
  CutAssetRefCount();
}

void LoaderBatch::CutAssetRefCount() {
  if (isDone() && m_RefCount <= 0) Reset();
}

void LoaderBatch::Reset() {
  std::vector<LoaderPtr> loaders = m_LoaderList;
  for (const LoaderPtr& l : loaders) l->RemoveReference();
}

engine::Routine LoaderBatch::Wating() {
  LoaderBatchPtr keep = shared_from_this();
  while (!keep->isDone()) co_await engine::NextFrame{};
}

Loader* LoaderBatch::GetAsset(int index) const {
  if (index < 0 || index >= assetCount()) return nullptr;
  return m_LoaderList[static_cast<std::size_t>(index)].get();
}

void LoaderBatch::LoadAll() {
  for (auto it = m_LoaderList.rbegin(); it != m_LoaderList.rend(); ++it)
    if ((*it)->isDone()) (*it)->LoadAll();
}

void LoaderBatch::LoadAllDeps() {
  for (std::size_t i = m_LoaderList.size(); i > 1; --i)
    if (m_LoaderList[i - 1]->isDone()) m_LoaderList[i - 1]->LoadAll();
}

void LoaderBatch::ForceUnLoadMainLoader() {
  if (m_LoaderList.empty()) return;
  m_LoaderList.front()->unloadAllLoadedObjects = true;
  m_LoaderList.front()->set_refCount(0);
}

// --- LoaderManager ------------------------------------------------------------------------------

LoaderPtr LoaderManager::Load(const std::string& path, LoaderComplete completeFun,
                              bool unloadAllLoadedObjects, EResType resType,
                              app::AssetPathType pathType, bool isurl) {
  LoaderManager* mgr = GetInstance();
  if (!mgr) {
    engine::Debug::LogError("LoaderManager is not registered");
    return nullptr;
  }
  return mgr->LoadShared(path, std::move(completeFun), unloadAllLoadedObjects, resType, pathType,
                         isurl);
}

LoaderBatchPtr LoaderManager::LoadBatchAsset(const std::vector<std::string>& paths,
                                             BatchComplete completeFun, bool unloadAllLoadedObjects,
                                             EResType resType, app::AssetPathType pathType,
                                             bool isurl, const std::vector<std::any>& arms) {
  if (!GetInstance()) {
    engine::Debug::LogError("LoaderManager is not registered");
    return nullptr;
  }
  return LoaderBatch::CreateBatch(paths, std::move(completeFun), unloadAllLoadedObjects, resType,
                                  pathType, isurl, arms);
}

LoaderPtr LoaderManager::LoadShared(const std::string& path, LoaderComplete completeFun,
                                    bool unloadAllLoadedObjects, EResType resType,
                                    app::AssetPathType pathType, bool isurl) {
  if (path.empty()) return nullptr;
  LoaderPtr loader = FindLoader(path, pathType, unloadAllLoadedObjects, isurl);
  loader->nPRI = m_PRI++;
  loader->resType = resType;
  if (!loader->isDone()) {
    loader->AddComplete(std::move(completeFun));
  } else if (completeFun) {
    StartCoroutine(CallBackLater(loader, std::move(completeFun)));
  }
  return loader;
}

engine::Routine LoaderManager::CallBackLater(LoaderPtr loader, LoaderComplete completeFun) {
  loader->AddReference();
  co_await engine::NextFrame{};
  try {
    completeFun(loader.get());
  } catch (const std::exception& e) {
    Warn(e);
  }
  loader->RemoveReference();
}

LoaderPtr LoaderManager::FindLoader(const std::string& path, app::AssetPathType pathType,
                                    bool unloadAllLoadedObjects, bool isurl) {
  for (auto* list : {&m_LoaderLoaded, &m_LoaderLoading, &m_LoaderWating}) {
    for (const LoaderPtr& l : *list) {
      if (l->url == path) {
        l->unloadAllLoadedObjects = unloadAllLoadedObjects;
        return l;
      }
    }
  }
  LoaderPtr loader;
  if (isurl) {
    loader = std::make_shared<WebRequestLoader>();
  } else {
    switch (app::ResourcesSetting::LoaderType) {
      case app::ELoaderType::LoaderType_Local:
        loader = std::make_shared<ResourceLoader>();
        break;
      case app::ELoaderType::LoaderType_AssetBundle:
        loader = std::make_shared<BundleLoader>();
        break;
      default:
        loader = std::make_shared<WebRequestLoader>();
        break;
    }
  }
  loader->unloadAllLoadedObjects = unloadAllLoadedObjects;
  loader->url = path;
  loader->pathType = pathType;
  engine::Handle<LoaderManager> self(this);
  loader->AddComplete([self](Loader* l) {
    if (LoaderManager* m = self.get()) m->LoadNext(l);
  });
  if (static_cast<int>(m_LoaderLoading.size()) < m_MaxCount)
    BeginLoader(loader);
  else
    m_LoaderWating.push_back(loader);
  return loader;
}

void LoaderManager::BeginLoader(const LoaderPtr& loader) {
  m_LoaderLoading.push_back(loader);
  StartCoroutine(loader->BeginLoad());
}

void LoaderManager::LoadNext(Loader* loader) {
  auto it = std::find_if(m_LoaderLoading.begin(), m_LoaderLoading.end(),
                         [loader](const LoaderPtr& l) { return l.get() == loader; });
  if (it != m_LoaderLoading.end()) {
    m_LoaderLoaded.push_back(*it);
    m_LoaderLoading.erase(it);
  }
  if (m_LoaderWating.empty()) return;
  std::stable_sort(m_LoaderWating.begin(), m_LoaderWating.end(),
                   [](const LoaderPtr& a, const LoaderPtr& b) {
                     if (a->resType != b->resType) return a->resType > b->resType;
                     return a->nPRI > b->nPRI;
                   });
  LoaderPtr next = m_LoaderWating.front();
  m_LoaderWating.erase(m_LoaderWating.begin());
  BeginLoader(next);
}

void LoaderManager::DestoryLoaded(Loader* loader) {
  if (!loader || loader->refCount() > 0 || !loader->allowDelete()) return;
  auto it = std::find_if(m_LoaderLoaded.begin(), m_LoaderLoaded.end(),
                         [loader](const LoaderPtr& l) { return l.get() == loader; });
  if (it != m_LoaderLoaded.end()) m_LoaderLoaded.erase(it);
}

}  // namespace assets
