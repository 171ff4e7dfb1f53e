// LooseFileLoader: the asset manager's loader in editor mode (loader type 0). It reads assets
// from the authoring folder's loose files instead of content packages: an asset path such as
// "Assets/Arts/ui/panel/p_loginPanel.prefab" names the file of that path under the folder, and
// the file becomes its own one-entry package with the objects the packer would give it (see
// engine::package::AddFileObjects: ".prefab" an object template, images a texture and a sprite,
// ".scene" a scene, ".shader" a shader, anything else a text). As in packages, a path may leave
// out the file's extension ("Assets/Arts/ui/panel/p_loginPanel"). Paths are taken only when they
// are relative, stay inside the folder (no "..", no root, no drive) and name a regular file of
// at most kMaxFileBytes; anything else is not found.
//
// Asynchronous loads complete in the next frame, by the loader's per-frame routine. A file's
// package stays open while its record (or an asset record linked to it) holds references;
// UnloadUnused closes the others and destroys what they made.
//
// Main thread only. The asset manager owns the loader; handles it returns borrow the objects of
// the engine's open packages.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "assets/asset_ref.h"
#include "assets/package_loader.h"
#include "engine/routine.h"

namespace engine {
class AssetBundle;
}

namespace assets {

class LooseFileLoader final : public IPackageLoader {
 public:
  // Larger files are not read (the error line names the file).
  static constexpr std::uintmax_t kMaxFileBytes = 256u * 1024u * 1024u;

  explicit LooseFileLoader(std::string root);

  // The file of `assetPath` under the folder, or empty when the path is not one the loader
  // takes (absolute, leaving the folder, empty).
  std::string FilePath(std::string_view assetPath) const;
  // The file's path relative to the folder for `assetPath`: the path itself when it names a
  // file; for a path without extension the first file (by name) of its folder of that name with
  // an extension; empty when there is none.
  std::string Resolve(std::string_view assetPath) const;
  int OpenCount() const { return static_cast<int>(m_open.size()); }

  const std::string& rootPath() const override { return m_root; }
  bool ContainAsset(std::string_view assetPath) const override;
  bool GetAbPath(std::string_view assetPath, std::string& abPath,
                 std::string& assetName) const override;
  bool TryGetLoaded(const std::string& abPath, const std::string& assetName,
                    AssetHandle& assetHandle) override;
  AssetHandle LoadFromAb(const std::string& abPath, const std::string& assetName,
                         const std::type_info* type) override;
  AssetHandle LoadAssetBundle(const std::string& abPath) override;
  bool LoadFromAbAsync(const std::string& abPath, const std::string& assetName,
                       AssetLoadRequest* req) override;
  std::shared_ptr<const PackageRequest> LoadPackageAsync(const std::string& abPath,
                                                         int priority) override;
  std::vector<std::string> ScenePathsOf(const engine::Object* package) const override;
  bool PreloadsShaders() const override { return false; }
  std::vector<AssetHandle> LoadAllShaders() override { return {}; }
  engine::Routine AutoClear() override;
  engine::Routine ProcessAsyncLoadAb() override;
  bool UnloadUnused(int maxUnload, float autoBreakTime) override;
  void UnloadUnusedTotal() override;
  void Release() override;

 private:
  struct Pending {
    std::string abPath;
    std::string assetName;
    AssetLoadRequest* req;
  };

  struct OpenFile {
    engine::AssetBundle* bundle = nullptr;
    std::vector<const engine::Object*> assets;  // what its loads handed out (records kept)
  };

  OpenFile* Open(const std::string& abPath);
  AssetHandle PackageHandle(engine::AssetBundle* bundle);
  void Close(OpenFile& file);
  // Closes the files whose record holds no reference; true when one was closed.
  bool CloseUnreferenced();
  engine::Routine Pump();

  std::string m_root;
  std::map<std::string, OpenFile> m_open;
  std::vector<Pending> m_pending;
  AssetRefManager m_assetRefs{"AssetRefManager"};
  AssetRefManager m_fileRefs{"BundleRefManager"};
};

}  // namespace assets
