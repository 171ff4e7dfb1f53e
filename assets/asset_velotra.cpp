#include "assets/asset_velotra.h"

#include "app/app_const.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "assets/encypt_bundle_stream.h"

namespace assets {

std::unique_ptr<AbLoader> AssetVelotra::CreateLoader(const std::string& root) {
  auto loader = std::make_unique<AbLoader>();
  loader->preloadShader = true;
  loader->fastAsyncLoadAbCountPerFrame = 0;
  if (app::AppConst::BundleEncyptMode) {
    loader->encyptFileStreamCtor = [](const std::string& path) {
      return std::make_shared<EncyptBundleStream>(path);
    };
  }
  loader->Init(root, kLruSize);
  return loader;
}

std::string ResPath::CDNBundlePath() { return app::ResourcesSetting::BundleFolder() + "/cdn"; }

const std::string& ResPath::localCdnPath() {
  if (mLocalCdnPath.empty())
    mLocalCdnPath = app::ResourcesPath::localBundlePath() + "AssetBundle/cdn/";
  return mLocalCdnPath;
}

}  // namespace assets
