#include "foundation/log_manager.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <system_error>
#include <unordered_map>

#include "engine/application.h"
#include "engine/engine.h"
#include "engine/main_thread.h"
#include "engine/player_prefs.h"
#include "engine/thread_annotations.h"

namespace foundation {
namespace {

enum ManagerState : int { kNone = 0, kLive = 1, kReleased = 2 };

// The manager's settings. Process-wide so that logging threads read them without reaching the
// engine component; never destroyed, so that logging works during exit.
struct Core {
  std::atomic<int> state{kNone};
  std::atomic<int> outputMask{0};
  std::atomic<int> mainThreadId{-1};
  std::atomic<bool> engineLogOpen{false};
  // Entries of moduleEnabled that are false: while 0, every module is enabled without a look-up.
  std::atomic<int> disabledModules{0};

  engine::Mutex mapLock;
  bool hasModuleMap HOST_GUARDED_BY(mapLock) = false;
  std::unordered_map<int, bool> moduleEnabled HOST_GUARDED_BY(mapLock);
  std::unordered_map<int, std::string> moduleNames HOST_GUARDED_BY(mapLock);

  engine::Mutex outputLock;
  std::shared_ptr<ILogClient> client HOST_GUARDED_BY(outputLock);
  std::shared_ptr<ILogFileSink> sink HOST_GUARDED_BY(outputLock);
  std::atomic<bool> hasClient{false};
  std::atomic<bool> hasSink{false};

