#include "tools/devserver/update_server.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace devserver {

namespace fs = std::filesystem;

namespace {

bool ParseLong(std::string_view text, long* out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size();
}

std::string ContentType(const std::string& path) {
  const std::string ext = fs::path(path).extension().string();
  if (ext == ".xml") return "text/xml";
  if (ext == ".json" || ext == ".txt") return "text/plain";
  return "application/octet-stream";
}

}  // namespace

bool ParseFault(std::string_view text, Fault* fault) {
  const std::size_t eq = text.rfind('=');
  if (eq == std::string_view::npos || eq == 0 || text.front() != '/') return false;
  Fault f;
  f.path = std::string(text.substr(0, eq));
  std::string_view rest = text.substr(eq + 1);
  if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
    long times = 0;
    if (!ParseLong(rest.substr(at + 1), &times) || times < 1 || times > 1000000) return false;
    f.times = static_cast<int>(times);
    rest = rest.substr(0, at);
  }
  std::string_view kind = rest;
  std::string_view value;
  if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
    kind = rest.substr(0, colon);
    value = rest.substr(colon + 1);
  }
  if (!value.empty() && (!ParseLong(value, &f.value) || f.value < 0)) return false;
  if (kind == "refuse") {
    f.kind = Fault::Kind::kRefuse;
    if (value.empty()) f.value = 503;
    if (f.value < 400 || f.value > 599) return false;
  } else if (kind == "delay") {
    f.kind = Fault::Kind::kDelay;
    if (f.value > 600000) return false;
  } else if (kind == "truncate") {
    f.kind = Fault::Kind::kTruncate;
  } else if (kind == "wrongcrc" && value.empty()) {
    f.kind = Fault::Kind::kWrongCrc;
  } else if (kind == "wrongsize" && value.empty()) {
    f.kind = Fault::Kind::kWrongSize;
  } else {
    return false;
  }
  *fault = std::move(f);
  return true;
}

UpdateServer::UpdateServer(UpdateConfig config, Log log)
    : m_config(std::move(config)),
      m_log(std::move(log)),
      m_server(std::make_unique<httplib::Server>()) {
  Routes();
}

UpdateServer::UpdateServer(UpdateConfig config, const std::string& certFile,
                           const std::string& keyFile, Log log)
    : m_config(std::move(config)),
      m_log(std::move(log)),
      m_tls(true),
      m_server(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())) {
  Routes();
}

UpdateServer::~UpdateServer() { Stop(); }

