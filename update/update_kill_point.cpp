#include "update/update_kill_point.h"

#include <cstdlib>
#include <string>
#include <utility>

#include "engine/log.h"

namespace update {
namespace {

std::function<void(std::string_view)>& Handler() {
  static std::function<void(std::string_view)> handler;
  return handler;
}

}  // namespace

void KillPoint(std::string_view point) {
  if (Handler()) {
    Handler()(point);
    return;
  }
  const char* wanted = std::getenv("HOST_UPDATE_KILL_AT");
  if (wanted == nullptr || point != wanted) return;
  engine::Debug::LogWarning("update killed at " + std::string(point));
  std::_Exit(137);
}

void SetKillPointHandlerForTesting(std::function<void(std::string_view point)> handler) {
  Handler() = std::move(handler);
}

}  // namespace update
