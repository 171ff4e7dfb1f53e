// Util: the scripts' utility library. Persisted audio switches and volumes and local settings,
// versions and device queries, audio and vibration shortcuts, conversions and random numbers,
// hashes, time texts, paths and files, pooled scene objects, logging and analytics shortcuts, the
// clipboard and the server-list configuration. Nearly every operation forwards to another service.
//
// Services of higher layers (the version record and service manager of the update flow, the audio
// manager and network monitor, the game-server connection's ping, the studio plugin, the analytics
// log) reach Util through UtilServices, which the start-up fills in; while a service is missing its
// operation gives the default documented below (empty texts, 0, battery 100, false, no effect).
//
// Main thread only (the settings store, the scene and the engine's random numbers are). Returned
// scene objects are borrowed from the engine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/math.h"
#include "engine/seam.h"
#include "engine/texture.h"
#include "engine/transform.h"

namespace google::protobuf {
class Descriptor;
class Message;
}  // namespace google::protobuf

namespace app {

class ObjectPoolManager;

// The configuration store's text-keyed row of a row class in the current language; null on a
// miss. The start-up fills it (the store sits above this layer).
using SSheetRowSource = std::function<std::shared_ptr<const google::protobuf::Message>(
    std::string_view id, const google::protobuf::Descriptor* type)>;

// What Util asks of services above this layer; an empty member means the service is not there.
struct UtilServices {
  // The loaded version record: application version text and number, resource version number.
  std::function<std::string()> appVersion;
  std::function<int()> appVersionInt;
  std::function<int()> resourceVersion;
  // The service manager's version text.
  std::function<std::string()> serviceVersion;
  // The network monitor's state and the game-server connection's last ping.
  std::function<int()> netState;
  std::function<int()> pingValue;
  // The studio plugin.
  std::function<float()> battery;
  std::function<bool(const std::string&)> appIsExist;
  std::function<void(const std::string&)> copyToClipboard;
  // The audio manager and the vibration facility.
  std::function<void(const std::string&)> playBgMusic;
  std::function<void()> stopBgAudio;
  std::function<void(const std::string&)> playEffSound;
  std::function<void(const std::string&)> stopEffSound;
  std::function<void()> stopAllEffSound;
  std::function<void(float)> changeAudioVolume;
  std::function<void()> vibrate;
  // The analytics log.
  std::function<void(const std::string& msgType, const std::string& msg)> biLog;
  std::function<void(const std::string& qvid, const std::string& roleId,
                     const std::string& roleName, int serverId, int roleLevel)>
      initRoleInfo;
  std::function<void(const std::string&)> setRoleName;
  std::function<void(int)> setRoleLevel;
  // The service manager: starts loading the service configuration and reports the error code
  // (0 on success) when done; the server-list bytes it then holds (none when no list is loaded).
  std::function<void(std::function<void(int)>)> startLoadServiceConf;
  std::function<std::optional<std::vector<std::uint8_t>>()> serverListInfoBytes;
};

class Util {
 public:
  static constexpr std::string_view m_MusicEnablekey = "MusicEnable";
  static constexpr std::string_view m_SFXEnablekey = "SFXEnable";
  static constexpr std::string_view m_MusicVolumeKey = "MusicVolume";
  static constexpr std::string_view m_SFXVolumeKey = "SFXVolume";

  // The services of higher layers (the start-up fills them).
  static inline engine::Seam<UtilServices> services{"Util.services"};
  // No remembered PBDataPath. For tests.
  static void Reset();

  // ---- persisted settings (the local database; booleans as 1 and 0, volumes as texts) ----
  // The stored switch; absent: true is stored and given.
  static bool MusicEnable();
  static void set_MusicEnable(bool value);
  static bool SFXEnable();
  static void set_SFXEnable(bool value);
  // The stored volume; absent, empty or not a number: "0.8" is stored and 0.8 given.
  static float MusicVolume();
  static void set_MusicVolume(float value);
  static float SFXVolume();
  static void set_SFXVolume(float value);
  // Absent keys give true, "" and -1.
  static bool GetLocalData_Bool(std::string_view key);
  static std::string GetLocalData_String(std::string_view key);
  static int GetLocalData_Int(std::string_view key);
  static void SetLocalData_Bool(std::string_view key, bool value);
  static void SetLocalData_String(std::string_view key, std::string_view value);
  static void SetLocalData_Int(std::string_view key, int value);

  // ---- versions, device and platform ----
  static std::string GetCurAPPVersion();  // "" without the version record
  static int GetCurAPPVersionInt();       // 0 without it
  static int GetCurResourceVersion();     // 0 without it
  static std::string GetVersion();        // "" without the service manager
  // The current language's name; none when it has none.
  static std::optional<std::string> GetCurLanuage();
  // "android", "ios", "mac" (the Mac player) or "editor".
  static std::string GetPlatform();
  static bool IsArm64bit();
  static bool NetAvailable();
  static bool IsWifi();
  // The network state and the last ping; 0 for a missing service.
  static void GetNetState(int& netState, int& pingValue);
  static float GetBattery();  // 100 without the plugin
  static bool AppIsExist(const std::string& packageName);
  static bool WeiXinIsExist() { return false; }

  // ---- audio and vibration ----
  static void PlayBgMusic(const std::string& p_name);
  static void StopBgAudio();
  static void PlayEffSound(const std::string& name);
  static void StopEffSound(const std::string& name);
  static void StopAllEffSound();
  static void ChangeAudioVolume(float volume);
  static void Vibrate();

