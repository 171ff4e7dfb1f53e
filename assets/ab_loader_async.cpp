// The package loader's background loads: packages with their dependencies, shared by everybody
// waiting for the same package, and assets from opened packages for load requests.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "assets/ab_loader.h"
#include "assets/ab_loader_detail.h"
#include "engine/log.h"

namespace assets {

using detail::Alive;
using detail::CurrentFrame;

// --- One package load in flight ----------------------------------------------------------------

void AbLoader::InternalAsyncAbLoadRequest::OnDependLoaded(const AbInfoPtr& dependency) {
  --pendingDepends;
  if (dependency && dependency->package()) {
    if (!record->dependRefs) record->dependRefs = std::make_unique<AssetRefList>();
    record->dependRefs->AddRef(loader->m_bundleRefManager->GetOrCreateRef(dependency->package()));
  }
  CheckDone();
}

void AbLoader::InternalAsyncAbLoadRequest::MarkSelfLoaded() {
  selfLoaded = true;
  CheckDone();
}

void AbLoader::InternalAsyncAbLoadRequest::CheckDone() {
  if (finished || pendingDepends > 0 || !selfLoaded) return;
  finished = true;
  loader->FinishAbLoad(*this);
}

void AbLoader::FinishAbLoad(InternalAsyncAbLoadRequest& load) {
  // Keeps the load alive while its waiters run: the table may hold its last share.
  InternalLoadPtr keep;
  auto it = asyncLoadingAbs.find(load.abPath);
  if (it != asyncLoadingAbs.end() && it->second.get() == &load) {
    keep = it->second;
    asyncLoadingAbs.erase(it);
  }
  AbInfoPtr record = load.record;
  if (record->package()) {
    loadedAbs.insert_or_assign(load.abPath, record);
  } else {
    // A package that could not be opened is not kept: the next load of the path tries again.
    if (record->dependRefs) {
      record->dependRefs->ClearRef();
      record->dependRefs.reset();
    }
    if (record->stream) {
      record->stream->Close();
      record->stream.reset();
    }
  }

  // Every waiter hears of the package, whatever an earlier one threw: a package whose dependency
  // this is, or a batch, waits further down the list.
  std::vector<InternalAsyncAbLoadRequest::Callback> callbacks = std::move(load.completed);
  load.completed.clear();
  for (auto& callback : callbacks) {
    try {
      callback(record);
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    } catch (...) {
      engine::Debug::LogError("AbLoader: unknown error in a completion callback of " + load.abPath);
    }
  }
}

// --- Package loads -----------------------------------------------------------------------------

void AbLoader::LoadAbAsync(const std::string& abPath, InternalAsyncAbLoadRequest::Callback callback,
                           int priority, int depth, std::vector<std::string>& chain) {
  auto loaded = loadedAbs.find(abPath);
  if (loaded != loadedAbs.end()) {
    AbInfoPtr record = loaded->second;
    callback(record);
    return;
  }
  auto inFlight = asyncLoadingAbs.find(abPath);
  if (inFlight != asyncLoadingAbs.end()) {
    if (std::find(chain.begin(), chain.end(), abPath) != chain.end()) {
      // A dependency cycle: the package is itself waiting for the one that asks. The asker does
      // not wait for it (nor reference it), so that both complete.
      callback(std::make_shared<AbInfo>());
      return;
    }
    inFlight->second->completed.push_back(std::move(callback));
    return;
  }

  const std::vector<std::string>& depends = GetDepends(abPath);
  if (OUTPUT_LOG) {
    if (depth == 0) {
      engine::Debug::Log("<color='green'>Load Ab <color='red'>Async</color>:" + abPath + "." +
                         std::to_string(CurrentFrame()) + "</color>");
    } else {
      engine::Debug::Log("<color='blue'>-" + detail::Dashes(depth) +
                         ">Load dep Ab <color='red'>Async</color>:" + abPath + ".</color>");
    }
  }
  if (MayCache(abPath)) m_lruCache->Put(abPath);

  auto load = std::make_shared<InternalAsyncAbLoadRequest>();
  load->abPath = abPath;
  load->record = std::make_shared<AbInfo>();
  load->record->lastUseFrame = CurrentFrame();
  load->priority = priority;
  load->completed.push_back(std::move(callback));
  load->pendingDepends = static_cast<int>(depends.size());
  load->loader = this;
  asyncLoadingAbs.insert_or_assign(abPath, load);

  if (maxAsyncLoadAbCountPerFrame <= 0) {
    StartAbLoad(load);
  } else {
    asyncAbQueue.Enqueue(priority, load);
  }

  chain.push_back(abPath);
  for (const std::string& dep : depends) {
    LoadAbAsync(
        dep, [load](const AbInfoPtr& record) { load->OnDependLoaded(record); }, priority, depth + 1,
        chain);
  }
  chain.pop_back();
}

void AbLoader::StartAbLoad(const InternalLoadPtr& load) {
  if (load->started) return;
  load->started = true;
  if (m_IsLoadFromWeb) {
    StartWebAbLoad(load);
  } else {
    StartFileAbLoad(load);
  }
}

void AbLoader::StartFileAbLoad(const InternalLoadPtr& load) {
  std::string fullPath = GetAbFullPath(load->abPath);
  std::shared_ptr<engine::Stream> stream;
  std::shared_ptr<engine::AssetBundleCreateRequest> operation;
  try {
    if (!fullPath.empty()) {
      if (encyptFileStreamCtor) {
        stream = encyptFileStreamCtor(fullPath);
        if (stream && !stream->status().ok()) {
          engine::Debug::LogError(stream->status().message());
          stream.reset();
        }
        if (stream) operation = engine::AssetBundle::LoadFromStreamAsync(stream);
      } else if (std::error_code ec; !std::filesystem::exists(fullPath, ec)) {
        // Nothing to read in the background: the engine's open answers now, with its own line
        // on why it failed, and the load finishes in this call.
        load->record->set_package(engine::AssetBundle::LoadFromFile(fullPath));
      } else {
        operation = engine::AssetBundle::LoadFromFileAsync(fullPath);
      }
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
  }
  if (!operation) {
    // Nothing to wait for: the load finishes without a package.
    if (stream) stream->Close();
    load->MarkSelfLoaded();
    return;
  }
  load->operation = operation;
  load->record->stream = std::move(stream);
  operation->set_priority(AssetLoadRequest::Priority_Max - load->priority);
  std::weak_ptr<InternalAsyncAbLoadRequest> weakLoad = load;
  std::weak_ptr<AbLoader*> life = m_life;
  operation->completed += [weakLoad, life](engine::AsyncOperation* op) {
    InternalLoadPtr l = weakLoad.lock();
    if (!l || !Alive(life) || l->selfLoaded) return;
    if (!l->record->package())
      l->record->set_package(static_cast<engine::AssetBundleCreateRequest*>(op)->assetBundle());
    l->MarkSelfLoaded();
  };
}

AbLoader::AsyncAbLoadRequestPtr AbLoader::LoadAssetBundleAsync(const std::string& abPath,
                                                               AsyncAbCompleted completed,
                                                               int priority) {
  auto req = std::make_shared<AsyncAbLoadRequest>();
  std::vector<std::string> chain;
  LoadAbAsync(
      abPath,
      [this, req, completed = std::move(completed)](const AbInfoPtr& record) {
        req->m_done = true;
        engine::AssetBundle* package = record ? record->package() : nullptr;
        req->m_assetHandle = package ? PackageHandle(package) : AssetHandle::invalid;
        if (completed) completed(req.get());
      },
      priority, 0, chain);
  return req;
}

// --- Asset loads -------------------------------------------------------------------------------

bool AbLoader::LoadFromAbAsync(const std::string& abPath, const std::string& assetName,
                               AssetLoadRequest* req) {
  if (!req) return false;
  const int frame = CurrentFrame();
  if (frame > syncOpenFrame) {
    syncOpenCount = 0;
    syncOpenFrame = frame;
  }
  if (syncOpenCount < fastAsyncLoadAbCountPerFrame &&
      req->priority() < AssetLoadRequest::Priority_Slow && !m_IsLoadFromWeb) {
    engine::AssetBundle* package = LoadAb(abPath);
    if (!package) {
      req->set_assetHandle(AssetHandle::invalid);
      req->Complete();
      return false;
    }
    LoadAssetFromAbAsync(abPath, package, assetName, req);
    return true;
  }
  std::vector<std::string> chain;
  LoadAbAsync(
      abPath,
      [this, abPath, assetName, req](const AbInfoPtr& record) {
        LoadAssetFromAbAsync(abPath, record ? record->package() : nullptr, assetName, req);
      },
      req->priority(), 0, chain);
  // A package that could not be opened at once (its file is missing or cannot be read), with
  // nothing else to wait for, has already answered the request and is kept nowhere: no load was
  // started, so the caller's frame budget is not charged for it.
  return loadedAbs.count(abPath) != 0 || asyncLoadingAbs.count(abPath) != 0;
}

void AbLoader::LoadAssetFromAbAsync(const std::string& abPath, engine::AssetBundle* package,
                                    const std::string& assetName, AssetLoadRequest* req) {
  if (!package) {
    req->Complete();
    return;
  }
  if (assetName.empty()) {
    req->set_assetHandle(PackageHandle(package));
    req->Complete();
    return;
  }
  const engine::AssetType* type = nullptr;
  if (req->type()) {
    type = detail::ToAssetType(*req->type());
    if (!type) {
      // No package holds objects of that type.
      req->Complete();
      return;
    }
  }
  std::shared_ptr<engine::AssetBundleRequest> operation = package->LoadAssetAsync(assetName, type);
  if (!operation) {
    engine::Debug::LogError("load from ab failed." + abPath + "," + assetName);
    req->Complete();
    return;
  }
  // Counted, not just marked: the package stays while any of its asset loads is in flight.
  ++loadingAssetAbs[abPath];
  operation->set_priority(AssetLoadRequest::Priority_Max - req->priority());
  std::weak_ptr<AbLoader*> life = m_life;
  engine::Handle<engine::AssetBundle> packageHandle(package);
  operation->completed +=
      [life, abPath, assetName, req, packageHandle](engine::AsyncOperation* op) {
        engine::Object* asset = static_cast<engine::AssetBundleRequest*>(op)->asset();
        AbLoader* self = Alive(life);
        engine::AssetBundle* p = packageHandle.get();
        if (asset && self && p) {
          req->set_assetHandle(AssetHandle(asset, self->LinkAssetRef(assetName, asset, p)));
        } else if (!asset && OUTPUT_LOG) {
          engine::Debug::LogWarning("load failed:" + abPath + "/" + assetName);
          if (p && !p->Contains(assetName))
            engine::Debug::LogError("ab not contains asset." + assetName);
        }
        req->Complete();
        if ((self = Alive(life))) self->EndAssetLoad(abPath);
      };
  return;
}

void AbLoader::EndAssetLoad(const std::string& abPath) {
  auto it = loadingAssetAbs.find(abPath);
  if (it == loadingAssetAbs.end()) return;
  if (--it->second <= 0) loadingAssetAbs.erase(it);
}

// --- The per-frame start of queued loads -------------------------------------------------------

engine::Routine AbLoader::ProcessAsyncLoadAb() { return ProcessAsyncLoadAbLoop(m_life); }

engine::Routine AbLoader::ProcessAsyncLoadAbLoop(std::weak_ptr<AbLoader*> life) {
  for (;;) {
    int count = 0;
    for (;;) {
      AbLoader* self = Alive(life);
      if (!self) co_return;
      if (self->asyncAbQueue.IsEmpty()) break;
      InternalLoadPtr load = self->asyncAbQueue.Dequeue();
      // Started early by a synchronous load of the same package: nothing left to start.
      if (load->started) continue;
      self->StartAbLoad(load);
      if (++count == self->maxAsyncLoadAbCountPerFrame) {
        count = 0;
        co_await engine::NextFrame{};
      }
    }
    co_await engine::NextFrame{};
  }
}

}  // namespace assets
