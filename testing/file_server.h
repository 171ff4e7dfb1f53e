// FileServer: a loopback HTTP server of files held in memory, with faults a test injects per path,
// for the downloaders' tests. It runs on a LoopbackServer of its own, started by the constructor.
//
//   testing_support::FileServer server;
//   server.Put("/pkg", content);          // GET (a range too) and HEAD answer it
//   server.Fail("/broken", 503);          // every request of the path answers 503
//   server.Fail("/pkg", 500, 2);          // the next two requests answer 500
//   server.DropNextAfter("/pkg", 3000);   // the next GET breaks off after 3000 bytes
//   server.GateAfter("/pkg", 3000);       // GETs send 3000 bytes, then wait for OpenGate()
//   server.IgnoreRange("/pkg");           // GETs answer the whole body, of no stated length
//   download(server.Url("/pkg"));
//   EXPECT_EQ(server.Count("GET", "/pkg"), 1);
//
// A path that holds no file and no failure answers 404. A body (or its range) goes out in one
// write, as a server sending a file does; a path with a drop or a gate writes at most kChunk bytes
// at a time. Every request is recorded (method, path, "Range" header) before it is answered.
// The test's thread and the server's threads share the state under a lock; the methods may be
// called at any time. The destructor opens the gate and stops the server. Owned by the test.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "testing/loopback_server.h"

namespace testing_support {

class FileServer {
 public:
  static constexpr std::size_t kChunk = 1000;
  static constexpr int kAlways = -1;

  struct Request {
    std::string method;
    std::string path;
    std::string range;  // the "Range" header; empty without one
  };

  explicit FileServer(LoopbackServer::Scheme scheme = LoopbackServer::kHttp);
  ~FileServer();
  FileServer(const FileServer&) = delete;
  FileServer& operator=(const FileServer&) = delete;

  // The file at `path` ("/pkg"), replacing any; Remove makes the path answer 404 again.
  void Put(const std::string& path, std::string body);
  void Remove(const std::string& path);

  // The next `times` requests of the path (kAlways: every one) answer `status` with no body.
  void Fail(const std::string& path, int status, int times = kAlways);
  // The next GET of the path sends its first `bytes` bytes of the answer, then breaks off the
  // connection, as a lost connection does.
  void DropNextAfter(const std::string& path, std::size_t bytes);
  // Every GET of the path sends `bytes` bytes, then waits until OpenGate() (bounded, 20 seconds).
  void GateAfter(const std::string& path, std::size_t bytes);
  void OpenGate();
  // GETs of the path answer the whole body, chunked, whatever range was asked for (HEAD still
  // answers its length).
  void IgnoreRange(const std::string& path);

  std::string Url(std::string_view path) const { return m_server.Url(path); }
  int port() const { return m_server.port(); }

  // What was asked so far, in order.
  std::vector<Request> Requests() const;
  // Requests of `method` to `path`; every path when `path` is empty.
  int Count(std::string_view method, std::string_view path = {}) const;
  // The "Range" header of each GET of `path` (empty without one), in order; every path when
  // `path` is empty.
  std::vector<std::string> Ranges(std::string_view path = {}) const;

 private:
  struct Faults {
    int failStatus = 0;
    int failTimes = 0;
    std::size_t dropAfter = 0;
    bool drop = false;
    std::size_t gateAfter = 0;
    bool gate = false;
    bool ignoreRange = false;
  };
  void Answer(const httplib::Request& req, httplib::Response& res);

  mutable std::mutex m_mutex;
  std::condition_variable m_gateCv;
  bool m_gateOpen = false;
  std::map<std::string, std::shared_ptr<const std::string>> m_files;
  std::map<std::string, Faults> m_faults;
  std::vector<Request> m_requests;
  LoopbackServer m_server;  // last: stopped before the state goes
};

}  // namespace testing_support
