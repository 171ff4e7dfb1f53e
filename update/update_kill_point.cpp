#include "update/update_kill_point.h"

#include <utility>

namespace update {
namespace {

std::function<void(std::string_view)>& Handler() {
  static std::function<void(std::string_view)> handler;
  return handler;
}

}  // namespace

void KillPoint(std::string_view point) {
  if (Handler()) Handler()(point);
}

void SetKillPointHandlerForTesting(std::function<void(std::string_view point)> handler) {
  Handler() = std::move(handler);
}

}  // namespace update
