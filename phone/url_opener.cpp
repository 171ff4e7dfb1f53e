#include "phone/url_opener.h"

#include "engine/log.h"

namespace phone {
namespace {

std::vector<std::string>& Kept() {
  static std::vector<std::string> kept;
  return kept;
}

}  // namespace

void UrlOpener::OpenURL(const std::string& url) {
  engine::Debug::Log("open URL " + url);
  std::vector<std::string>& kept = Kept();
  if (kept.size() == kMaxKept) kept.erase(kept.begin());
  kept.push_back(url);
}

const std::vector<std::string>& UrlOpener::Opened() { return Kept(); }

void UrlOpener::Reset() { Kept().clear(); }

}  // namespace phone