  // ---- conversions, random numbers and text checks ----
  // Numbers round half to even; texts are parsed (std::invalid_argument when they do not hold a
  // number, std::out_of_range when it does not fit).
  static int Int(double o);
  static int Int(const std::string& o);
  static std::int64_t Long(double o);
  static std::int64_t Long(const std::string& o);
  // Rounded to 2 decimals, halves to even.
  static float Float(double o);
  static float Float(const std::string& o);
  static int Random(int min, int max);        // max excluded
  static float Random(float min, float max);  // both included
  // The text after the last "_"; the whole text when it holds none.
  static std::string Uid(std::string_view uid);
  // Whether the whole, non-empty text matches "^[A-Za-z0-9_]+$".
  static bool CheckAcountRight(const std::string& strAccount);
  static bool CheckEmoji(std::string_view text);

  // ---- hashes ----
  // MD5 of the UTF-8 text without its line breaks, 32 lower-case hex digits.
  static std::string md5(std::string_view source);
  // MD5 of the file, 32 lower-case hex digits; std::runtime_error("md5file() fail, error:" +
  // cause) when the file cannot be opened or read.
  static std::string md5file(const std::string& file);
  // CRC-32 of the whole file; 0 when it does not exist; std::runtime_error when reading fails.
  static std::uint32_t ComputeCRC32(const std::string& fileName);
  // MD5 of "<user_name> <passwd>", 32 upper-case hex digits.
  static std::string GetSecurityMd5String(std::string_view user_name, std::string_view passwd);

  // ---- time and formatting ----
  static std::int64_t GetTime();  // milliseconds since 1970-01-01 00:00 UTC
  static std::uint32_t GetTickTime();
  static std::string GetRefreshTime();     // local "HH:MM"
  static std::string FormatTime(int m_s);  // "HH:MM:SS", hours not limited to 24
  static std::string GetTimeFormat(std::uint32_t m_s);
  static std::string GetTimeFormatByCurrentTime(std::uint32_t p_time);

  // ---- paths and files ----
  static std::string DataPath();
  static std::string PBDataPath();
  static std::string GetRelativePath();
  static std::string AppContentBundlePath();
  // The whole file as text; none when it cannot be read.
  static std::optional<std::string> GetFileText(const std::string& path);
  static bool IsFileExistByPath(const std::string& path);
  static bool IsFileExist(const std::string& name);
  // The screen pixels of the rectangle as a 24-bit RGB PNG (the headless screen reads black);
  // with isfile also written to localPath + "/Screenshot.png". Empty for an empty rectangle or
  // one larger than the engine's texture bound.
  static std::vector<std::uint8_t> CaptureScreenshotEx(engine::Rect rect, bool isfile);

  // ---- pooled scene objects (the object pool manager; ids are the pools' instance ids) ----
  static engine::GameObject* GetObj(std::string_view name);
  static int GetObjByPoolName(std::string_view p_poolname);
  static int GetObjMJPai(std::string_view p_poolname, std::string_view p_parent);
  static void SetParent(engine::GameObject* p_parent, engine::GameObject* p_obj);
  static void SetParent(std::string_view p_parent, int p_id);
  static void ReleaseObjByPoolName(std::string_view poolName, int p_id);
  static void SetObjActive(std::string_view p_poolname, int t_id, bool isshow);
  // (0, 0, 0) when the instance is missing.
  static engine::Vector3 GetObjPostion(std::string_view p_poolname, int t_id);
  static engine::Vector3 GetWorldObjPostion(std::string_view p_poolname, int t_id);
  // Set the position and rename the instance to its id.
  static void SetObjPostion(std::string_view p_poolname, int t_id, float x, float y, float z);
  static void SetObjPostion(std::string_view p_poolname, int t_id, engine::Vector3 v);
  static void SetWorldObjPostion(std::string_view p_poolname, int t_id, float x, float y, float z);
  // Destroys every child of the node, last child first.
  static void ClearChild(engine::Transform* go);

  // ---- logging and analytics ----
  static void Log(int modeType, std::string_view str);
  static void LogWarning(int modeType, std::string_view str);
  static void LogError(int modeType, std::string_view str);
  static void LogException(int modeType, std::string_view str);
  static void LogBILog(const std::string& msg_type, const std::string& str);
  static void InitRoleInfo(const std::string& _qvid, const std::string& _role_id,
                           const std::string& _role_name, int _server_id, int _role_level);
  static void SetRoleName(const std::string& name);
  static void SetRoleLevel(int level);

  // ---- clipboard and service configuration ----
  static void CopyToClipboard(const std::string& str);
  static std::string ClipBoard();
  static void set_ClipBoard(std::string text);
  // Asks the service manager to load the service configuration; when it reports back (with any
  // code) `done` receives its server-list bytes (empty when it holds none). Nothing happens
  // without the service manager.
  static void StartLoadServiceConf(std::function<void(std::vector<std::uint8_t>)> done);

  static void ClearMemory() {}

  // ---- configuration ----
  // The configuration store's row source (the start-up fills it).
  static inline engine::Seam<SSheetRowSource> sSheetSource{"Util.sSheetSource"};
  // The row of class T under that text key in the current language; null on a miss, for a row
  // of another class, or without the store.
  template <class T>
  static std::shared_ptr<const T> GetSSheetById(std::string_view id) {
    return std::static_pointer_cast<const T>(SSheetRow(id, T::descriptor()));
  }

 private:
  static std::shared_ptr<const google::protobuf::Message> SSheetRow(
      std::string_view id, const google::protobuf::Descriptor* type);
  static bool Switch(std::string_view key);
  static float Volume(std::string_view key);
  static ObjectPoolManager* Pools();
  static engine::GameObject* Instance(std::string_view pool, int id);

  static inline std::string mLocalPBDataPath;
};

}  // namespace app
