// Parsing JSON that comes from outside the program (the device profile, package manifests, object
// templates, scenes) with a bound on its nesting.
//
// The JSON library parses without recursion, but copying, comparing or printing a document
// recurses once per level, so a document nested 100,000 deep would overflow the stack long after
// it was parsed. ParseJson counts the open objects and arrays while it reads and stops at the
// first one past the bound, before the document holds it: no document it returns is deeper.
//
// Plain functions without shared state; any thread.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/result.h"

namespace engine {

// ParseJson's failure codes (0 is success).
enum class JsonCode : int {
  kOk = 0,
  kMalformed = 1,  // not one JSON value (the message is the parser's, e.g. "parse error at line 1")
  kTooDeep = 2,    // objects and arrays nest deeper than the bound
};

// "success", "malformed JSON", "nested too deeply"; "unknown JSON code" for other values.
std::string_view CodeText(JsonCode code);

// Nesting that no package content needs: an object template ObjectTemplate::kMaxDepth (64)
// children deep with its components' data stays well inside it.
inline constexpr int kContentJsonDepth = 256;

// The document of `text` (one JSON value, nothing but white space after it). A top-level object
// or array is level 1; a document with more than `maxDepth` levels fails with kTooDeep ("nests
// deeper than N levels").
[[nodiscard]] Result<nlohmann::json> ParseJson(std::string_view text, int maxDepth);

}  // namespace engine
