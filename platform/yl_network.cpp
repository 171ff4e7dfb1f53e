#include "platform/yl_network.h"

#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <utility>

#include "engine/application.h"
#include "engine/game_object.h"
#include "engine/log.h"
#include "engine/main_thread.h"
#include "engine/web_request.h"
#include "foundation/md5_helper.h"
#include "platform/native_plugin_tools.h"

namespace platform {
namespace {

YLDataResult NetError() {
  YLDataResult r;
  r.Code = YLCode::NET_Error;
  r.Message = std::string(YLMessage::NET_Error);
  return r;
}

void LogAnswer(const engine::WebRequest& request) {
  engine::Debug::Log("\n响应链接 : " + request.url() +
                     "\n状态码 : " + std::to_string(request.responseCode()));
}

bool Failed(const engine::WebRequest& request) {
  return request.isNetworkError() || request.isHttpError();
}

}  // namespace

// ---- YLNetwork ----

YLNetwork* YLNetwork::Instance() {
  HOST_ASSERT_MAIN_THREAD("YLNetwork::Instance");
  if (YLNetwork* found = engine::Object::FindObjectOfType<YLNetwork>()) return found;
  return engine::GameObject::Create("YLNetwork")->AddComponent<YLNetwork>();
}

void YLNetwork::Awake() { engine::Object::DontDestroyOnLoad(gameObject()); }

YLReachable YLNetwork::Reachable() {
  switch (engine::Application::internetReachability()) {
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork:
      return YLReachable::WWAN;
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork:
      return YLReachable::Wifi;
    case engine::NetworkReachability::NotReachable:
      break;
  }
  return YLReachable::None;
}

void YLNetwork::POST(const std::string& url, const std::optional<YLValue>& content,
                     std::function<void(const YLDataResult&)> handler) {
  HOST_ASSERT_MAIN_THREAD("YLNetwork::POST");
  if (Reachable() == YLReachable::None) {
    if (handler) handler(NetError());
    return;
  }
  std::string body =
      content ? content->dump(-1, ' ', false, YLValue::error_handler_t::replace) : std::string();
  StartCoroutine(PostRoutine(url, std::move(body), std::move(handler)));
}

engine::Routine YLNetwork::PostRoutine(std::string url, std::string body,
                                       std::function<void(const YLDataResult&)> handler) {
  auto request = engine::WebRequest::Post(url, std::move(body), "application/json");
  request->set_timeout(kPostTimeout);
  co_await *request->SendWebRequest();
  LogAnswer(*request);
  YLDataResult result = NetError();
  if (!Failed(*request)) {
    YLLog::Log("[HTTP] response : " + request->text());
    YLValue reply = YLValue::parse(request->text(), nullptr, false);
    if (!reply.is_object()) {
      engine::Debug::LogError("[HTTP] response is not a JSON object: " + url);
    } else {
      auto code = reply.find("code");
      if (code != reply.end() && code->is_number_integer() &&
          code->get<std::int64_t>() >= INT32_MIN && code->get<std::int64_t>() <= INT32_MAX)
        result.Code = static_cast<std::int32_t>(code->get<std::int64_t>());
      auto msg = reply.find("msg");
      if (msg != reply.end()) {
        if (std::optional<std::string> text = convert::ToText(*msg)) result.Message = *text;
      }
      auto data = reply.find("data");
      if (data != reply.end() && data->is_object()) result.Data = *data;
      // "payload" is read as text and not kept.
    }
  }
  if (handler) handler(result);
}

void YLNetwork::Download(const std::string& url, const std::string& path,
                         std::function<void(const YLResult&)> handler) {
  HOST_ASSERT_MAIN_THREAD("YLNetwork::Download");
  StartCoroutine(DownloadRoutine(url, path, std::move(handler)));
}

engine::Routine YLNetwork::DownloadRoutine(std::string url, std::string path,
                                           std::function<void(const YLResult&)> handler) {
  auto request = engine::WebRequest::Get(url);
  request->set_timeout(kDownloadTimeout);
  co_await *request->SendWebRequest();
  LogAnswer(*request);
  YLResult result;
  result.Code = YLCode::NET_Error;
  result.Message = std::string(YLMessage::NET_Error);
  if (!Failed(*request) && request->responseCode() == 200) {
    result.Code = YLCode::Success;
    result.Message = std::string(YLMessage::Success);
    const std::string& reply = request->data();
    engine::Debug::Log(reply);
    bool write = true;
    if (reply.empty()) {
      result.Code = YLCode::Unknown;
      result.Message = std::string(YLMessage::Unknown);
      write = false;
    } else if (reply.front() == '{' && reply.back() == '}') {
      YLValue envelope = YLValue::parse(reply, nullptr, false);
      if (envelope.is_object()) {
        auto code = envelope.find("code");
        if (code != envelope.end() && code->is_number_integer())
          result.Code = static_cast<std::int32_t>(code->get<std::int64_t>());
        auto msg = envelope.find("msg");
        if (msg != envelope.end()) result.Message = convert::ToText(*msg);
        if (result.Code != 0) write = false;
      }
    }
    if (write) {
      namespace fs = std::filesystem;
      std::error_code ec;
      fs::path target(path);
      if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
      std::ofstream out(target, std::ios::binary | std::ios::trunc);
      if (out) out.write(reply.data(), static_cast<std::streamsize>(reply.size()));
      if (!out) {
        engine::Debug::LogError("YLNetwork: cannot write " + path);
        result.Code = YLCode::Unknown;
        result.Message = std::string(YLMessage::Unknown);
      }
    }
  }
  if (handler) handler(result);
}

void YLNetwork::ObserveReachable(std::function<void(YLReachable)> handler) {
  HOST_ASSERT_MAIN_THREAD("YLNetwork::ObserveReachable");
  StartCoroutine(WatchRoutine(std::move(handler)));
}

engine::Routine YLNetwork::WatchRoutine(std::function<void(YLReachable)> handler) {
  for (;;) {
    co_await engine::WaitForSeconds{1};
    if (handler) handler(Reachable());
  }
}

// ---- YLUtils ----

namespace {

struct RegisteredStatic {
  std::string className;
  std::string methodName;
  YLUtils::StaticMethod method;
};

std::vector<RegisteredStatic>& Statics() {
  static std::vector<RegisteredStatic> statics;
  return statics;
}

}  // namespace

void YLUtils::RegisterStatic(std::string className, std::string methodName, StaticMethod method) {
  HOST_ASSERT_MAIN_THREAD("YLUtils::RegisterStatic");
  if (!method) return;
  Statics().push_back({std::move(className), std::move(methodName), std::move(method)});
}

void YLUtils::InvokeStatic(std::string_view className, std::string_view methodName,
                           const std::vector<YLValue>& arguments) {
  HOST_ASSERT_MAIN_THREAD("YLUtils::InvokeStatic");
  for (const RegisteredStatic& s : Statics()) {
    if (s.className != className || s.methodName != methodName) continue;
    // A copy: the method may register further statics while it runs.
    const StaticMethod method = s.method;
    method(arguments);
    return;
  }
}

void YLUtils::ResetStaticsForTesting() { Statics().clear(); }

std::int64_t YLUtils::Timestamp() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

YLValue YLUtils::DeviceExtAttrs() {
  using engine::SystemInfo;
  YLValue device = {
      {"gdid", SystemInfo::graphicsDeviceID()},
      {"gdname", SystemInfo::graphicsDeviceName()},
      {"gdt", SystemInfo::graphicsDeviceType()},
      {"gdv", SystemInfo::graphicsDeviceVendor()},
      {"gdvid", SystemInfo::graphicsDeviceVendorID()},
      {"gdver", SystemInfo::graphicsDeviceVersion()},
      {"gms", SystemInfo::graphicsMemorySize()},
      {"gmt", SystemInfo::graphicsMultiThreaded()},
      {"gsl", SystemInfo::graphicsShaderLevel()},
      {"mts", SystemInfo::maxTextureSize()},
      {"ns", SystemInfo::npotSupport()},
      {"pc", SystemInfo::processorCount()},
      {"pf", SystemInfo::processorFrequency()},
      {"pt", SystemInfo::processorType()},
      {"sif", SystemInfo::supportsImageEffects()},
      {"si", SystemInfo::supportsInstancing()},
      {"srsds", SystemInfo::supportsRawShadowDepthSampling()},
      {"srt", SystemInfo::supportsRenderTextures()},
      {"ss", SystemInfo::supportsShadows()},
      {"sms", SystemInfo::systemMemorySize()},
      {"fms", NativePluginTools::FreeDiskSize()},
      {"bl", SystemInfo::batteryLevel()},
      {"bs", SystemInfo::batteryStatus()},
      {"dm", SystemInfo::deviceModel()},
      {"wh",
       std::to_string(engine::Screen::width()) + "*" + std::to_string(engine::Screen::height())},
  };
  return YLValue{{"device", std::move(device)}};
}

std::vector<std::uint8_t> YLUtils::GZip(const std::vector<std::uint8_t>& bytes) {
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    return {};
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return {};
  return out;
}

std::optional<std::vector<std::uint8_t>> YLUtils::DeGZip(const std::vector<std::uint8_t>& bytes) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::uint8_t block[4096];
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    z.next_out = block;
    z.avail_out = sizeof block;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.insert(out.end(), block, block + (sizeof block - z.avail_out));
    if (out.size() > kMaxDeGZipBytes) {
      rc = Z_MEM_ERROR;
      break;
    }
    if (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
      rc = Z_BUF_ERROR;  // the input ends before the stream does
      break;
    }
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

// ---- YLFileUtils, YLLog ----

void YLFileUtils::Delete(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (ec) engine::Debug::LogError("YLFileUtils.Delete " + path + ": " + ec.message());
}

std::string YLFileUtils::MD5(const std::string& path) {
  std::string md5;
  if (!foundation::MD5Helper::BuildFileMd5(path, md5)) {
    engine::Debug::LogError("YLFileUtils.MD5: cannot read " + path);
    return {};
  }
  return md5;
}

void YLLog::Log(std::string_view message) {
  engine::Debug::Log(std::string(kTag) + std::string(message));
}

}  // namespace platform
