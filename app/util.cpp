#include "app/util.h"

#include <google/protobuf/message.h>
#include <malloc.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <regex>
#include <stdexcept>
#include <system_error>

#include "app/client_time.h"
#include "app/clip_bord_util.h"
#include "app/game_log_manager.h"
#include "app/local_database_manager.h"
#include "app/localization_assistant.h"
#include "app/lua_manager.h"
#include "app/object_pool_manager.h"
#include "app/resources_path.h"
#include "app/resources_setting.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/seam.h"
#include "engine/ui/ui_renderer.h"
#include "foundation/crc32.h"
#include "foundation/md5_helper.h"
#include "foundation/time_helper.h"
#include "foundation/utils.h"

namespace app {
namespace {

using DB = LocalDatabaseManager;

constexpr float kDefaultVolume = 0.8f;
constexpr const char* kDefaultVolumeText = "0.8";

// The whole text as a float; none when it is not one number.
std::optional<float> ParseFloat(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(text.c_str(), &end);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE || !std::isfinite(v))
    return std::nullopt;
  return v;
}

double ParseNumber(const std::string& text) {
  std::size_t used = 0;
  const double v = std::stod(text, &used);  // std::invalid_argument / std::out_of_range
  if (used != text.size()) throw std::invalid_argument("not a number: " + text);
  return v;
}

template <class I>
I RoundToInteger(double o) {
  const double r = std::nearbyint(o);  // halves to even
  if (!(r >= static_cast<double>(std::numeric_limits<I>::min()) &&
        r <= static_cast<double>(std::numeric_limits<I>::max())))
    throw std::out_of_range("value does not fit");
  return static_cast<I>(r);
}

std::string Hex(const foundation::MD5Helper::Digest& d, bool upper) {
  std::string out = foundation::MD5Helper::FormatMD5(d);
  if (upper)
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The screenshot's PNG is copied into the scripts' string and then freed. At least as large as the
// program's fixed mmap threshold (main/main.cpp), its buffer is a mapping of its own that goes back
// to the system when freed, not a hole in the main heap that stays resident.
constexpr std::size_t kOwnMappingBytes = 128 * 1024;

void AppendPng(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* p = static_cast<const std::uint8_t*>(data);
  const std::size_t needed = out->size() + static_cast<std::size_t>(size);
  if (needed > out->capacity())
    out->reserve(std::max({needed, 2 * out->capacity(), kOwnMappingBytes}));
  out->insert(out->end(), p, p + size);
}

// The scripts' copy of a screenshot's PNG is garbage once they drop it, and an idle state
// allocates too little for its collector to reach it soon: at the end of the frame that took the
// picture, a full collection frees what they no longer hold and the heaps give it back.
engine::Routine CollectAfterScreenshot(engine::Handle<LuaManager> lua) {
  co_await engine::WaitForEndOfFrame{};
  if (LuaManager* manager = lua.get()) {
    manager->LuaGC();
    malloc_trim(0);
  }
}

}  // namespace

void Util::Reset() { mLocalPBDataPath.clear(); }

std::shared_ptr<const google::protobuf::Message> Util::SSheetRow(
    std::string_view id, const google::protobuf::Descriptor* type) {
  if (!*sSheetSource || type == nullptr) return nullptr;
  std::shared_ptr<const google::protobuf::Message> row = (*sSheetSource)(id, type);
  // The store may hold a row of another class under the key.
  if (!row || row->GetDescriptor() != type) return nullptr;
  return row;
}

// ---- persisted settings ----

bool Util::Switch(std::string_view key) {
  if (!DB::ExistKey(key)) {
    DB::SetBoolDatabase(key, true);
    return true;
  }
  bool value = false;
  DB::GetBoolDatabase(key, value);
  return value;
}

// Each volume tests its own key, so a volume is kept while its switch has never been written.
float Util::Volume(std::string_view key) {
  if (DB::ExistKey(key)) {
    if (std::optional<float> v = ParseFloat(DB::GetStringDatabase(key))) return *v;
  }
  DB::SetStringDatabase(key, kDefaultVolumeText);
  return kDefaultVolume;
}

namespace {
std::string VolumeText(float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}
}  // namespace

bool Util::MusicEnable() { return Switch(m_MusicEnablekey); }
void Util::set_MusicEnable(bool value) { DB::SetBoolDatabase(m_MusicEnablekey, value); }
bool Util::SFXEnable() { return Switch(m_SFXEnablekey); }
void Util::set_SFXEnable(bool value) { DB::SetBoolDatabase(m_SFXEnablekey, value); }
float Util::MusicVolume() { return Volume(m_MusicVolumeKey); }
void Util::set_MusicVolume(float value) {
  DB::SetStringDatabase(m_MusicVolumeKey, VolumeText(value));
}
float Util::SFXVolume() { return Volume(m_SFXVolumeKey); }
void Util::set_SFXVolume(float value) { DB::SetStringDatabase(m_SFXVolumeKey, VolumeText(value)); }

bool Util::GetLocalData_Bool(std::string_view key) {
  if (!DB::ExistKey(key)) return true;
  bool value = false;
  DB::GetBoolDatabase(key, value);
  return value;
}

std::string Util::GetLocalData_String(std::string_view key) {
  return DB::ExistKey(key) ? DB::GetStringDatabase(key) : std::string();
}

int Util::GetLocalData_Int(std::string_view key) {
  if (!DB::ExistKey(key)) return -1;
  int value = 0;
  DB::GetIntDatabase(key, value);
  return value;
}

void Util::SetLocalData_Bool(std::string_view key, bool value) { DB::SetBoolDatabase(key, value); }
void Util::SetLocalData_String(std::string_view key, std::string_view value) {
  DB::SetStringDatabase(key, value);
}
void Util::SetLocalData_Int(std::string_view key, int value) { DB::SetIntDatabase(key, value); }

// ---- versions, device and platform ----

std::string Util::GetCurAPPVersion() {
  return services->appVersion ? services->appVersion() : std::string();
}
int Util::GetCurAPPVersionInt() { return services->appVersionInt ? services->appVersionInt() : 0; }
int Util::GetCurResourceVersion() {
  return services->resourceVersion ? services->resourceVersion() : 0;
}
std::string Util::GetVersion() {
  return services->serviceVersion ? services->serviceVersion() : std::string();
}

std::optional<std::string> Util::GetCurLanuage() {
  LocalizationAssistant* l = LocalizationAssistant::Instance();
  return l ? l->CurrentLanguageName() : std::nullopt;
}

std::string Util::GetPlatform() {
  switch (engine::Application::platform()) {
    case engine::RuntimePlatform::Android:
      return "android";
    case engine::RuntimePlatform::IPhonePlayer:
      return "ios";
    case engine::RuntimePlatform::OSXPlayer:
      return "mac";
    default:
      return "editor";
  }
}

bool Util::IsArm64bit() { return sizeof(void*) == 8; }

bool Util::NetAvailable() {
  return engine::Application::internetReachability() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
  return engine::Application::internetReachability() ==
         engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

void Util::GetNetState(int& netState, int& pingValue) {
  netState = services->netState ? services->netState() : 0;
  pingValue = services->pingValue ? services->pingValue() : 0;
}

float Util::GetBattery() { return services->battery ? services->battery() : 100.0f; }

bool Util::AppIsExist(const std::string& packageName) {
  return services->appIsExist ? services->appIsExist(packageName) : false;
}

// ---- audio and vibration ----

void Util::PlayBgMusic(const std::string& p_name) {
  if (services->playBgMusic) services->playBgMusic(p_name);
}
void Util::StopBgAudio() {
  if (services->stopBgAudio) services->stopBgAudio();
}
void Util::PlayEffSound(const std::string& name) {
  if (services->playEffSound) services->playEffSound(name);
}
void Util::StopEffSound(const std::string& name) {
  if (services->stopEffSound) services->stopEffSound(name);
}
void Util::StopAllEffSound() {
  if (services->stopAllEffSound) services->stopAllEffSound();
}
void Util::ChangeAudioVolume(float volume) {
  if (services->changeAudioVolume) services->changeAudioVolume(volume);
}
void Util::Vibrate() {
  if (services->vibrate) services->vibrate();
}

// ---- conversions, random numbers and text checks ----

int Util::Int(double o) { return RoundToInteger<std::int32_t>(o); }
int Util::Int(const std::string& o) { return RoundToInteger<std::int32_t>(ParseNumber(o)); }
std::int64_t Util::Long(double o) { return RoundToInteger<std::int64_t>(o); }
std::int64_t Util::Long(const std::string& o) {
  return RoundToInteger<std::int64_t>(ParseNumber(o));
}

float Util::Float(double o) {
  const double v = static_cast<float>(o);
  return static_cast<float>(std::nearbyint(v * 100.0) / 100.0);
}
float Util::Float(const std::string& o) { return Float(ParseNumber(o)); }

int Util::Random(int min, int max) { return engine::Random::Range(min, max); }
float Util::Random(float min, float max) { return engine::Random::Range(min, max); }

std::string Util::Uid(std::string_view uid) {
  const std::size_t at = uid.rfind('_');
  return std::string(at == std::string_view::npos ? uid : uid.substr(at + 1));
}

bool Util::CheckAcountRight(const std::string& strAccount) {
  if (strAccount.empty()) return false;
  static const std::regex pattern("^[A-Za-z0-9_]+$");
  return std::regex_match(strAccount, pattern);
}

bool Util::CheckEmoji(std::string_view text) { return foundation::Utils::CheckEmoji(text); }

// ---- hashes ----

std::string Util::md5(std::string_view source) {
  // Every "\r\n", then every "\r", then every "\n" removed: no line-break byte is left.
  std::string text;
  text.reserve(source.size());
  for (char c : source)
    if (c != '\r' && c != '\n') text.push_back(c);
  return Hex(foundation::MD5Helper::CreateMD5(text), false);
}

std::string Util::md5file(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error("md5file() fail, error:Could not find file '" + file + "'");
  std::string digest;
  if (!foundation::MD5Helper::BuildFileMd5(file, digest))
    throw std::runtime_error("md5file() fail, error:cannot read '" + file + "'");
  return digest;
}

std::uint32_t Util::ComputeCRC32(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) return 0;
  std::ifstream in(fileName, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open '" + fileName + "'");
  foundation::CRC32 crc;
  std::vector<std::uint8_t> buf(64 * 1024);
  while (in) {
    in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
    const auto n = static_cast<std::size_t>(in.gcount());
    crc.update(std::span<const std::uint8_t>(buf.data(), n));
  }
  if (in.bad()) throw std::runtime_error("cannot read '" + fileName + "'");
  return crc.getValue();
}

std::string Util::GetSecurityMd5String(std::string_view user_name, std::string_view passwd) {
  std::string text;
  text.reserve(user_name.size() + passwd.size() + 1);
  text.append(user_name).append(" ").append(passwd);
  return Hex(foundation::MD5Helper::CreateMD5(text), true);
}

// ---- time and formatting ----

std::int64_t Util::GetTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::uint32_t Util::GetTickTime() { return ClientTime::GetInstance()->TickTime(); }

std::string Util::GetRefreshTime() {
  using namespace std::chrono;
  const LocalDateTime now = ClientTime::GetCurDataTime();
  const hh_mm_ss<milliseconds> hms{now - floor<days>(now)};
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(hms.hours().count()),
                static_cast<int>(hms.minutes().count()));
  return text;
}

std::string Util::FormatTime(int m_s) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", m_s / 3600, m_s % 3600 / 60, m_s % 60);
  return text;
}

