#include "foundation/bundle.h"

#include <charconv>
#include <cstdint>
#include <typeinfo>

namespace foundation {
namespace {

template <class F>
std::string Shortest(F v) {
  char text[64];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

std::string One(const std::any& v);

template <class E>
bool List(const std::any& v, std::string& out) {
  const auto* list = std::any_cast<std::vector<E>>(&v);
  if (!list) return false;
  out = "[";
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) out += ", ";
    out += One(std::any((*list)[i]));
  }
  out += "]";
  return true;
}

std::string One(const std::any& v) {
  if (!v.has_value()) return "";
  if (auto* s = std::any_cast<std::string>(&v)) return *s;
  if (auto* b = std::any_cast<bool>(&v)) return *b ? "True" : "False";
  if (auto* i = std::any_cast<int>(&v)) return std::to_string(*i);
  if (auto* i = std::any_cast<long>(&v)) return std::to_string(*i);
  if (auto* i = std::any_cast<long long>(&v)) return std::to_string(*i);
  if (auto* i = std::any_cast<unsigned>(&v)) return std::to_string(*i);
  if (auto* i = std::any_cast<unsigned long>(&v)) return std::to_string(*i);
  if (auto* i = std::any_cast<unsigned long long>(&v)) return std::to_string(*i);
  if (auto* i = std::any_cast<short>(&v)) return std::to_string(*i);
  if (auto* i = std::any_cast<std::uint8_t>(&v)) return std::to_string(*i);
  if (auto* f = std::any_cast<float>(&v)) return Shortest(*f);
  if (auto* d = std::any_cast<double>(&v)) return Shortest(*d);
  std::string out;
  if (List<std::string>(v, out) || List<int>(v, out) || List<long long>(v, out) ||
      List<float>(v, out) || List<double>(v, out) || List<bool>(v, out))
    return out;
  return v.type().name();  // another type shows its name, as an object without a text form
}

}  // namespace

const std::any* Bundle::Find(std::string_view key) const {
  for (const auto& [k, v] : mDict)
    if (k == key) return &v;
  return nullptr;
}

Bundle& Bundle::RemoveValue(std::string_view key) {
  for (auto it = mDict.begin(); it != mDict.end(); ++it) {
    if (it->first == key) {
      mDict.erase(it);
      break;
    }
  }
  return *this;
}

std::string Bundle::ToString() const {
  std::string out = "[Bundle] : {";
  bool first = true;
  for (const auto& [k, v] : mDict) {
    if (!first) out += ", ";
    first = false;
    out += k + ":" + One(v);
  }
  return out + "}";
}

}  // namespace foundation
