// The package loader's web mode: the root, its bundle map and its manifest are fetched from a
// URL, and packages are downloaded instead of opened from files.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/ab_loader.h"
#include "assets/ab_loader_detail.h"
#include "engine/log.h"
#include "engine/package_format.h"
#include "engine/web_request.h"

namespace assets {

using detail::Alive;

namespace {

bool Succeeded(const engine::WebRequest& request) {
  return request.result() == engine::WebRequest::Result::Success;
}

}  // namespace

// Hands over the weak life pointer instead of `this`, so the routine can outlive the loader.
engine::Routine AbLoader::InitFromWeb(std::string path, int lruSize) {
  return InitFromWebLoop(m_life, std::move(path), lruSize);
}

// The path is taken by value because the coroutine runs on after the caller returns. After each
// wait `self` is fetched again, and the routine ends if the loader has gone.
engine::Routine AbLoader::InitFromWebLoop(std::weak_ptr<AbLoader*> life, std::string path,
                                          int lruSize) {
  AbLoader* self = Alive(life);
  if (!self) co_return;
  self->ResetLoader(path, lruSize);
  self->m_IsLoadFromWeb = true;
  self->dependsCache.clear();
  // For a path ending in "/x/AssetBundle" this is "AssetBundle", and the manifest package is then
  // fetched from "/x/AssetBundle/AssetBundle".
  self->m_LoaderName = detail::LastSegment(path);

  // The map is filled outside the loader and moved in only if the loader is still alive. After a
  // failed read it is empty, and the manifest is fetched all the same.
  auto map = std::make_shared<AssetBundleMap>();
  engine::Routine mapLoad = AssetBundleMap::LoadFromWeb(path, map);
  co_await mapLoad;
  self = Alive(life);
  if (!self) co_return;
  self->m_bundleMap = std::move(*map);

  std::unique_ptr<engine::WebRequest> request =
      engine::WebRequest::Get(path + "/" + self->m_LoaderName);
  co_await *request->SendWebRequest();
  self = Alive(life);
  if (!self) co_return;
  // A failed request logs its own error here and then the manifest error below, since `package`
  // stays null.
  if (!Succeeded(*request)) engine::Debug::LogError(request->error());
  // The manifest package is stored plain: opened straight from the downloaded bytes.
  const std::string& body = request->data();
  engine::AssetBundle* package =
      Succeeded(*request) ? engine::AssetBundle::LoadFromMemory({body.begin(), body.end()})
                          : nullptr;
  if (!package) {
    engine::Debug::LogError("Load Manifest failed." + path);
    co_return;
  }
  auto* manifest =
      package->LoadAsset<engine::AssetBundleManifest>(engine::package::kManifestAssetName);
  if (!manifest) {
    package->Unload(true);
    engine::Debug::LogError("Load Manifest failed.");
    co_return;
  }
  self->m_manifestPackage = package;
  self->m_manifest = manifest;
}

// Failures also end in MarkSelfLoaded, so whoever waits is released; success shows only in the
// record having a package.
void AbLoader::StartWebAbLoad(const InternalLoadPtr& load) {
  std::string url = GetAbFullPath(load->abPath);
  if (url.empty()) {
    load->MarkSelfLoaded();
    return;
  }
  std::unique_ptr<engine::WebRequest> request = engine::WebRequest::Get(std::move(url));
  // With a stream creator set, HTTP caches are told neither to answer from a stored copy nor to
  // keep one.
  if (encyptMemoryStreamCtor) {
    request->SetRequestHeader("Cache-Control", "max-age=0, no-cache, no-store");
    request->SetRequestHeader("Pragma", "no-cache");
  }
  // Weak pointers, so a running download keeps neither the load nor the loader alive, and a late
  // answer is dropped.
  std::weak_ptr<InternalAsyncAbLoadRequest> weakLoad = load;
  std::weak_ptr<AbLoader*> life = m_life;
  engine::WebRequest::Send(std::move(request), [weakLoad, life](engine::WebRequest& done) {
    InternalLoadPtr l = weakLoad.lock();
    AbLoader* self = Alive(life);
    if (!l || !self || l->selfLoaded) return;
    if (!Succeeded(done)) {
      // A package that reached the record in the meantime is kept, and the downloaded bytes are
      // ignored.
      engine::Debug::LogError(done.error());
    } else if (!l->record->package()) {
      l->record->set_package(self->OpenDownloadedAb(l->abPath, done.data()));
    }
    l->MarkSelfLoaded();
  });
}

// Returns null after logging if the bytes do not open. With a stream creator the whole package is
// decoded into memory first; exceptions are logged here and do not reach the download callback.
engine::AssetBundle* AbLoader::OpenDownloadedAb(const std::string& abPath,
                                                const std::string& bytes) {
  engine::AssetBundle* package = nullptr;
  if (encyptMemoryStreamCtor) {
    // Declared outside the try block so that it is closed after an exception too.
    std::shared_ptr<engine::Stream> stream;
    try {
      stream = encyptMemoryStreamCtor(
          std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end()));
      if (stream) {
        std::vector<std::uint8_t> plain(static_cast<std::size_t>(stream->Length()));
        int read = stream->Read(plain.data(), 0, static_cast<int>(plain.size()));
        if (read == static_cast<int>(plain.size())) {
          package = engine::AssetBundle::LoadFromMemory(std::move(plain));
        } else {
          engine::Debug::LogError("short read of downloaded package:" + abPath);
        }
      }
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    }
    if (stream) stream->Close();
  } else {
    package = engine::AssetBundle::LoadFromMemory({bytes.begin(), bytes.end()});
  }
  // Failures above arrive here as well, so a short read or an exception logs two errors.
  if (!package) {
    engine::Debug::LogError("load ab from web failed:" + abPath);
    return nullptr;
  }
  package->set_name(abPath);
  return package;
}

}  // namespace assets