std::string Util::GetTimeFormat(std::uint32_t m_s) {
  return foundation::TimeHelper::FormatTime(ClientTime::GetDataTime(m_s));
}

std::string Util::GetTimeFormatByCurrentTime(std::uint32_t p_time) {
  std::string result;
  if (!foundation::TimeHelper::TimeDiff(ClientTime::GetCurDataTime(),
                                        ClientTime::GetDataTime(p_time), result))
    return {};
  return result;
}

// ---- paths and files ----

std::string Util::DataPath() { return ResourcesPath::localBundlePath(); }

std::string Util::PBDataPath() {
  if (!mLocalPBDataPath.empty()) return mLocalPBDataPath;
  if (ResourcesSetting::TempLoaderType == ELoaderType::LoaderType_AssetBundle)
    mLocalPBDataPath =
        ResourcesPath::localBundlePath() + ResourcesSetting::BundleConfPBFolder + "/";
  else if (ResourcesSetting::TempLoaderType == ELoaderType::LoaderType_Local)
    mLocalPBDataPath =
        engine::Application::dataPath() + "/../" + ResourcesSetting::LuaPBFolder + "/";
  return mLocalPBDataPath;
}

std::string Util::GetRelativePath() { return "file://" + ResourcesPath::localBundlePath(); }

