#include "app/resources_path_bindings.h"

#include <string>

#include "app/resources_path.h"

namespace app {

void RegisterResourcesPath(bridge::Binder& binder) {
  // The lambdas return copies of the remembered texts.
  binder.BeginStaticLib("ResourcesPath")
      .StaticProperty("streamingAssetsPath", [] { return ResourcesPath::streamingAssetsPath(); })
      .StaticProperty("streamingAssetWWWPath",
                      [] { return ResourcesPath::streamingAssetWWWPath(); })
      .StaticProperty("streamingAssetsBundlePath",
                      [] { return ResourcesPath::streamingAssetsBundlePath(); })
      .StaticProperty("streamingAssetsBundlePathZip",
                      [] { return ResourcesPath::streamingAssetsBundlePathZip(); })
      .StaticProperty("localPath", &ResourcesPath::localPath)
      .StaticProperty("localBundlePath", [] { return ResourcesPath::localBundlePath(); })
      .StaticProperty("localBundlePathZip", [] { return ResourcesPath::localBundlePathZip(); })
      .StaticProperty("AppContentPath", [] { return ResourcesPath::AppContentPath(); })
      .StaticProperty("AppContentBundlePath", [] { return ResourcesPath::AppContentBundlePath(); })
      .StaticProperty("AppContentBundlePathZip",
                      [] { return ResourcesPath::AppContentBundlePathZip(); })
      .EndStaticLib();
}

}  // namespace app
