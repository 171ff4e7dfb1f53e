#include "assets/web_loader.h"

#include <cstdint>
#include <span>
#include <utility>

#include "engine/log.h"
#include "engine/text_asset.h"
#include "engine/texture.h"
#include "engine/time.h"

namespace assets {

WebLoader::~WebLoader() {
  *m_alive = false;
  for (auto& [raw, request] : m_sent) request->Abort();
}

void WebLoader::Init(int cacheSize) {
  lruCache = std::make_unique<LRUCache>(cacheSize);
  webAssets.clear();
}

void WebLoader::Load(AssetLoadRequest* req) {
  if (!req) return;
  const std::string key = req->url();
  if (auto it = webAssets.find(key); it != webAssets.end()) {
    it->second.idleSinceFrame = 0;
    engine::Object* asset = it->second.asset.get();
    req->set_assetHandle(AssetHandle(asset, webRefManager.GetOrCreateRef(asset)));
    req->Complete();
    if (lruCache) lruCache->Put(key);
    return;
  }
  if (auto it = pendingDownloads.find(key); it != pendingDownloads.end()) {
    it->second.push_back(req);
    return;
  }
  WebRequestPtr request;
  if (const WebRequestPtr* given = req->GetData<WebRequestPtr>(kWebReqKey); given && *given)
    request = *given;
  else
    request = std::shared_ptr<engine::WebRequest>(engine::WebRequest::Get(key));
  pendingDownloads[request->url()].push_back(req);
  m_sent[request.get()] = request;
  engine::WebRequest* raw = request.get();
  std::weak_ptr<bool> alive = m_alive;
  raw->SendWebRequest()->completed += [this, alive, raw](engine::AsyncOperation*) {
    if (alive.expired() || !*alive.lock()) return;
    OnDownloadDone(*raw);
  };
}

std::unique_ptr<engine::Object> WebLoader::TryCreateAsset(const std::type_info* type,
                                                          const engine::WebRequest& request) {
  if (!type) return nullptr;
  const std::string& data = request.data();
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()),
                                      data.size());
  if (*type == typeid(engine::Texture2D)) {
    auto texture = std::make_unique<engine::Texture2D>(2, 2, request.url());
    // A response that is no image leaves the 2 by 2 texture as it is.
    texture->LoadImage(bytes);
    return texture;
  }
  if (*type == typeid(engine::TextAsset))
    return std::make_unique<engine::TextAsset>(
        request.url(), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  return nullptr;
}

void WebLoader::OnDownloadDone(engine::WebRequest& request) {
  auto sent = m_sent.find(&request);
  WebRequestPtr keep;
  if (sent != m_sent.end()) {
    keep = sent->second;
    m_sent.erase(sent);
  }
  auto it = pendingDownloads.find(request.url());
  if (it == pendingDownloads.end()) return;
  std::vector<AssetLoadRequest*> list = std::move(it->second);
  pendingDownloads.erase(it);
  if (list.empty()) return;

  std::unique_ptr<engine::Object> made;
  BytesPtr bytes;
  if (request.isHttpError() || request.isNetworkError()) {
    engine::Debug::LogError(request.error());
  } else {
    made = TryCreateAsset(list.front()->type(), request);
    if (!made) bytes = std::make_shared<const std::string>(request.data());
  }
  engine::Object* asset = made.get();
  if (made) {
    const std::string& url = list.front()->url();
    if (auto old = webAssets.find(url); old != webAssets.end() && old->second.asset) {
      webRefManager.DestroyRef(old->second.asset.get());
      engine::Object::DestroyImmediate(old->second.asset.get());
      m_destroyed.push_back(std::move(old->second.asset));
    }
    webAssets[url] = WebAssetInfo{std::move(made), 0};
  }
  for (AssetLoadRequest* req : list) {
    if (asset) {
      AddWebAsset(req, asset);
    } else {
      req->AttachData(kWebBytesKey, bytes);
    }
    req->Complete();
  }
}

void WebLoader::AddWebAsset(AssetLoadRequest* req, engine::Object* asset) {
  req->set_assetHandle(AssetHandle(asset, webRefManager.GetOrCreateRef(asset)));
}

void WebLoader::UnloadUnused(bool clearCache) {
  unloadList.clear();
  m_destroyed.clear();
  const int now = engine::Time::frameCount();
  for (auto& [url, info] : webAssets) {
    if (webRefManager.HasRef(info.asset.get())) continue;
    if (info.idleSinceFrame == 0) info.idleSinceFrame = now;
    if (!clearCache &&
        (now - info.idleSinceFrame < kIdleFrames || (lruCache && lruCache->Contains(url))))
      continue;
    unloadList.push_back(url);
  }
  for (const std::string& url : unloadList) RemoveWebAsset(url);
  unloadList.clear();
}

void WebLoader::RemoveWebAsset(const std::string& url) {
  auto it = webAssets.find(url);
  if (it == webAssets.end()) return;
  std::unique_ptr<engine::Object> asset = std::move(it->second.asset);
  webAssets.erase(it);
  if (!asset) return;
  webRefManager.DestroyRef(asset.get());
  if (asset->IsAlive()) engine::Object::DestroyImmediate(asset.get());
  m_destroyed.push_back(std::move(asset));
}

engine::Routine WebLoader::AutoUnloadUnused() {
  for (;;) {
    UnloadUnused(false);
    co_await engine::WaitForSeconds{kUnloadInterval};
  }
}

}  // namespace assets
