#include "app/http_request_manager.h"

#include <memory>
#include <utility>

#include "engine/web_request.h"

namespace app {

using engine::WebRequest;

bool HttpRequestManager::StartRequestGet(const std::string& url, ResponseDelegate callback) {
  WebRequest::Send(WebRequest::Get(url), [callback = std::move(callback)](WebRequest& request) {
    if (request.result() != WebRequest::Result::Success || request.text().empty()) return;
    if (callback) callback(request.text());
  });
  return true;
}

bool HttpRequestManager::StartRequestJson(const std::string& url, ResponseDelegate callback) {
  WebRequest::Send(WebRequest::Get(url), [callback = std::move(callback)](WebRequest& request) {
    if (!callback) return;
    // Whatever the status: JSON services answer their errors with a body the scripts read.
    // Only a request that got no answer at all gives the empty text.
    if (request.result() == WebRequest::Result::ConnectionError)
      callback(std::string());
    else
      callback(request.text());
  });
  return true;
}

bool HttpRequestManager::StartRequestIcon(const std::string& url, ResponseIconDelegate callback) {
  WebRequest::Send(WebRequest::Get(url), [callback = std::move(callback)](WebRequest& request) {
    if (!callback) return;
    std::unique_ptr<engine::Texture2D> texture;
    if (request.result() == WebRequest::Result::Success) {
      const std::string& bytes = request.data();
      texture = std::make_unique<engine::Texture2D>(0, 0, request.url());
      if (!texture->LoadImage({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}))
        texture.reset();
    }
    callback(std::move(texture), request.url());
  });
  return true;
}

}  // namespace app
