// EnumNameValue: a two-way table between names and integer values, in insertion order, filled
// from a registered enumeration type (app/reflection_helper.h) or by hand. The localization keeps
// its language table in one.
//
// Main thread only (misses are logged to the engine log). A plain value; copies are independent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class Type;

class EnumNameValue {
 public:
  // Empty lists.
  EnumNameValue() = default;
  // All names and values of an enumeration type, in declaration order; a type that is not an
  // enumeration gives empty lists and the error "EnumNameValue faild {0}" with its full name.
  explicit EnumNameValue(const Type& enumType);
  // The enumeration of that full name (ReflectionHelper::GetType): empty lists for an empty name;
  // for an unknown name (or a type that is no enumeration) empty lists and the error
  // "EnumNameValue faild {0}" with the name.
  explicit EnumNameValue(std::string_view enumTypeName);

  const std::vector<std::string>& Names() const { return m_Names; }
  const std::vector<int>& Values() const { return m_Values; }

  // The value of the first equal name; missing: the error "GetValue faild " + name, and 0.
  int GetValue(std::string_view name) const;
  // The name of the first equal value; missing: the error "GetName faild " + value, and none.
  std::optional<std::string> GetName(int v) const;
  bool HasName(std::string_view name) const;
  bool HasValue(int v) const;
  // Replaces the value of the first equal name (keeping its place), else appends (k, v).
  void SetValue(std::string_view k, int v);
  // Appends without checking.
  void Add(std::string_view k, int v);

 private:
  void Fill(const Type& enumType, std::string_view shownName);

  std::vector<std::string> m_Names;
  std::vector<int> m_Values;
};

}  // namespace app