std::string Util::AppContentBundlePath() { return ResourcesPath::AppContentBundlePath(); }

std::optional<std::string> Util::GetFileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

bool Util::IsFileExistByPath(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

bool Util::IsFileExist(const std::string& name) {
  return IsFileExistByPath(ResourcesPath::localPath() + name);
}

std::vector<std::uint8_t> Util::CaptureScreenshotEx(engine::Rect rect, bool isfile) {
  const auto w = static_cast<std::int64_t>(rect.width);
  const auto h = static_cast<std::int64_t>(rect.height);
  std::vector<std::uint8_t> png;
  if (w <= 0 || h <= 0 || w * h > engine::Texture2D::kMaxPixels) return png;
  // The headless screen is the UI model drawn in software, as large as the rectangle reaches.
  const auto x = static_cast<std::int64_t>(std::max(0.0f, rect.x));
  const auto y = static_cast<std::int64_t>(std::max(0.0f, rect.y));
  if ((x + w) * (y + h) > engine::Texture2D::kMaxPixels || x + w > 8192 || y + h > 8192) return png;
  {
    std::unique_ptr<engine::Texture2D> screen =
        engine::UIRenderer::Render(static_cast<int>(x + w), static_cast<int>(y + h));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w * h * 3), 0);
    for (std::int64_t row = 0; row < h; ++row) {
      for (std::int64_t col = 0; col < w; ++col) {
        const engine::Color32 c =
            screen->GetPixel(static_cast<int>(x + col), static_cast<int>(row));
        std::uint8_t* out = &rgb[static_cast<std::size_t>((row * w + col) * 3)];
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
      }
    }
    stbi_write_png_to_func(&AppendPng, &png, static_cast<int>(w), static_cast<int>(h), 3,
                           rgb.data(), static_cast<int>(w * 3));
  }
  // The drawing's and the encoder's working memory is free again: hand the pages the heaps keep
  // free back to the system, of every thread's heap.
  malloc_trim(0);
  if (isfile && !png.empty()) {
    const std::string path = ResourcesPath::localPath() + "/Screenshot.png";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    engine::Debug::Log("screenshot a picture: " + path);
  }
  if (LuaManager* lua = engine::Object::FindObjectOfType<LuaManager>(); lua && !png.empty()) {
    lua->StartCoroutine(CollectAfterScreenshot(engine::Handle<LuaManager>(lua)));
  }
  return png;
}

