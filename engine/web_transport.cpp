#include "engine/web_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <mutex>

#include "engine/log.h"
#include "engine/transfer_options.h"

namespace engine {

namespace {

std::string TrimmedText(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string LowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

}  // namespace

BlockingWebRequest::BlockingWebRequest(std::string url, std::string method)
    : m_url(std::move(url)), m_method(std::move(method)) {}

void BlockingWebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  if (name.empty() || HasLineBreak(name) || HasLineBreak(value) ||
      name.find(':') != std::string_view::npos) {
    Debug::LogError("BlockingWebRequest: refused request header \"" + std::string(name) + "\"");
    return;
  }
  m_headers.emplace_back(std::string(name), std::string(value));
}

std::size_t BlockingWebRequest::OnBody(char* data, std::size_t size, std::size_t count,
                                       void* user) {
  auto* self = static_cast<BlockingWebRequest*>(user);
  const std::size_t n = size * count;
  // The body of an error answer is not the resource: it never reaches the sink.
  if (self->m_sink && self->m_responseCode < 400) {
    if (!self->m_sink(std::string_view(data, n))) {
      self->m_stopped = true;
      return CURL_WRITEFUNC_ERROR;
    }
  }
  return n;
}

std::size_t BlockingWebRequest::OnHeader(char* data, std::size_t size, std::size_t count,
                                         void* user) {
  auto* self = static_cast<BlockingWebRequest*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new answer (after a redirect or a 100 Continue): forget the previous one's headers.
    self->m_statusLine = TrimmedText(line);
    self->m_responseHeaders.clear();
    // "HTTP/1.1 206 Partial Content": the status, so the body callback knows what it gets.
    std::size_t sp = line.find(' ');
    long status = 0;
    if (sp != std::string_view::npos) {
      std::string_view rest = line.substr(sp + 1);
      std::from_chars(rest.data(), rest.data() + rest.size(), status);
    }
    self->m_responseCode = status;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    self->m_responseHeaders[LowerText(TrimmedText(line.substr(0, colon)))] =
        TrimmedText(line.substr(colon + 1));
  }
  return size * count;
}

BlockingWebRequest::Result BlockingWebRequest::Perform() {
  if (m_result != Result::NotSent) return m_result;
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* easy = curl_easy_init();
  if (easy == nullptr) {
    m_result = Result::ConnectionError;
    m_error = "Cannot create a transfer";
    return m_result;
  }
  TransferOptions options;
  options.caFile = m_caFile;
  options.connectTimeoutMs = m_responseTimeoutMs;
  if (Status shared = ApplySharedTransferOptions(easy, options); !shared) {
    curl_easy_cleanup(easy);
    m_result = Result::ConnectionError;
    m_error = shared.message();
    return m_result;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  if (m_method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (m_readWriteTimeoutMs > 0) {
    // No byte for that long (while waiting for the answer or reading it) ends the transfer.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, (m_readWriteTimeoutMs + 999) / 1000));
  }
  if (m_blockSize > 0) {
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE,
                     static_cast<long>(std::max<std::size_t>(m_blockSize, 1024)));
  }
  std::string range;
  if (m_rangeFrom >= 0) {
    range = std::to_string(m_rangeFrom) + "-";
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
  }
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : m_headers)
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);

  const CURLcode code = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);

  if (m_stopped) {
    m_result = Result::Stopped;
    m_error = "Stopped by the receiver";
  } else if (code != CURLE_OK) {
    m_result = Result::ConnectionError;
    m_error = errorBuffer[0] ? TrimmedText(errorBuffer) : curl_easy_strerror(code);
    m_responseCode = 0;
  } else if (status >= 400) {
    m_result = Result::ProtocolError;
    m_responseCode = status;
    m_error = m_statusLine.empty() ? "HTTP/1.1 " + std::to_string(status) : m_statusLine;
  } else {
    m_result = Result::Success;
    m_responseCode = status;
  }
  return m_result;
}

std::string BlockingWebRequest::GetResponseHeader(std::string_view name) const {
  auto it = m_responseHeaders.find(LowerText(name));
  return it == m_responseHeaders.end() ? std::string() : it->second;
}

std::int64_t BlockingWebRequest::contentLength() const {
  const std::string text = GetResponseHeader("content-length");
  std::int64_t value = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return -1;
  return value;
}

}  // namespace engine
