#include "widgets/media/avatar_manager.h"

#include <filesystem>
#include <span>
#include <system_error>
#include <utility>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/web_request.h"
#include "foundation/md5_helper.h"

namespace widgets {
namespace {

// The UTF-16 code units of a UTF-8 text (invalid bytes taken as they are).
std::u16string Utf16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp = c;
    std::size_t n = 1;
    if (c >= 0xF0 && i + 3 < s.size()) {
      cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
           (s[i + 3] & 0x3Fu);
      n = 4;
    } else if (c >= 0xE0 && i + 2 < s.size()) {
      cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
      n = 3;
    } else if (c >= 0xC0 && i + 1 < s.size()) {
      cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
      n = 2;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

}  // namespace

AvatarManager* AvatarManager::Instance() {
  if (AvatarManager* live = _instance.get()) return live;
  engine::GameObject* go = engine::GameObject::Create("AvatarManager");
  engine::Object::DontDestroyOnLoad(go);
  AvatarManager* mgr = go->AddComponent<AvatarManager>();
  _instance = mgr;
  mgr->Init();
  return mgr;
}

bool AvatarManager::Init() {
  path = engine::Application::persistentDataPath() + "/Texture/Avatar";
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return true;
}

int AvatarManager::HashOf(std::string_view url) {
  const std::u16string units = Utf16(url);
  std::uint32_t a = 5381;
  std::uint32_t b = 5381;
  for (std::size_t i = 0; i < units.size(); i += 2) {
    if (units[i] == 0) break;
    a = (a * 33u) ^ units[i];
    if (i + 1 >= units.size() || units[i + 1] == 0) break;
    b = (b * 33u) ^ units[i + 1];
  }
  return static_cast<int>(a + b * 1566083941u);
}

const engine::Sprite* AvatarManager::SpriteOf(int hash) const {
  auto it = m_dicHeadSpr.find(hash);
  return it == m_dicHeadSpr.end() ? nullptr : it->second.sprite.get();
}

void AvatarManager::SetAsyncSprite(const std::string& url, engine::Image* image) {
  const int hash = HashOf(url);
  if (auto it = m_dicHeadSpr.find(hash); it != m_dicHeadSpr.end()) {
    if (image) image->sprite = it->second.sprite.get();
    return;
  }
  std::error_code ec;
  if (std::filesystem::is_regular_file(FileOf(hash), ec)) {
    StartCoroutine(LoadLocalSprite(url, image, hash));
  } else {
    StartCoroutine(DownloadSprite(url, image, hash));
  }
}

void AvatarManager::Keep(std::unique_ptr<engine::Texture2D> texture, engine::Image* image,
                         int hash) {
  engine::Rect whole{0, 0, static_cast<float>(texture->width()),
                     static_cast<float>(texture->height())};
  Entry entry{std::move(texture), nullptr};
  entry.sprite = engine::Sprite::Create(entry.texture.get(), whole, 0, 0);
  if (image) image->sprite = entry.sprite.get();
  if (auto it = m_dicHeadSpr.find(hash); it != m_dicHeadSpr.end()) {
    m_replaced.push_back(std::move(it->second));
    it->second = std::move(entry);
  } else {
    m_dicHeadSpr.emplace(hash, std::move(entry));
  }
}

engine::Routine AvatarManager::DownloadSprite(std::string url, engine::Handle<engine::Image> image,
                                              int hash) {
  auto req = engine::WebRequest::Get(url);
  co_await *req->SendWebRequest();
  if (req->result() != engine::WebRequest::Result::Success) {
    engine::Debug::Log(req->error());
    co_return;
  }
  const std::string& body = req->data();
  auto texture = std::make_unique<engine::Texture2D>(0, 0, url);
  if (!texture->LoadImage(
          std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()))) {
    engine::Debug::Log("AvatarManager: " + url + " is not a picture");
    co_return;
  }
  const std::vector<std::uint8_t> png = texture->EncodeToPNG();
  Keep(std::move(texture), image.get(), hash);
  if (!foundation::FileHelper::SaveByteFile(FileOf(hash), png))
    engine::Debug::LogWarning("AvatarManager: saving " + FileOf(hash) + " failed");
}

engine::Routine AvatarManager::LoadLocalSprite(std::string url, engine::Handle<engine::Image> image,
                                               int hash) {
  auto req = engine::WebRequest::Get(engine::WebRequest::UrlOf(FileOf(hash)));
  co_await *req->SendWebRequest();
  const std::string& body = req->data();
  auto texture = std::make_unique<engine::Texture2D>(0, 0, url);
  if (req->result() != engine::WebRequest::Result::Success ||
      !texture->LoadImage(
          std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()))) {
    engine::Debug::Log("AvatarManager: " + FileOf(hash) + " is not a picture");
    co_return;
  }
  Keep(std::move(texture), image.get(), hash);
}

}  // namespace widgets