// ---- pooled scene objects ----

ObjectPoolManager* Util::Pools() { return engine::Object::FindObjectOfType<ObjectPoolManager>(); }

engine::GameObject* Util::Instance(std::string_view pool, int id) {
  ObjectPoolManager* m = Pools();
  return m ? m->GetObjById(pool, id) : nullptr;
}

engine::GameObject* Util::GetObj(std::string_view name) { return engine::GameObject::Find(name); }

int Util::GetObjByPoolName(std::string_view p_poolname) {
  ObjectPoolManager* m = Pools();
  return m ? m->GetObj(p_poolname) : -1;
}

int Util::GetObjMJPai(std::string_view p_poolname, std::string_view p_parent) {
  const int id = GetObjByPoolName(p_poolname);
  SetParent(GetObj(p_parent), Instance(p_poolname, id));
  return id;
}

void Util::SetParent(engine::GameObject* p_parent, engine::GameObject* p_obj) {
  if (!p_parent || !p_obj || !p_parent->IsAlive() || !p_obj->IsAlive()) return;
  engine::Transform* t = p_obj->transform();
  t->SetParent(p_parent->transform(), true);
  t->set_localPosition(engine::Vector3{0, 0, 0});
  t->set_localRotation(engine::Quaternion::identity());
}

void Util::SetParent(std::string_view p_parent, int p_id) {
  SetParent(GetObj(p_parent), Instance(p_parent, p_id));
}

