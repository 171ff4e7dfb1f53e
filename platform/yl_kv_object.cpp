#include "platform/yl_kv_object.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "platform/yl_records.h"

namespace platform {

std::string_view CodeText(YLModelCode code) {
  switch (code) {
    case YLModelCode::kOk:
      return "ok";
    case YLModelCode::kBadEnumValue:
      return "bad enumeration value";
  }
  return "unknown model code";
}

const YLPropertyMap& YLKVObject::PropertyMaps() {
  static const YLPropertyMap kEmpty;
  return kEmpty;
}

std::string LowerFirst(std::string_view name) {
  std::string out(name);
  if (!out.empty()) out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
  return out;
}

std::string UpperFirst(std::string_view name) {
  std::string out(name);
  if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

YLValue YLKVObject::KeyValues() const {
  YLValue map = YLValue::object();
  const YLPropertyMap& renames = RenamingMap();
  for (const YLProperty& p : Properties()) {
    std::optional<YLValue> value = p.get(*this);
    if (!value) continue;
    std::string key = LowerFirst(p.name);
    if (auto it = renames.find(key); it != renames.end()) key = it->second;
    map[key] = std::move(*value);
  }
  return map;
}

std::string YLKVObject::ToJSON() const {
  return KeyValues().dump(-1, ' ', false, YLValue::error_handler_t::replace);
}

engine::Status YLKVObject::Fill(const YLValue& map) {
  if (!map.is_object()) return engine::Status::Ok();
  const YLPropertyMap& renames = RenamingMap();
  std::span<const YLProperty> properties = Properties();
  for (const auto& [key, value] : map.items()) {
    std::string name;
    for (const auto& [from, to] : renames)
      if (to == key) name = from;
    if (name.empty()) name = UpperFirst(key);
    if (value.is_null()) continue;
    for (const YLProperty& p : properties) {
      if (name != p.name) continue;
      engine::Status set = p.set(*this, value);
      if (!set.ok()) return set;
      break;
    }
  }
  return engine::Status::Ok();
}

namespace {

template <class T>
std::shared_ptr<YLKVObject> Make() {
  return std::make_shared<T>();
}

}  // namespace

engine::Result<std::shared_ptr<YLKVObject>> ModelObject(const YLValue* map,
                                                        std::string_view recordType) {
  static const std::pair<std::string_view, std::shared_ptr<YLKVObject> (*)()> kTypes[] = {
      {"YLKVObject", &Make<YLKVObject>},
      {"YLResult", &Make<YLResult>},
      {"YLDataResult", &Make<YLDataResult>},
      {"YLPassportResult", &Make<YLPassportResult>},
      {"YLUser", &Make<YLUser>},
      {"YLSocialUser", &Make<YLSocialUser>},
      {"YLGameParams", &Make<YLGameParams>},
      {"YLPlayer", &Make<YLPlayer>},
      {"YLGame", &Make<YLGame>},
      {"YLNotification", &Make<YLNotification>},
      {"YLSize", &Make<YLSize>},
  };
  for (const auto& [name, make] : kTypes) {
    if (name != recordType) continue;
    std::shared_ptr<YLKVObject> record = make();
    if (map) {
      engine::Status filled = record->Fill(*map);
      if (!filled.ok()) return filled;
    }
    return record;
  }
  return std::shared_ptr<YLKVObject>();
}

namespace convert {
namespace {

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int64_t out = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return out;
}

// A whole number within [lo, hi] from a number (rounded half to even), a text or a boolean.
template <class N>
std::optional<N> ToInteger(const YLValue& value) {
  constexpr auto lo = static_cast<double>(std::numeric_limits<N>::min());
  constexpr auto hi = static_cast<double>(std::numeric_limits<N>::max());
  if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
  if (value.is_number_unsigned()) {
    auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<N>::max())) return std::nullopt;
    return static_cast<N>(v);
  }
  if (value.is_number_integer()) {
    auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<N>::min() || v > std::numeric_limits<N>::max()) return std::nullopt;
    return static_cast<N>(v);
  }
  if (value.is_number_float()) {
    double v = std::nearbyint(value.get<double>());
    if (!std::isfinite(v) || v < lo || v >= hi) return std::nullopt;
    return static_cast<N>(v);
  }
  if (value.is_string()) {
    std::optional<std::int64_t> v = ParseInteger(value.get_ref<const std::string&>());
    if (!v || *v < std::numeric_limits<N>::min() || *v > std::numeric_limits<N>::max())
      return std::nullopt;
    return static_cast<N>(*v);
  }
  return std::nullopt;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

std::optional<std::string> ToText(const YLValue& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return std::string(value.get<bool>() ? "True" : "False");
  if (value.is_number()) return value.dump();
  return std::nullopt;
}

std::int32_t ToInt32(const YLValue& value) { return ToInteger<std::int32_t>(value).value_or(0); }
std::int64_t ToInt64(const YLValue& value) { return ToInteger<std::int64_t>(value).value_or(0); }

bool ToBool(const YLValue& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  if (value.is_string()) {
    std::string_view text = value.get_ref<const std::string&>();
    return EqualsNoCase(text, "true");
  }
  return false;
}

float ToFloat(const YLValue& value) {
  if (value.is_number()) return value.get<float>();
  if (value.is_boolean()) return value.get<bool>() ? 1.0f : 0.0f;
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    float out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec == std::errc() && end == text.data() + text.size()) return out;
  }
  return 0.0f;
}

std::optional<int> ToEnum(const YLValue& value,
                          std::span<const std::pair<const char*, int>> names) {
  std::optional<std::string> text = ToText(value);
  if (!text) return std::nullopt;
  for (const auto& [name, number] : names)
    if (*text == name) return number;
  if (std::optional<std::int64_t> n = ParseInteger(*text)) {
    if (*n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max())
      return static_cast<int>(*n);
  }
  return std::nullopt;
}

}  // namespace convert
}  // namespace platform
