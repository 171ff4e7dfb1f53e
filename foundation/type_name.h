// Compile-time class names for log lines: the full name with its namespaces ("app::Facade") and
// the plain class name without them ("Facade"). Any thread; the views point at static storage.
#pragma once

#include <string_view>

namespace foundation {
namespace detail {

template <class T>
constexpr std::string_view RawTypeName() {
  return __PRETTY_FUNCTION__;
}

constexpr std::string_view ExtractTypeName(std::string_view raw) {
  // gcc: "... [with T = ns::Foo; std::string_view = ...]", clang: "... [T = ns::Foo]".
  constexpr std::string_view marker = "T = ";
  const auto start = raw.find(marker);
  if (start == std::string_view::npos) return raw;
  raw.remove_prefix(start + marker.size());
  const auto end = raw.find_first_of(";]");
  return raw.substr(0, end);
}

}  // namespace detail

// "ns::Foo" for ns::Foo.
template <class T>
constexpr std::string_view FullTypeName() {
  return detail::ExtractTypeName(detail::RawTypeName<T>());
}

// "Foo" for ns::Foo (template arguments, if any, are kept).
template <class T>
constexpr std::string_view ShortTypeName() {
  constexpr std::string_view full = FullTypeName<T>();
  constexpr auto open = full.find('<');
  constexpr std::string_view head = full.substr(0, open);
  constexpr auto colon = head.rfind("::");
  return colon == std::string_view::npos ? full : full.substr(colon + 2);
}

}  // namespace foundation
