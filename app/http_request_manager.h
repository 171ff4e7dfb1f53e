// HttpRequestManager: one-shot GET requests for scripts and the host, answered through a
// callback. Each operation sends one request with the engine's web requests, returns true at
// once, and calls back on the main thread in a later frame. There is no time-out of its own.
//
// A plain singleton (instance()); the operations and the callbacks are main-thread only. The
// engine owns each request until its callback has run.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/texture.h"

#include "foundation/singleton_base.h"

namespace app {

class HttpRequestManager : public foundation::SingletonBase<HttpRequestManager> {
 public:
  using ResponseDelegate = std::function<void(const std::string& response)>;
  // The picture (owned by the receiver from then on; null when no successful answer came or its
  // bytes are not a decodable image) and the address it was fetched from.
  using ResponseIconDelegate =
      std::function<void(std::unique_ptr<engine::Texture2D> texture, const std::string& url)>;

  static HttpRequestManager* instance() { return GetInstance(); }

  // Calls back with the answer's text only when a successful answer with non-empty text came.
  bool StartRequestGet(const std::string& url, ResponseDelegate callback);
  // Always calls back: with the answer's text whatever its status (an error answer's body too), or
  // with the empty text when no answer came (refused, unreachable, timed out).
  bool StartRequestJson(const std::string& url, ResponseDelegate callback);
  // Always calls back: with the picture decoded from a successful answer, or with null.
  bool StartRequestIcon(const std::string& url, ResponseIconDelegate callback);

 private:
  friend class foundation::SingletonBase<HttpRequestManager>;
  HttpRequestManager() = default;
};

}  // namespace app
