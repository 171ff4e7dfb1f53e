#include "phone/deep_links.h"

#include <map>
#include <utility>

#include "engine/application.h"
#include "engine/seam.h"
#include "phone/native_message.h"

namespace phone {
namespace {

struct State {
  std::optional<std::string> launchURL;
  std::map<int, DeepLinks::Handler> handlers;
  int nextId = 1;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

std::string DeepLinks::absoluteURL() {
  const State& s = TheState();
  return s.launchURL ? *s.launchURL : engine::Application::ProfileString("DeepLink.LaunchURL", "");
}

int DeepLinks::Subscribe(Handler handler) {
  State& s = TheState();
  const int id = s.nextId++;
  s.handlers[id] = std::move(handler);
  return id;
}

void DeepLinks::Unsubscribe(int id) { TheState().handlers.erase(id); }

void DeepLinks::Activate(const std::string& url) {
  PostLater(0, [url] {
    // A copy: a handler may unsubscribe while the link is handed out.
    const std::map<int, Handler> handlers = TheState().handlers;
    for (const auto& [id, handler] : handlers)
      if (handler && TheState().handlers.count(id) != 0) handler(url);
  });
}

void DeepLinks::SetLaunchURL(std::optional<std::string> url) {
  TheState().launchURL = std::move(url);
}

void DeepLinks::Reset() { TheState() = State(); }

}  // namespace phone

namespace phone {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"phone.DeepLinks", engine::ResetLayer::StandIns,
                                         [] { DeepLinks::Reset(); }};

}  // namespace
}  // namespace phone
