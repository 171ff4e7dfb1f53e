// YLNetwork: the account SDK's small HTTP client: a JSON POST answered with the SDK's envelope
// ("code", "msg", "data", "payload"), a file download and a reachability check and watch. Beside
// it the SDK's static helpers YLUtils, YLFileUtils and YLLog.
//
// Main thread only. The client is a component on a scene object "YLNetwork" kept across scene
// loads, made by the first Instance(); the engine owns it and callers borrow it. Requests run as
// its routines over engine web requests (engine/web_request.h) and answer on the main thread; a
// request still running when the component is destroyed never answers.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/routine.h"
#include "platform/yl_records.h"

namespace platform {

class YLNetwork : public engine::MonoBehaviour {
 public:
  // Seconds a POST and a download may take.
  static constexpr int kPostTimeout = 3;
  static constexpr int kDownloadTimeout = 10;

  static YLNetwork* Instance();

  // Posts the JSON text of `content` (an empty body for none) as "application/json" and answers
  // the reply's envelope: Code from "code" (10000 when absent), Message from "msg" ("Net error"
  // when absent), Data from "data" when it is an object. Without a network, or on a network or
  // HTTP error, or for a reply that is not a JSON object, it answers 10000 "Net error".
  void POST(const std::string& url, const std::optional<YLValue>& content,
            std::function<void(const YLDataResult&)> handler);
  // Fetches `url` into the file `path` (its folder is made when missing). A reply that is a
  // JSON envelope with a non-zero "code" answers that code and "msg" and writes nothing; an
  // empty reply answers 10005 "Unknown error"; a file that cannot be written answers 10005 too.
  void Download(const std::string& url, const std::string& path,
                std::function<void(const YLResult&)> handler);

  // WWAN on a carrier data network, Wifi on a local area network, else None.
  static YLReachable Reachable();
  // Reports Reachable() every second (also when nothing changed) while the component lives.
  void ObserveReachable(std::function<void(YLReachable)> handler);

  void Awake() override;

 private:
  static engine::Routine PostRoutine(std::string url, std::string body,
                                     std::function<void(const YLDataResult&)> handler);
  static engine::Routine DownloadRoutine(std::string url, std::string path,
                                         std::function<void(const YLResult&)> handler);
  static engine::Routine WatchRoutine(std::function<void(YLReachable)> handler);
};

class YLUtils {
 public:
  // Milliseconds since 1970-01-01 UTC.
  static std::int64_t Timestamp();
  // {"device": {"gdid": ..., "gdname": ..., ..., "wh": "<width>*<height>"}}.
  static YLValue DeviceExtAttrs();
  // The gzip (RFC 1952) form of the bytes.
  static std::vector<std::uint8_t> GZip(const std::vector<std::uint8_t>& bytes);
  // The inflated bytes; none for input that is not valid gzip or that inflates beyond
  // kMaxDeGZipBytes.
  static std::optional<std::vector<std::uint8_t>> DeGZip(const std::vector<std::uint8_t>& bytes);
  static constexpr std::size_t kMaxDeGZipBytes = 64u << 20;

  // The public statics InvokeStatic can reach: each owner registers its own, by class and method
  // name, in the order a class declares them.
  using StaticMethod = std::function<void(const std::vector<YLValue>& arguments)>;
  static void RegisterStatic(std::string className, std::string methodName, StaticMethod method);
  // Calls the first registered method of that class with that name (names compared exactly) with
  // the arguments; nothing for a class or a method not registered.
  static void InvokeStatic(std::string_view className, std::string_view methodName,
                           const std::vector<YLValue>& arguments);
  // Tests only: forgets the registered statics.
  static void ResetStaticsForTesting();
};

class YLFileUtils {
 public:
  // Deletes a file, or a folder with everything inside it; a missing path does nothing.
  static void Delete(const std::string& path);
  // Lower-case hex MD5 of the file; "" (with an error line) for a missing file.
  static std::string MD5(const std::string& path);
};

class YLLog {
 public:
  static constexpr std::string_view kTag = "[YLSDK] ";
  static void Log(std::string_view message);
};

}  // namespace platform
