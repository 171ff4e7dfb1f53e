#include "assets/loose_file_loader.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "assets/ab_loader_detail.h"
#include "assets/asset_load_request.h"
#include "engine/asset_bundle.h"
#include "engine/log.h"
#include "engine/package_format.h"

namespace assets {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A relative path that stays inside its folder: no root, no drive, no "..", no empty name.
bool IsInsideRelative(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  if (path.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool IsRegularFile(const std::string& file) {
  std::error_code ec;
  return !file.empty() && fs::is_regular_file(file, ec);
}

// The whole file, or nothing (with an error line) when it cannot be read or is too large.
bool ReadWhole(const std::string& file, std::vector<std::uint8_t>& out) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec || size > LooseFileLoader::kMaxFileBytes) {
    engine::Debug::LogError("load file failed." + file);
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  out.resize(static_cast<std::size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size))) {
    engine::Debug::LogError("load file failed." + file);
    return false;
  }
  return true;
}

}  // namespace

LooseFileLoader::LooseFileLoader(std::string root) : m_root(std::move(root)) {}

std::string LooseFileLoader::FilePath(std::string_view assetPath) const {
  if (!IsInsideRelative(assetPath)) return std::string();
  if (m_root.empty()) return std::string(assetPath);
  return m_root + "/" + std::string(assetPath);
}

std::string LooseFileLoader::Resolve(std::string_view assetPath) const {
  const std::string file = FilePath(assetPath);
  if (file.empty()) return std::string();
  if (IsRegularFile(file)) return std::string(assetPath);
  // A path without extension, as packages take it: the first file (by name) of its folder
  // whose name without extension is the path's last part.
  const fs::path wanted(file);
  const std::string stem = wanted.filename().string();
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(wanted.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code fileEc;
    if (it->is_regular_file(fileEc) && it->path().stem().string() == stem &&
        it->path().has_extension())
      names.push_back(it->path().filename().string());
  }
  if (names.empty()) return std::string();
  std::sort(names.begin(), names.end());
  const std::string_view base = assetPath.substr(0, assetPath.size() - stem.size());
  return std::string(base) + names.front();
}

bool LooseFileLoader::ContainAsset(std::string_view assetPath) const {
  return !Resolve(assetPath).empty();
}

bool LooseFileLoader::GetAbPath(std::string_view assetPath, std::string& abPath,
                                std::string& assetName) const {
  abPath = Resolve(assetPath);
  if (abPath.empty()) {
    assetName.clear();
    return false;
  }
  assetName = Lower(abPath);
  return true;
}

LooseFileLoader::OpenFile* LooseFileLoader::Open(const std::string& abPath) {
  if (auto it = m_open.find(abPath); it != m_open.end()) return &it->second;
  const std::string file = FilePath(abPath);
  if (!IsRegularFile(file)) return nullptr;
  std::vector<std::uint8_t> bytes;
  if (!ReadWhole(file, bytes)) return nullptr;
  engine::package::PackageWriter writer(abPath);
  engine::package::AddFileObjects(writer, Lower(abPath), abPath,
                                  Lower(fs::path(abPath).extension().string()), std::move(bytes));
  engine::AssetBundle* bundle = engine::AssetBundle::LoadFromMemory(writer.Build());
  if (!bundle) return nullptr;
  bundle->set_name(abPath);
  OpenFile& f = m_open[abPath];
  f.bundle = bundle;
  m_fileRefs.GetOrCreateRef(bundle);
  return &f;
}

AssetHandle LooseFileLoader::PackageHandle(engine::AssetBundle* bundle) {
  return AssetHandle(bundle, m_fileRefs.GetOrCreateRef(bundle));
}

bool LooseFileLoader::TryGetLoaded(const std::string& abPath, const std::string& assetName,
                                   AssetHandle& assetHandle) {
  auto it = m_open.find(abPath);
  if (it == m_open.end() || !assetName.empty()) {
    assetHandle = AssetHandle::invalid;
    return false;
  }
  assetHandle = PackageHandle(it->second.bundle);
  return true;
}

