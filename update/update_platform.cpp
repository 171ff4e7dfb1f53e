#include "update/update_platform.h"

#include <utility>

namespace update {
namespace {

UpdatePlatform& Installed() {
  static UpdatePlatform platform;
  return platform;
}

}  // namespace

const UpdatePlatform& Platform() { return Installed(); }

void SetPlatform(UpdatePlatform platform) { Installed() = std::move(platform); }

void ResetPlatformForTesting() { Installed() = UpdatePlatform{}; }

}  // namespace update