void Util::ReleaseObjByPoolName(std::string_view poolName, int p_id) {
  if (ObjectPoolManager* m = Pools()) m->ReleaseObj(poolName, p_id);
}

void Util::SetObjActive(std::string_view p_poolname, int t_id, bool isshow) {
  if (engine::GameObject* go = Instance(p_poolname, t_id)) go->SetActive(isshow);
}

engine::Vector3 Util::GetObjPostion(std::string_view p_poolname, int t_id) {
  engine::GameObject* go = Instance(p_poolname, t_id);
  return go ? go->transform()->localPosition() : engine::Vector3{0, 0, 0};
}

engine::Vector3 Util::GetWorldObjPostion(std::string_view p_poolname, int t_id) {
  engine::GameObject* go = Instance(p_poolname, t_id);
  return go ? go->transform()->position() : engine::Vector3{0, 0, 0};
}

void Util::SetObjPostion(std::string_view p_poolname, int t_id, float x, float y, float z) {
  SetObjPostion(p_poolname, t_id, engine::Vector3{x, y, z});
}

void Util::SetObjPostion(std::string_view p_poolname, int t_id, engine::Vector3 v) {
  engine::GameObject* go = Instance(p_poolname, t_id);
  if (!go) return;
  go->transform()->set_localPosition(v);
  go->set_name(std::to_string(t_id));
}

void Util::SetWorldObjPostion(std::string_view p_poolname, int t_id, float x, float y, float z) {
  engine::GameObject* go = Instance(p_poolname, t_id);
  if (!go) return;
  go->transform()->set_position(engine::Vector3{x, y, z});
  go->set_name(std::to_string(t_id));
}

void Util::ClearChild(engine::Transform* go) {
  if (!go || !go->IsAlive()) return;
  for (int i = go->childCount() - 1; i >= 0; --i)
    engine::Object::Destroy(go->GetChild(i)->gameObject());
}

// ---- logging and analytics ----

void Util::Log(int modeType, std::string_view str) { GameLogManager::Log(modeType, str); }
void Util::LogWarning(int modeType, std::string_view str) {
  GameLogManager::LogWarning(modeType, str);
}
void Util::LogError(int modeType, std::string_view str) { GameLogManager::LogError(modeType, str); }
void Util::LogException(int modeType, std::string_view str) {
  GameLogManager::LogException(modeType, str);
}

void Util::LogBILog(const std::string& msg_type, const std::string& str) {
  if (services->biLog) services->biLog(msg_type, str);
}

void Util::InitRoleInfo(const std::string& _qvid, const std::string& _role_id,
                        const std::string& _role_name, int _server_id, int _role_level) {
  if (services->initRoleInfo)
    services->initRoleInfo(_qvid, _role_id, _role_name, _server_id, _role_level);
}

void Util::SetRoleName(const std::string& name) {
  if (services->setRoleName) services->setRoleName(name);
}

void Util::SetRoleLevel(int level) {
  if (services->setRoleLevel) services->setRoleLevel(level);
}

// ---- clipboard and service configuration ----

void Util::CopyToClipboard(const std::string& str) {
  if (services->copyToClipboard) services->copyToClipboard(str);
}
std::string Util::ClipBoard() { return ClipBordUtil::ClipBoard(); }
void Util::set_ClipBoard(std::string text) { ClipBordUtil::set_ClipBoard(std::move(text)); }

void Util::StartLoadServiceConf(std::function<void(std::vector<std::uint8_t>)> done) {
  if (!services->startLoadServiceConf) return;
  services->startLoadServiceConf([done = std::move(done)](int) {
    std::optional<std::vector<std::uint8_t>> bytes;
    if (services->serverListInfoBytes) bytes = services->serverListInfoBytes();
    if (done) done(bytes ? std::move(*bytes) : std::vector<std::uint8_t>{});
  });
}

}  // namespace app

namespace app {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"app.Util", engine::ResetLayer::App,
                                         [] { Util::Reset(); }};

}  // namespace
}  // namespace app
