#include "engine/json_parse.h"

#include <cstddef>
#include <string>
#include <utility>

namespace engine {
namespace {

using nlohmann::json;

// The library's DOM builder with a depth count, keeping the parse error's text instead of
// throwing it. The parser calls these members through the derived type, so they replace the
// base's.
class BoundedParser : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  BoundedParser(json& root, int maxDepth) : json_sax_dom_parser(root, false), m_max(maxDepth) {}

  bool start_object(std::size_t elements) {
    return Enter() && json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    --m_depth;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t elements) {
    return Enter() && json_sax_dom_parser::start_array(elements);
  }
  bool end_array() {
    --m_depth;
    return json_sax_dom_parser::end_array();
  }

  template <class Exception>
  bool parse_error(std::size_t, const std::string&, const Exception& ex) {
    std::string_view what = ex.what();
    size_t tag = what.find("] ");  // drop the library's "[json.exception.parse_error.101] "
    m_error = std::string(tag == std::string_view::npos ? what : what.substr(tag + 2));
    if (m_error.empty()) m_error = "malformed JSON";
    return false;
  }

  bool tooDeep() const { return m_tooDeep; }
  const std::string& error() const { return m_error; }

 private:
  bool Enter() {
    if (m_depth >= m_max) {
      m_tooDeep = true;
      return false;
    }
    ++m_depth;
    return true;
  }

  int m_max;
  int m_depth = 0;
  bool m_tooDeep = false;
  std::string m_error;
};

}  // namespace

std::string_view CodeText(JsonCode code) {
  switch (code) {
    case JsonCode::kOk:
      return "success";
    case JsonCode::kMalformed:
      return "malformed JSON";
    case JsonCode::kTooDeep:
      return "nested too deeply";
  }
  return "unknown JSON code";
}

Result<json> ParseJson(std::string_view text, int maxDepth) {
  json document;
  BoundedParser parser(document, maxDepth);
  bool parsed = json::sax_parse(text, &parser);
  if (parser.tooDeep())
    return Failure(JsonCode::kTooDeep, "nests deeper than " + std::to_string(maxDepth) + " levels");
  if (!parsed || !parser.error().empty())
    return Failure(JsonCode::kMalformed,
                   parser.error().empty() ? std::string("malformed JSON") : parser.error());
  return document;
}

}  // namespace engine