  // Main thread only.
  std::string projectName;
  std::string levelKey;
  std::string outputKey;
  std::string engineKey;
  std::string pathPrefix;
  int hookMain = 0;
  int hookAny = 0;
  bool terminateInstalled = false;
  std::terminate_handler previousTerminate = nullptr;
};

Core& C() {
  static Core* core = new Core();
  return *core;
}

// Set while this thread writes one of the manager's own lines to the engine console, so that the
// engine-log hook does not feed it back into the manager.
thread_local bool t_consoleWrite = false;

void ConsoleWrite(int level, std::string_view text) {
  struct Guard {
    bool previous = t_consoleWrite;
    Guard() { t_consoleWrite = true; }
    ~Guard() { t_consoleWrite = previous; }
  } guard;
  if (level == PLOG_LEVEL_WARNING)
    engine::Debug::LogWarning(text);
  else if (level == PLOG_LEVEL_LOG)
    engine::Debug::Log(text);
  else
    engine::Debug::LogError(text);
}

bool ModeEnabled(int logType) {
  Core& c = C();
  if (c.disabledModules.load(std::memory_order_acquire) == 0) return true;
  engine::MutexLock lock(c.mapLock);
  if (!c.hasModuleMap) return true;
  auto it = c.moduleEnabled.find(logType);
  return it == c.moduleEnabled.end() || it->second;
}

void RecountDisabledLocked(Core& c) HOST_REQUIRES(c.mapLock) {
  int n = 0;
  for (const auto& entry : c.moduleEnabled) n += entry.second ? 0 : 1;
  c.disabledModules.store(n, std::memory_order_release);
}

// The module's name, made and stored (with the warning) when it has none.
std::string ModuleName(int logType) {
  Core& c = C();
  std::string name;
  {
    engine::MutexLock lock(c.mapLock);
    auto it = c.moduleNames.find(logType);
    if (it != c.moduleNames.end()) return it->second;
    name = "LogMode_" + std::to_string(logType);
    c.moduleNames.emplace(logType, name);
  }
  // Outside the lock: the engine-log hook may bring this line back into the manager.
  engine::Debug::LogWarning("LogManager.GetLogModeName add LogModeName " + name);
  return name;
}

std::string Frame(int logType, std::string_view text) {
  std::string s;
  s.reserve(text.size() + 16);
  s += "[Type";
  char digits[16];
  auto r = std::to_chars(digits, digits + sizeof digits, logType);
  s.append(digits, r.ptr);
  s += "] ";
  s += text;
  return s;
}

void Put2(char* p, int v) {
  p[0] = static_cast<char>('0' + v / 10 % 10);
  p[1] = static_cast<char>('0' + v % 10);
}

// "[yyyy-MM-dd HH:mm:ss.fff]" + text + "\r\n" with the local time now.
std::string Stamp(std::string_view text) {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  const std::time_t secs = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  const int milli = static_cast<int>(((ms % 1000) + 1000) % 1000);
  // The local date and time change once a second: keep the last one per thread.
  thread_local std::time_t lastSecs = -1;
  thread_local char prefix[21];  // "[yyyy-MM-dd HH:mm:ss."
  if (secs != lastSecs) {
    std::tm tm{};
    localtime_r(&secs, &tm);
    std::snprintf(prefix, sizeof prefix, "[%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    prefix[20] = '.';
    lastSecs = secs;
  }
  std::string line;
  line.reserve(text.size() + 27);
  line.append(prefix, 21);
  char tail[4];
  tail[0] = static_cast<char>('0' + milli / 100);
  Put2(tail + 1, milli % 100);
  tail[3] = ']';
  line.append(tail, 4);
  line += text;
  line += "\r\n";
  return line;
}

void AppendJsonString(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (char ch : s) {
    const auto u = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += hex[u >> 4];
          out += hex[u & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string PayloadJson(const LogPayload& payload) {
  std::string out;
  std::size_t size = 2;
  for (const auto& [k, v] : payload) size += k.size() + v.size() + 8;
  out.reserve(size);
  out += '{';
  bool first = true;
  for (const auto& [k, v] : payload) {
    if (!first) out += ',';
    first = false;
    AppendJsonString(out, k);
    out += ':';
    AppendJsonString(out, v);
  }
  out += '}';
  return out;
}

void LogExCore(int logType, int logLevel, std::string_view logStr) {
  Core& c = C();
  if (LogManager::s_browser.load(std::memory_order_relaxed)) {
    ConsoleWrite(logLevel, logStr);
    return;
  }
  if ((logLevel & LogManager::s_levelMask.load(std::memory_order_relaxed)) == 0) return;
  if (!ModeEnabled(logType)) return;
  std::string moduleName = ModuleName(logType);
  const int out = c.outputMask.load(std::memory_order_relaxed);
  const bool toNet = (out & LogOutput_Mode_Net) && c.hasClient.load(std::memory_order_acquire);
  const bool toFile = (out & LogOutput_Mode_File) && c.hasSink.load(std::memory_order_acquire);
  if (!toNet && !toFile) return;  // no output would take the line

  LogPayload payload;
  payload.reserve(3);
  payload.emplace_back("level", EPLogLevelName(logLevel));
  payload.emplace_back("module", std::move(moduleName));
  payload.emplace_back("content", Stamp(logStr));
  if (toNet) {
    std::shared_ptr<ILogClient> client;
    {
      engine::MutexLock lock(c.outputLock);
      client = c.client;
    }
    if (client) client->SendLog("trace", payload);
  }
  // The mask is read again: the upload may have changed it.
  if (c.outputMask.load(std::memory_order_relaxed) & LogOutput_Mode_File) {
    std::shared_ptr<ILogFileSink> sink;
    {
      engine::MutexLock lock(c.outputLock);
      sink = c.sink;
    }
    if (sink) sink->Log(PayloadJson(payload));
  }
}

int LevelOfEngineType(engine::LogType type) {
  switch (type) {
    case engine::LogType::Error:
      return PLOG_LEVEL_ERROR;
    case engine::LogType::Assert:
      return PLOG_LEVEL_ASSERT;
    case engine::LogType::Warning:
      return PLOG_LEVEL_WARNING;
    case engine::LogType::Log:
      return PLOG_LEVEL_LOG;
    default:
      return PLOG_LEVEL_EXCEPTION;
  }
}

void Forward(std::string_view message, std::string_view stackTrace, engine::LogType type) {
  std::string text;
  text.reserve(message.size() + stackTrace.size() + 2);
  text += message;
  text += "=>";
  text += stackTrace;
  LogExCore(LogManager::LogMode_Type_Engine, LevelOfEngineType(type), text);
}

void MainThreadHandler(std::string_view message, std::string_view stackTrace,
                       engine::LogType type) {
  if (t_consoleWrite) return;
  if (LogManager::CurrentManagedThreadId() == C().mainThreadId.load()) {
    Forward(message, stackTrace, type);
  }
}

void AnyThreadHandler(std::string_view message, std::string_view stackTrace, engine::LogType type) {
  if (t_consoleWrite) return;
  if (LogManager::CurrentManagedThreadId() == C().mainThreadId.load()) return;
  if (type == engine::LogType::Error || type == engine::LogType::Assert ||
      type == engine::LogType::Exception) {
    Forward(message, stackTrace, type);
  }
}

[[noreturn]] void OnTerminate() {
  if (std::exception_ptr e = std::current_exception()) {
    std::string message;
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      message = ex.what();
    } catch (...) {
      message = "unknown exception";
    }
    LogManager::OnUnhandledException(message);
  }
  std::terminate_handler previous = C().previousTerminate;
  if (previous != nullptr && previous != &OnTerminate) previous();
  std::abort();
}

void RemoveHandlers() {
  Core& c = C();
  if (c.hookMain) engine::Debug::RemoveHook(c.hookMain);
  if (c.hookAny) engine::Debug::RemoveHook(c.hookAny);
  c.hookMain = c.hookAny = 0;
  if (c.terminateInstalled) {
    if (std::get_terminate() == &OnTerminate) std::set_terminate(c.previousTerminate);
    c.terminateInstalled = false;
    c.previousTerminate = nullptr;
  }
}

void ReleaseOutputs() {
  Core& c = C();
  std::shared_ptr<ILogClient> client;
  std::shared_ptr<ILogFileSink> sink;
  {
    engine::MutexLock lock(c.outputLock);
    client = std::move(c.client);
    sink = std::move(c.sink);
    c.client.reset();
    c.sink.reset();
    c.hasClient = false;
    c.hasSink = false;
  }
  if (client) client->Release();
  if (sink) sink->Dispose();
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

void ReportBadSetting(const std::string& key, const std::string& text) {
  LogManager::Write(
      LogManager::LogMode_Type_Engine, PLOG_LEVEL_EXCEPTION,
      "LogManager setting " + key + ": input string \"" + text + "\" was not in a correct format.",
      true);
}

int ReadInt(const std::string& key) {
  if (key.empty()) return 0;
  const std::string text = engine::PlayerPrefs::GetString(key);
  std::string_view s = Trim(text);
  if (s.empty()) return 0;
  if (s.front() == '+') s.remove_prefix(1);
  int value = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), value);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    ReportBadSetting(key, text);
    return 0;
  }
  return value;
}

bool ReadBool(const std::string& key) {
  if (key.empty()) return false;
  const std::string text = engine::PlayerPrefs::GetString(key);
  std::string_view s = Trim(text);
  if (s.empty()) return false;
  auto equalsNoCase = [](std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    return true;
  };
  if (equalsNoCase(s, "true")) return true;
  if (equalsNoCase(s, "false")) return false;
  ReportBadSetting(key, text);
  return false;
}

void WriteSetting(const std::string& key, const std::string& value) {
  if (key.empty()) return;
  engine::PlayerPrefs::SetString(key, value);
  engine::PlayerPrefs::Save();
}

std::string CombinePath(const std::string& folder, std::string_view relative) {
  if (folder.empty()) return std::string(relative);
  if (folder.back() == '/') return folder + std::string(relative);
  return folder + "/" + std::string(relative);
}

}  // namespace

std::string EPLogLevelName(int level) {
  switch (level) {
    case PLOG_LEVEL_ERROR:
      return "PLOG_LEVEL_ERROR";
    case PLOG_LEVEL_ASSERT:
      return "PLOG_LEVEL_ASSERT";
    case PLOG_LEVEL_WARNING:
      return "PLOG_LEVEL_WARNING";
    case PLOG_LEVEL_LOG:
      return "PLOG_LEVEL_LOG";
    case PLOG_LEVEL_EXCEPTION:
      return "PLOG_LEVEL_EXCEPTION";
    default:
      return std::to_string(level);
  }
}

std::string_view EPLogLevelTag(int level) {
  switch (level) {
    case PLOG_LEVEL_ERROR:
      return "[E]";
    case PLOG_LEVEL_ASSERT:
      return "[A]";
    case PLOG_LEVEL_WARNING:
      return "[W]";
    case PLOG_LEVEL_LOG:
      return "[I]";
    case PLOG_LEVEL_EXCEPTION:
      return "[Ex]";
    default:
      return {};
  }
}

// ---- the facade's entry ----

bool LogManager::WouldLog(int logType, int logLevel) {
  if (LogManager::s_browser.load(std::memory_order_relaxed))
    return true;  // the console takes every line
  return (logLevel & LogManager::s_levelMask.load(std::memory_order_relaxed)) != 0 &&
         ModeEnabled(logType);
}

void LogManager::Write(int logType, int logLevel, std::string_view logStr, bool framed) {
  Core& c = C();
  int state = c.state.load(std::memory_order_acquire);
  // Only the main thread makes the manager (it creates engine objects); a line from another
  // thread before that goes to the engine log below, so it is not lost.
  if (state == kNone && engine::IsMainThread() && engine::Engine::CurrentOrNull() != nullptr) {
    Instance();
    state = c.state.load(std::memory_order_acquire);
  }
  if (state != kLive) {
    // No manager (no engine yet, or released at quit): the engine log, with the same filters.
    if (!WouldLog(logType, logLevel)) return;
    if (framed)
      ConsoleWrite(logLevel, Frame(logType, logStr));
    else
      ConsoleWrite(logLevel, logStr);
    return;
  }
  if (!WouldLog(logType, logLevel)) return;
  if (framed)
    LogExCore(logType, logLevel, Frame(logType, logStr));
  else
    LogExCore(logType, logLevel, logStr);
}

int LogManager::CurrentManagedThreadId() {
  static std::atomic<int> next{1};
  thread_local int id = next.fetch_add(1);
  return id;
}

void LogManager::OnUnhandledException(std::string_view message) {
  if (CurrentManagedThreadId() != C().mainThreadId.load()) {
    Forward(message, {}, engine::LogType::Exception);
  }
}

void LogManager::ResetForTesting() {
  Core& c = C();
  // A live instance is released now: left to the engine's teardown, its release would mark the
  // next scenario's manager released as well.
  if (ComponentSingleton<LogManager>::HasInstance())
    ComponentSingleton<LogManager>::ReleaseSingle();
  RemoveHandlers();
  ReleaseOutputs();
  LogManager::s_levelMask = kAllLevels;
  c.outputMask = 0;
  c.mainThreadId = -1;
  c.engineLogOpen = false;
  LogManager::s_browser = false;
  {
    engine::MutexLock lock(c.mapLock);
    c.hasModuleMap = false;
    c.moduleEnabled.clear();
    c.moduleNames.clear();
    c.disabledModules = 0;
  }
  c.projectName.clear();
  c.levelKey.clear();
  c.outputKey.clear();
  c.engineKey.clear();
  c.pathPrefix.clear();
  c.state = kNone;
  ComponentSingleton<LogManager>::ResetForTesting();
}

// ---- lifecycle ----

void LogManager::OnInit() {
  Core& c = C();
  LogManager::s_browser = engine::Application::platform() == engine::RuntimePlatform::WebGLPlayer;
  int expected = kNone;
  c.state.compare_exchange_strong(expected, kLive);
}

void LogManager::OnRelease() {
  Core& c = C();
  if (c.state.exchange(kReleased) == kReleased) return;
  RemoveHandlers();
  ReleaseOutputs();
}

// ---- lines ----

void LogManager::Log(int logType, int logLevel, std::string_view logStr) {
  if (!WouldLog(logType, logLevel)) return;
  LogExCore(logType, logLevel, Frame(logType, logStr));
}

void LogManager::LogEx(int logType, int logLevel, std::string_view logStr) {
  LogExCore(logType, logLevel, logStr);
}

// ---- set-up ----

bool LogManager::ManualInit(const std::string& projectName, const std::string& serverUrl,
                            const std::string& appid,
                            std::function<void(const std::string&)> iOSSetNoBackupFlag,
                            const std::vector<std::pair<int, std::string>>* logModeEnum,
                            bool isNoThread) {
  Core& c = C();
  {
    engine::MutexLock lock(c.mapLock);
    c.moduleNames.clear();
    c.moduleNames.emplace(LogMode_Type_Engine, "LogMode_Type_Engine");
  }
  if (logModeEnum) {
    for (const auto& [value, name] : *logModeEnum) SetLogModeName(value, name);
  }
  c.projectName = projectName;
  c.levelKey = projectName + ".LevelSite";
  c.outputKey = projectName + ".OutputSite";
  c.engineKey = projectName + ".EngineLogOpen";
  c.pathPrefix = CombinePath(engine::Application::persistentDataPath(), "logclient/logcache");

  // A second set-up replaces the outputs of the first: stop those instead of leaving them running.
  ReleaseOutputs();

  std::unique_ptr<ILogClient> client;
  c.mainThreadId = isNoThread ? 0 : CurrentManagedThreadId();
  if (outputFactories->makeClient)
    client = outputFactories->makeClient(isNoThread, LogClientOptions{});
  if (client) {
    client->SetUp(serverUrl, appid, iOSSetNoBackupFlag);
    client->SetQvid(engine::SystemInfo::deviceName());
    client->SetDeviceID(engine::SystemInfo::deviceUniqueIdentifier());
  }
  {
    engine::MutexLock lock(c.mapLock);
    c.hasModuleMap = true;
    c.moduleEnabled.clear();
    c.disabledModules = 0;
  }
  std::unique_ptr<ILogFileSink> sink;
  if (!isNoThread && outputFactories->makeFileSink) {
    sink = outputFactories->makeFileSink();
    if (sink) sink->Init(c.pathPrefix, 0);
  }
  {
    engine::MutexLock lock(c.outputLock);
    c.client = std::move(client);
    c.sink = std::move(sink);
    c.hasClient = c.client != nullptr;
    c.hasSink = c.sink != nullptr;
  }
  if (HaveLogSetting()) {
    LogManager::s_levelMask = GetLevelLogSetting();
    c.outputMask = GetOutPutSetting();
    c.engineLogOpen = GetEngineLogCallBackSetting();
    OpenLogReceived(c.engineLogOpen);
  } else {
    LogManager::s_levelMask = kAllLevels;
    OpenLogReceived(c.engineLogOpen);
    c.outputMask = LogOutput_Mode_Net;
  }
  return true;
}

void LogManager::OnSetting(const std::vector<int>& enableList, int levelSite, int outputSite,
                           bool engineLogOpen) {
  Core& c = C();
  {
    engine::MutexLock lock(c.mapLock);
    c.hasModuleMap = true;
    c.moduleEnabled.clear();
    for (int id : enableList) c.moduleEnabled[id] = true;
    RecountDisabledLocked(c);
  }
  SetLevelLogSetting(levelSite);
  SetOutPutSetting(outputSite);
  SetEngineLogCallBackSetting(engineLogOpen);
  LogManager::s_levelMask = levelSite;
  c.outputMask = outputSite;
  c.engineLogOpen = engineLogOpen;
  OpenLogReceived(engineLogOpen);
}

void LogManager::EnableLog(int logType, bool enable) {
  if (enable)
    LogManager::s_levelMask.fetch_or(logType);
  else
    LogManager::s_levelMask.fetch_and(~logType);
}

bool LogManager::IsLogEnabled(int logType) const {
  return (LogManager::s_levelMask.load() & logType) != 0;
}

void LogManager::EnableModuleLog(int logType, bool enable) {
  Core& c = C();
  engine::MutexLock lock(c.mapLock);
  c.hasModuleMap = true;
  c.moduleEnabled[logType] = enable;
  RecountDisabledLocked(c);
}

bool LogManager::IsLogModeEnabled(int logType) const { return ModeEnabled(logType); }

void LogManager::EnableLogMethod(int logMethod, bool enable) {
  Core& c = C();
  const int mask = c.outputMask.load();
  if (enable) {
    if ((mask & logMethod) == 0) c.outputMask = mask | logMethod;
  } else if ((mask & logMethod) != 0) {
    c.outputMask = mask & ~logMethod;
  }
}

void LogManager::SetLogModeName(int type, std::string name) {
  Core& c = C();
  engine::MutexLock lock(c.mapLock);
  c.moduleNames[type] = std::move(name);
}

std::string LogManager::GetLogModeName(int logModeType) { return ModuleName(logModeType); }

void LogManager::OpenLogReceived(bool open) {
  Core& c = C();
  RemoveHandlers();
  if (!open) return;
  c.hookMain = engine::Debug::AddHook(&MainThreadHandler);
  c.hookAny = engine::Debug::AddHook(&AnyThreadHandler);
  c.previousTerminate = std::set_terminate(&OnTerminate);
  c.terminateInstalled = true;
}

// ---- persisted settings ----

bool LogManager::HaveLogSetting() const {
  const std::string& key = C().levelKey;
  return !key.empty() && engine::PlayerPrefs::HasKey(key);
}
int LogManager::GetLevelLogSetting() const { return ReadInt(C().levelKey); }
int LogManager::GetOutPutSetting() const { return ReadInt(C().outputKey); }
bool LogManager::GetEngineLogCallBackSetting() const { return ReadBool(C().engineKey); }
void LogManager::SetLevelLogSetting(int v) { WriteSetting(C().levelKey, std::to_string(v)); }
void LogManager::SetOutPutSetting(int v) { WriteSetting(C().outputKey, std::to_string(v)); }
void LogManager::SetEngineLogCallBackSetting(bool v) {
  WriteSetting(C().engineKey, v ? "True" : "False");
}

void LogManager::ClearAllSavedSettings() {
  Core& c = C();
  for (const std::string* key : {&c.levelKey, &c.outputKey, &c.engineKey}) {
    if (!key->empty()) engine::PlayerPrefs::DeleteKey(*key);
  }
}

// ---- properties ----

const std::string& LogManager::ProjectName() const { return C().projectName; }
const std::string& LogManager::S_levelSite() const { return C().levelKey; }
const std::string& LogManager::S_outputSite() const { return C().outputKey; }
const std::string& LogManager::S_engineLogOpen() const { return C().engineKey; }
const std::string& LogManager::S_LogPathPrefix() const { return C().pathPrefix; }
ILogClient* LogManager::LogClient() const {
  engine::MutexLock lock(C().outputLock);
  return C().client.get();
}
int LogManager::LevelMask() const { return LogManager::s_levelMask.load(); }
int LogManager::OutputMask() const { return C().outputMask.load(); }
int LogManager::MainThreadId() const { return C().mainThreadId.load(); }
bool LogManager::EngineLogOpen() const { return C().engineLogOpen.load(); }

}  // namespace foundation