AssetHandle LooseFileLoader::LoadFromAb(const std::string& abPath, const std::string& assetName,
                                        const std::type_info* type) {
  OpenFile* f = Open(abPath);
  if (!f) return AssetHandle::invalid;
  if (assetName.empty()) return PackageHandle(f->bundle);
  engine::Object* obj =
      f->bundle->LoadAsset(assetName, type ? detail::ToAssetType(*type) : nullptr);
  if (!obj) return AssetHandle::invalid;
  if (std::find(f->assets.begin(), f->assets.end(), obj) == f->assets.end())
    f->assets.push_back(obj);
  AssetRefPtr ref = m_assetRefs.GetOrCreateRef(obj);
  ref->linkRef = m_fileRefs.GetOrCreateRef(f->bundle);
  return AssetHandle(obj, ref);
}

AssetHandle LooseFileLoader::LoadAssetBundle(const std::string& abPath) {
  OpenFile* f = Open(abPath);
  return f ? PackageHandle(f->bundle) : AssetHandle::invalid;
}

bool LooseFileLoader::LoadFromAbAsync(const std::string& abPath, const std::string& assetName,
                                      AssetLoadRequest* req) {
  m_pending.push_back({abPath, assetName, req});
  return true;
}

namespace {
struct DonePackage final : IPackageLoader::PackageRequest {
  AssetHandle handle;
  bool isDone() const override { return true; }
  const AssetHandle& assetHandle() const override { return handle; }
};
}  // namespace

std::shared_ptr<const IPackageLoader::PackageRequest> LooseFileLoader::LoadPackageAsync(
    const std::string& abPath, int) {
  auto r = std::make_shared<DonePackage>();
  r->handle = LoadAssetBundle(abPath);
  return r;
}

std::vector<std::string> LooseFileLoader::ScenePathsOf(const engine::Object* package) const {
  const auto* bundle = dynamic_cast<const engine::AssetBundle*>(package);
  if (!bundle) return {};
  for (const auto& [path, f] : m_open)
    if (f.bundle == bundle) return f.bundle->GetAllScenePaths();
  return {};
}

engine::Routine LooseFileLoader::AutoClear() {
  // Loose files are closed by the asset manager's unloading only.
  for (;;) co_await engine::NextFrame{};
}

engine::Routine LooseFileLoader::ProcessAsyncLoadAb() { return Pump(); }

engine::Routine LooseFileLoader::Pump() {
  co_await engine::NextFrame{};
  for (;;) {
    std::vector<Pending> pending;
    pending.swap(m_pending);
    for (Pending& p : pending) {
      p.req->set_assetHandle(LoadFromAb(p.abPath, p.assetName, p.req->type()));
      p.req->Complete();
    }
    co_await engine::NextFrame{};
  }
}

void LooseFileLoader::Close(OpenFile& file) {
  for (const engine::Object* obj : file.assets) m_assetRefs.DestroyRef(obj);
  file.assets.clear();
  m_fileRefs.DestroyRef(file.bundle);
  file.bundle->Unload(true);
}

bool LooseFileLoader::CloseUnreferenced() {
  bool any = false;
  for (auto it = m_open.begin(); it != m_open.end();) {
    if (m_fileRefs.HasRef(it->second.bundle)) {
      ++it;
      continue;
    }
    Close(it->second);
    it = m_open.erase(it);
    any = true;
  }
  return any;
}

bool LooseFileLoader::UnloadUnused(int, float) {
  CloseUnreferenced();
  return true;
}

void LooseFileLoader::UnloadUnusedTotal() {
  // Closing a file can free the last reference of no other file (each stands alone), so one
  // pass closes all that can be closed.
  CloseUnreferenced();
}

void LooseFileLoader::Release() {
  for (auto& [path, f] : m_open) Close(f);
  m_open.clear();
  m_pending.clear();
}

}  // namespace assets