bool UpdateServer::Start(int port) {
  if (!valid()) return false;
  m_server->set_keep_alive_timeout(1);
  // Answers go out as they are written: a head and body in small writes would otherwise wait for
  // the client's delayed acknowledgement (about 40 ms each).
  m_server->set_tcp_nodelay(true);
  if (port == 0) {
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) return false;
  } else {
    if (!m_server->bind_to_port("127.0.0.1", port)) return false;
    m_port = port;
  }
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  while (!m_server->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void UpdateServer::Stop() {
  if (m_thread.joinable()) {
    m_server->stop();
    m_thread.join();
  }
}

std::string UpdateServer::BaseUrl() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

int UpdateServer::Count(const std::string& path) const {
  engine::MutexLock lock(m_mutex);
  const auto it = m_counts.find(path);
  return it == m_counts.end() ? 0 : it->second;
}

void UpdateServer::Say(const std::string& line) const {
  if (m_log) m_log(line);
}

const Fault* UpdateServer::Take(const std::string& path) {
  engine::MutexLock lock(m_mutex);
  ++m_counts[path];
  for (const Fault& f : m_config.faults) {
    if (f.path != path) continue;
    int& used = m_used[&f];
    if (f.times >= 0 && used >= f.times) continue;
    ++used;
    return &f;
  }
  return nullptr;
}

std::string UpdateServer::UpdateControlXml() const {
  const UpdateConfig& c = m_config;
  const std::string dataAddr = BaseUrl() + "/res/" + std::to_string(c.clientVersion);
  auto steps = [](const std::vector<std::pair<int, int>>& list) {
    std::string out;
    for (const auto& [from, to] : list) {
      out += "      <res_info from_version=\"" + std::to_string(from) + "\" to_version=\"" +
             std::to_string(to) + "\"/>\n";
    }
    return out;
  };
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<update_control version=\"1\">\n"
         "  <version_control>\n"
         "    <available client_top=\"" +
         std::to_string(c.clientVersion) + "\" check_version=\"" + std::to_string(c.clientVersion) +
         "\">\n"
         "      <version_info client_version=\"" +
         std::to_string(c.clientVersion) + "\" is_force=\"" + (c.force ? "1" : "0") +
         "\" data_version=\"" + std::to_string(c.dataVersion) + "\" data_addr=\"" + dataAddr +
         "\"/>\n"
         "    </available>\n"
         "    <resource_version>\n" +
         steps(c.steps) +
         "    </resource_version>\n"
         "    <cdn_version>\n" +
         steps(c.cdnSteps) +
         "    </cdn_version>\n"
         "  </version_control>\n"
         "  <client_download>\n"
         "    <platform key=\"default\" addr=\"" +
         BaseUrl() +
         "/app\"/>\n"
         "  </client_download>\n"
         "</update_control>\n";
}

void UpdateServer::Routes() {
  // Every answer goes through the path's fault first; the handlers below only run when the
  // fault lets the request through.
  m_server->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const Fault* f = Take(req.path);
    Say("devserver: " + req.method + " " + req.path +
        (req.has_header("Range") ? " (" + req.get_header_value("Range") + ")" : std::string()));
    if (f == nullptr) return httplib::Server::HandlerResponse::Unhandled;
    switch (f->kind) {
      case Fault::Kind::kRefuse:
        Say("devserver: refusing " + req.path + " with " + std::to_string(f->value));
        res.status = static_cast<int>(f->value);
        res.set_content("refused", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
      case Fault::Kind::kDelay:
        Say("devserver: delaying " + req.path + " by " + std::to_string(f->value) + " ms");
        std::this_thread::sleep_for(std::chrono::milliseconds(f->value));
        return httplib::Server::HandlerResponse::Unhandled;
      default:
        // The file faults are applied while the file is served.
        res.set_header("X-Devserver-Fault",
                       std::to_string(static_cast<int>(f->kind)) + ":" + std::to_string(f->value));
        return httplib::Server::HandlerResponse::Unhandled;
    }
  });

  m_server->Post(
      "/api/get-server-addr", [this](const httplib::Request& req, httplib::Response& res) {
        const auto body = nlohmann::json::parse(req.body, nullptr, /*allow_exceptions=*/false);
        nlohmann::json answer;
        answer["code"] = m_config.addrCode;
        answer["msg"] = m_config.addrMessage;
        if (body.is_object() && body.contains("game_id") && m_config.addrCode == 0) {
          const int httpPort = m_config.httpPort != 0 ? m_config.httpPort : m_port;
          answer["data"] = {{"server_addr", m_config.gameHost},
                            {"server_port", std::to_string(m_config.gamePort)},
                            {"http_addr", "127.0.0.1"},
                            {"http_port", std::to_string(httpPort)}};
        } else if (m_config.addrCode == 0) {
          answer["code"] = 1;
          answer["msg"] = "game_id missing";
        }
        res.set_content(answer.dump(), "application/json");
      });

  m_server->Get("/client/config", [this](const httplib::Request& req, httplib::Response& res) {
    nlohmann::json answer;
    answer["code"] = 0;
    answer["msg"] = "ok";
    if (req.get_param_value("keys") != "cfg_alpha_update") {
      answer["data"] = nlohmann::json::object();
    } else if (!m_config.updateControlFile.empty()) {
      std::ifstream in(m_config.updateControlFile, std::ios::binary);
      const std::string xml{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      answer["data"] = {{"cfg_alpha_update", xml}};
    } else {
      answer["data"] = {{"cfg_alpha_update", UpdateControlXml()}};
    }
    res.set_content(answer.dump(), "application/json");
  });

  m_server->Get(R"(/res/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
    ServeFile(req, res);
  });
}

void UpdateServer::ServeFile(const httplib::Request& req, httplib::Response& res) {
  const std::string rel = req.matches[1];
  // Only plain paths under the root: no parent steps, no absolute or empty components.
  for (std::size_t start = 0; start <= rel.size();) {
    const std::size_t end = std::min(rel.find('/', start), rel.size());
    const std::string_view part(rel.data() + start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string_view::npos) {
      res.status = 404;
      return;
    }
    start = end + 1;
  }
  const fs::path file = fs::path(m_config.root) / rel;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) {
    res.status = 404;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in),
                                             std::istreambuf_iterator<char>());
  long truncateAt = -1;
  const std::string fault = res.get_header_value("X-Devserver-Fault");
  if (!fault.empty()) {
    res.headers.erase("X-Devserver-Fault");
    const int kind = fault.front() - '0';
    long value = 0;
    (void)ParseLong(std::string_view(fault).substr(fault.find(':') + 1), &value);
    if (kind == static_cast<int>(Fault::Kind::kTruncate)) {
      truncateAt = value;
      Say("devserver: dropping " + req.path + " after byte " + std::to_string(value));
    } else if (kind == static_cast<int>(Fault::Kind::kWrongCrc) && !bytes->empty()) {
      (*bytes)[bytes->size() / 2] = static_cast<char>((*bytes)[bytes->size() / 2] ^ 0x5A);
      Say("devserver: one byte of " + req.path + " changed");
    } else if (kind == static_cast<int>(Fault::Kind::kWrongSize)) {
      bytes->push_back('\n');
      Say("devserver: one byte added to " + req.path);
    }
  }
  res.set_content_provider(
      bytes->size(), ContentType(rel),
      [bytes, truncateAt](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::size_t n = std::min(length, bytes->size() - offset);
        if (truncateAt >= 0) {
          const auto limit = static_cast<std::size_t>(truncateAt);
          if (offset >= limit) return false;  // the connection drops here
          n = std::min(n, limit - offset);
        }
        return sink.write(bytes->data() + offset, n);
      });
}

}  // namespace devserver
