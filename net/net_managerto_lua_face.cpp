// NetManagertoLua's face pictures: a player's picture downloaded and shown on a panel's image.
#include <algorithm>
#include <memory>
#include <span>
#include <utility>

#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/texture.h"
#include "engine/ui/ui_components.h"
#include "engine/web_request.h"
#include "net/net_managerto_lua.h"

namespace net {

void NetManagertoLua::Modify_Face(const std::string& url, int pid, int sub_pid) {
  HOST_ASSERT_MAIN_THREAD("NetManagertoLua::Modify_Face");
  const auto& lookup = TheServicesForScripts().panelObject;
  engine::Object* widget = lookup ? lookup(pid, sub_pid) : nullptr;
  m_faceimage = dynamic_cast<engine::Image*>(widget);
  StartCoroutine(GetHttpFace(url, m_faceimage));
}

engine::Routine NetManagertoLua::GetHttpFace(std::string url,
                                             engine::Handle<engine::Image> faceimage) {
  if (url.empty()) co_return;
  // The request is owned here, so it is released on every way out, also when the routine ends
  // with its manager.
  std::unique_ptr<engine::WebRequest> request = engine::WebRequest::Get(url);
  request->set_timeout(kFaceTimeoutSeconds);
  co_await *request->SendWebRequest();
  if (request->result() != engine::WebRequest::Result::Success) {
    engine::Debug::LogWarning("GetHttpFace failed: " + url + " " + request->error());
    co_return;
  }
  engine::Image* image = faceimage.get();
  if (image == nullptr) {  // the widget is gone, or never was an image
    engine::Debug::LogWarning("GetHttpFace: no image widget for " + url);
    co_return;
  }
  const std::string& body = request->data();
  auto texture = std::make_unique<engine::Texture2D>(0, 0, url);
  if (!texture->LoadImage(
          std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()))) {
    engine::Debug::LogWarning("GetHttpFace: not an image: " + url);
    co_return;
  }
  const engine::Rect whole{0, 0, static_cast<float>(texture->width()),
                           static_cast<float>(texture->height())};
  std::unique_ptr<engine::Sprite> sprite = engine::Sprite::Create(texture.get(), whole, 0.5f, 0.5f);
  image->sprite = sprite.get();
  // One face per live widget: the one this replaces, and those of widgets that are gone, go.
  std::erase_if(m_faces, [&](const Face& f) { return !f.image || f.image.get() == image; });
  m_faces.push_back({faceimage, std::move(texture), std::move(sprite)});
}

}  // namespace net
