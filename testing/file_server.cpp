#include "testing/file_server.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

namespace testing_support {

FileServer::FileServer(LoopbackServer::Scheme scheme) : m_server(scheme) {
  m_server.routes().Get(
      ".*", [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
  m_server.Start();
}

FileServer::~FileServer() {
  OpenGate();
  m_server.Stop();
}

void FileServer::Put(const std::string& path, std::string body) {
  auto shared = std::make_shared<const std::string>(std::move(body));
  std::lock_guard lock(m_mutex);
  m_files[path] = std::move(shared);
}

void FileServer::Remove(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_files.erase(path);
}

void FileServer::Fail(const std::string& path, int status, int times) {
  std::lock_guard lock(m_mutex);
  Faults& faults = m_faults[path];
  faults.failStatus = status;
  faults.failTimes = times;
}

void FileServer::DropNextAfter(const std::string& path, std::size_t bytes) {
  std::lock_guard lock(m_mutex);
  Faults& faults = m_faults[path];
  faults.drop = true;
  faults.dropAfter = bytes;
}

void FileServer::GateAfter(const std::string& path, std::size_t bytes) {
  std::lock_guard lock(m_mutex);
  Faults& faults = m_faults[path];
  faults.gate = true;
  faults.gateAfter = bytes;
}

void FileServer::OpenGate() {
  {
    std::lock_guard lock(m_mutex);
    m_gateOpen = true;
  }
  m_gateCv.notify_all();
}

void FileServer::IgnoreRange(const std::string& path) {
  std::lock_guard lock(m_mutex);
  m_faults[path].ignoreRange = true;
}

std::vector<FileServer::Request> FileServer::Requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

int FileServer::Count(std::string_view method, std::string_view path) const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(std::count_if(
      m_requests.begin(), m_requests.end(),
      [&](const Request& r) { return r.method == method && (path.empty() || r.path == path); }));
}

std::vector<std::string> FileServer::Ranges(std::string_view path) const {
  std::lock_guard lock(m_mutex);
  std::vector<std::string> ranges;
  for (const Request& r : m_requests) {
    if (r.method == "GET" && (path.empty() || r.path == path)) ranges.push_back(r.range);
  }
  return ranges;
}

void FileServer::Answer(const httplib::Request& req, httplib::Response& res) {
  std::unique_lock lock(m_mutex);
  m_requests.push_back({req.method, req.path, req.get_header_value("Range")});
  Faults& faults = m_faults[req.path];
  if (faults.failTimes != 0) {
    if (faults.failTimes > 0) --faults.failTimes;
    res.status = faults.failStatus;
    return;
  }
  const auto found = m_files.find(req.path);
  if (found == m_files.end()) {
    res.status = 404;
    return;
  }
  // The answer holds the file itself: a later Put or Remove replaces it, and does not change an
  // answer under way. No answer copies the body.
  std::shared_ptr<const std::string> body = found->second;
  const bool get = req.method == "GET";
  if (get && faults.ignoreRange) {
    res.status = 200;
    res.set_chunked_content_provider("application/octet-stream",
                                     [body](std::size_t offset, httplib::DataSink& sink) {
                                       if (offset == 0) sink.write(body->data(), body->size());
                                       sink.done();
                                       return true;
                                     });
    return;
  }
  // How far a GET goes before it breaks off (drop) or waits for the gate.
  std::size_t dropAt = body->size() + 1;
  if (get && faults.drop) {
    faults.drop = false;
    dropAt = faults.dropAfter;
  }
  const std::size_t gateAt = get && faults.gate ? faults.gateAfter : body->size() + 1;
  lock.unlock();
  if (dropAt > body->size() && gateAt > body->size()) {
    // What is asked for goes out in one write, as a server sending a file from disk does.
    res.set_content_provider(
        body->size(), "application/octet-stream",
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          return sink.write(body->data() + offset, length);
        });
    return;
  }
  res.set_content_provider(body->size(), "application/octet-stream",
                           [this, body, dropAt, gateAt](std::size_t offset, std::size_t length,
                                                        httplib::DataSink& sink) {
                             if (offset >= dropAt) return false;  // the connection breaks off
                             if (offset >= gateAt) {
                               std::unique_lock wait(m_mutex);
                               m_gateCv.wait_for(wait, std::chrono::seconds(20),
                                                 [this] { return m_gateOpen; });
                             }
                             std::size_t chunk = std::min(length, kChunk);
                             if (offset < dropAt) chunk = std::min(chunk, dropAt - offset);
                             if (offset < gateAt) chunk = std::min(chunk, gateAt - offset);
                             return sink.write(body->data() + offset, chunk);
                           });
}

}  // namespace testing_support
