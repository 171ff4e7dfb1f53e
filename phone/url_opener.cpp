#include "phone/url_opener.h"

#include "engine/log.h"
#include "engine/seam.h"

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

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.UrlOpener", engine::ResetLayer::StandIns,
                                         [] { UrlOpener::Reset(); }};

}  // namespace
}  // namespace phone
