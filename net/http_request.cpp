#include "net/http_request.h"

#include <cstdio>

namespace net {

namespace {

std::string_view TrimSlashes(std::string_view text) {
  while (!text.empty() && text.front() == '/') text.remove_prefix(1);
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

// Percent-encoding of a query key or value: RFC 3986 unreserved characters stay, every other
// byte becomes "%XX".
void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
}

}  // namespace

std::string_view HttpErrorName(HttpError error) {
  switch (error) {
    case HttpError::ERR_NO:
      return "ERR_NO";
    case HttpError::ERR_SYSTEM:
      return "ERR_SYSTEM";
    case HttpError::ERR_NETWORK:
      return "ERR_NETWORK";
    case HttpError::ERR_HTTP:
      return "ERR_HTTP";
    case HttpError::ERR_MESSAGE:
      return "ERR_MESSAGE";
  }
  return "ERR_UNKNOWN";
}

std::string HttpRequest::UrlWithQueries() const {
  std::string url = CombineUrl(Scheme, Host, Uri);
  if (!m_Queries.empty()) url += "?" + EncodeQueries();
  return url;
}

std::string HttpRequest::EncodeQueries() const {
  std::string out;
  for (const auto& [key, value] : m_Queries) {  // std::map: ascending key order
    if (value.empty()) continue;
    if (!out.empty()) out.push_back('&');
    AppendEscaped(out, key);
    out.push_back('=');
    AppendEscaped(out, value);
  }
  return out;
}

std::string HttpRequest::CombineUrl(std::string_view scheme, std::string_view host,
                                    std::string_view uri) {
  std::string url(scheme);
  url += "://";
  url += TrimSlashes(host);
  url += "/";
  url += TrimSlashes(uri);
  return url;
}

std::string HttpRequest::NormaliazeUri(std::string_view uri) {
  return "/" + std::string(TrimSlashes(uri));
}

HttpBytes HttpRequest::Encode() const { return Data; }

const std::any* HttpRequest::GetUserData(const std::string& key) const {
  if (key.empty()) return nullptr;
  const auto it = m_UserData.find(key);
  return it == m_UserData.end() ? nullptr : &it->second;
}

void HttpResponse::Decode(HttpBytes body) { Data = std::move(body); }

}  // namespace net
