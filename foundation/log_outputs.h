// The two outputs of the log manager, as interfaces: the upload client (ILogClient, the net
// output) and the asynchronous file writer (ILogFileSink, the file output), with the payload
// record of one line and the options the log manager's full set-up gives the upload client.
//
// Both outputs are called from any thread (every thread that logs) and must be safe for
// concurrent use; their set-up and release run on the main thread. The log manager owns the
// outputs it creates (through the factories of LogManager::outputFactories) and releases them
// when it is released.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foundation {

// The payload record of one line, members in this order: "level", "module", "content".
using LogPayload = std::vector<std::pair<std::string, std::string>>;

// The net output.
class ILogClient {
 public:
  virtual ~ILogClient() = default;
  virtual void SetUp(const std::string& serverUrl, const std::string& appid,
                     const std::function<void(const std::string&)>& iOSSetNoBackupFlag) = 0;
  virtual void SetQvid(const std::string& qvid) = 0;
  virtual void SetDeviceID(const std::string& deviceid) = 0;
  virtual void Release() = 0;
  virtual void SendLog(const std::string& tag, const LogPayload& payload) = 0;
};

// What the threaded upload client is built with by the log manager's full set-up.
struct LogClientOptions {
  int concurrency = 1;
  int timeout = 5000;          // ms
  int interval = 60;           // ms
  int cacheInterval = 15000;   // ms
  int cacheLimit = 1000;       // records
  int eventQueueLimit = 1000;  // records
};

// The file output: texts handed to Log are appended to the current log file by a writer thread.
class ILogFileSink {
 public:
  virtual ~ILogFileSink() = default;
  // Rotates "<prefix>_current.log" to "<prefix>_last.log", opens the current file and starts the
  // writer; false when the files cannot be prepared.
  virtual bool Init(const std::string& logPathPrefix, int queueMaxCount) = 0;
  virtual void Log(std::string_view logMessage) = 0;
  // Writes what is queued, stops the writer, closes the file.
  virtual void Dispose() = 0;
};

}  // namespace foundation
