// UpdateServer: the HTTP side of the local server for the start-up flow, over HTTP or HTTPS on
// loopback: the server-address endpoint, the update-control document, the update package folders
// and the CDN file list with its files, with injected failures for tests and demos.
//
//   POST /api/get-server-addr            {"code":0,"msg":"ok","data":{"server_addr":...,
//                                         "server_port":...,"http_addr":...,"http_port":...}}
//   GET  /client/config?keys=cfg_alpha_update
//                                        {"code":0,"msg":"ok","data":{"cfg_alpha_update":"<xml>"}}
//   GET/HEAD /res/<path>                 the file <root>/<path>, with Range (206) support
//
// The update-control document is a file given in the configuration, or is made from the
// configured versions (UpdateControlXml): one "version_info" for the client version, whose
// "data_addr" is this server's "/res/<client version>", the resource steps and the CDN steps.
// A package folder is then "<root>/<client version>/<to version>/" holding "readme.xml",
// "filelist.bundle" and "<bundle folder>.7z"; the CDN folder "<root>/<client version>/<cdn
// version>/" holds "filelist.json".
//
// Faults, per request path (without the query): refuse (an HTTP error status, 503 unless given),
// delay (milliseconds before the answer), truncate (the connection drops after that many bytes
// of the file), wrongcrc (one byte of the body changed, same size), wrongsize (one byte more).
// A fault applies to the first `times` requests of its path (all when -1).
//
// Threads: Start() runs the server on a thread of its own; the counters and the log callback
// are safe from any thread. Owned by its creator; Stop() or the destructor joins the thread.
#pragma once

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/thread_annotations.h"

namespace devserver {

struct Fault {
  enum class Kind { kRefuse, kDelay, kTruncate, kWrongCrc, kWrongSize };
  std::string path;  // "/res/1000/10000001/DataPC.7z"
  Kind kind = Kind::kRefuse;
  long value = 0;  // the status, the delay, the byte count
  int times = -1;
};

// "PATH=KIND[:VALUE][@TIMES]", e.g. "/res/1000/10000001/DataPC.7z=truncate:4096@1"; false when
// the text is not of that form.
bool ParseFault(std::string_view text, Fault* fault);

struct UpdateConfig {
  std::string root;  // the folder served under /res/
  std::string bundleFolder = "DataPC";
  std::string updateControlFile;  // served as it is when set
  // The made document (when no file is given).
  int clientVersion = 1000;
  bool force = false;
  int dataVersion = 10000000;
  std::vector<std::pair<int, int>> steps;     // resource steps, from → to
  std::vector<std::pair<int, int>> cdnSteps;  // CDN steps, from → to
  // The server-address answer.
  int addrCode = 0;
  std::string addrMessage = "ok";
  std::string gameHost = "127.0.0.1";
  int gamePort = 9100;
  int httpPort = 0;  // the "http_port" answered; 0: this server's own port
  std::vector<Fault> faults;
};

class UpdateServer {
 public:
  using Log = std::function<void(const std::string& line)>;

  // A plain HTTP server, or HTTPS with the certificate and key files (PEM).
  explicit UpdateServer(UpdateConfig config, Log log = nullptr);
  UpdateServer(UpdateConfig config, const std::string& certFile, const std::string& keyFile,
               Log log = nullptr);
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  // False when the certificate could not be loaded.
  bool valid() const { return m_server->is_valid(); }
  // Listens on 127.0.0.1 (port 0: a free one) and serves on a thread; false when it cannot bind.
  bool Start(int port = 0);
  void Stop();

  int port() const { return m_port; }
  bool tls() const { return m_tls; }
  // "https://127.0.0.1:<port>" or "http://...".
  std::string BaseUrl() const;
  // Requests received on a path (without the query), faults included.
  int Count(const std::string& path) const;

  // The update-control document made from the configuration, with addresses on BaseUrl().
  std::string UpdateControlXml() const;

 private:
  void Routes();
  void ServeFile(const httplib::Request& req, httplib::Response& res);
  // The fault for this request of the path, counting the request; null when none applies.
  const Fault* Take(const std::string& path);
  void Say(const std::string& line) const;

  UpdateConfig m_config;
  Log m_log;
  bool m_tls = false;
  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port = 0;
  mutable engine::Mutex m_mutex;
  std::map<std::string, int> m_counts HOST_GUARDED_BY(m_mutex);
  std::map<const Fault*, int> m_used HOST_GUARDED_BY(m_mutex);
};

}  // namespace devserver
