// YLKVObject: the base of the account SDK's records. A record describes its public properties in
// a table (in the order the record reports them: its own members first, then its base's), so any
// record turns into a string-keyed map (a JSON object) and back, and into JSON text.
//
//   YLSocialUser user;  user.OpenId = "123";  user.Type = YLSocialType::FB;
//   user.KeyValues();   // {"openId": "123", "type": 10}
//   auto back = ModelObject<YLSocialUser>(&map);
//
// Plain values; any thread for distinct records. KeyValues() and ModelObject() return new values
// owned by the caller.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/result.h"

namespace platform {

// The key-value model's values: a map text to value is a JSON object, in insertion order.
using YLValue = nlohmann::ordered_json;

// The failures of building a record from a map (0 is success).
enum class YLModelCode : int {
  kOk = 0,
  kBadEnumValue = 1,  // a value names no member of the property's enumeration
};

// "bad enumeration value"; "unknown model code" for other values.
std::string_view CodeText(YLModelCode code);

class YLKVObject;

// One public property of a record: its name as the record spells it, how to read it (none for
// a null value) and how to write a map value into it (a failure for a value it must refuse).
struct YLProperty {
  const char* name;
  std::function<std::optional<YLValue>(const YLKVObject&)> get;
  std::function<engine::Status(YLKVObject&, const YLValue&)> set;
};

// Key name to JSON key.
using YLPropertyMap = std::map<std::string, std::string>;

class YLKVObject {
 public:
  YLKVObject() = default;
  YLKVObject(const YLKVObject&) = default;
  YLKVObject& operator=(const YLKVObject&) = default;
  virtual ~YLKVObject() = default;

  // The record's properties in order; the base has none.
  virtual std::span<const YLProperty> Properties() const { return {}; }
  // The renaming map of the record's type; the base's is empty and no record here has its own.
  static const YLPropertyMap& PropertyMaps();
  virtual const YLPropertyMap& RenamingMap() const { return PropertyMaps(); }

  // A new map describing the record: key names with their first letter lower-cased (or renamed),
  // null values left out, nested records as their own maps, enumerations as their numbers.
  YLValue KeyValues() const;
  // The JSON text of KeyValues().
  std::string ToJSON() const;

  // Fills this record from `map` (see ModelObject); a refused value ends the walk with its
  // failure, keeping what was set before it.
  engine::Status Fill(const YLValue& map);
};

// "openId" from "OpenId" and back.
std::string LowerFirst(std::string_view name);
std::string UpperFirst(std::string_view name);

// A new record of type T filled from `map` (a null map or one that is not an object gives an
// empty record). Entries naming no property, and null values, are skipped.
template <class T>
engine::Result<T> ModelObject(const YLValue* map) {
  static_assert(std::is_base_of_v<YLKVObject, T>);
  T record;
  if (map) {
    engine::Status filled = record.Fill(*map);
    if (!filled.ok()) return filled;
  }
  return record;
}

// The same by the record type's name ("YLSocialUser", ...); none when the name is no record of
// the key-value model.
engine::Result<std::shared_ptr<YLKVObject>> ModelObject(const YLValue* map,
                                                        std::string_view recordType);

// ---- conversion of one map value to a property's type ----
//
// The standard conversions: texts, numbers and booleans into each other (a number's text, "True"
// / "False"; integers from whole numbers in range or from their text). When a conversion fails a
// value type gives its default (0, false) and a text gives null.
namespace convert {
std::optional<std::string> ToText(const YLValue& value);
std::int32_t ToInt32(const YLValue& value);
std::int64_t ToInt64(const YLValue& value);
bool ToBool(const YLValue& value);
float ToFloat(const YLValue& value);
// The enumeration member named by the value's text (its name or its number), none when it names
// no member of `names` (member name to value).
std::optional<int> ToEnum(const YLValue& value, std::span<const std::pair<const char*, int>> names);
}  // namespace convert

// ---- property table helpers for the records ----
namespace detail {

template <class R>
const R& As(const YLKVObject& o) {
  return static_cast<const R&>(o);
}
template <class R>
R& As(YLKVObject& o) {
  return static_cast<R&>(o);
}

template <class R>
YLProperty TextProperty(const char* name, std::optional<std::string> R::*m) {
  return {name,
          [m](const YLKVObject& o) -> std::optional<YLValue> {
            const auto& v = As<R>(o).*m;
            if (!v) return std::nullopt;
            return YLValue(*v);
          },
          [m](YLKVObject& o, const YLValue& v) {
            As<R>(o).*m = convert::ToText(v);
            return engine::Status::Ok();
          }};
}

template <class R, class N>
YLProperty NumberProperty(const char* name, N R::*m) {
  return {name, [m](const YLKVObject& o) -> std::optional<YLValue> { return YLValue(As<R>(o).*m); },
          [m](YLKVObject& o, const YLValue& v) {
            if constexpr (std::is_same_v<N, bool>)
              As<R>(o).*m = convert::ToBool(v);
            else if constexpr (std::is_same_v<N, std::int64_t>)
              As<R>(o).*m = convert::ToInt64(v);
            else
              As<R>(o).*m = convert::ToInt32(v);
            return engine::Status::Ok();
          }};
}

template <class R, class E>
YLProperty EnumProperty(const char* name, E R::*m,
                        std::span<const std::pair<const char*, int>> names) {
  return {name,
          [m](const YLKVObject& o) -> std::optional<YLValue> {
            return YLValue(static_cast<int>(As<R>(o).*m));
          },
          [m, names](YLKVObject& o, const YLValue& v) {
            std::optional<int> parsed = convert::ToEnum(v, names);
            if (!parsed)
              return engine::Failure(YLModelCode::kBadEnumValue,
                                     "no enumeration member " + v.dump());
            As<R>(o).*m = static_cast<E>(*parsed);
            return engine::Status::Ok();
          }};
}

template <class R, class N>
YLProperty RecordProperty(const char* name, std::shared_ptr<N> R::*m) {
  return {name,
          [m](const YLKVObject& o) -> std::optional<YLValue> {
            const auto& v = As<R>(o).*m;
            if (!v) return std::nullopt;
            return v->KeyValues();
          },
          [m](YLKVObject& o, const YLValue& v) {
            // A map builds the nested record; anything else converts to no record.
            if (!v.is_object()) return engine::Status::Ok();
            auto nested = std::make_shared<N>();
            engine::Status filled = nested->Fill(v);
            if (!filled.ok()) return filled;
            As<R>(o).*m = std::move(nested);
            return engine::Status::Ok();
          }};
}

template <class R>
YLProperty MapProperty(const char* name, std::optional<YLValue> R::*m) {
  return {name, [m](const YLKVObject& o) -> std::optional<YLValue> { return As<R>(o).*m; },
          [m](YLKVObject& o, const YLValue& v) {
            if (v.is_object())
              As<R>(o).*m = v;
            else
              As<R>(o).*m = std::nullopt;
            return engine::Status::Ok();
          }};
}

}  // namespace detail
}  // namespace platform
