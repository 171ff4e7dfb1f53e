#include "app/enum_name_value.h"

#include <algorithm>

#include "app/reflection_helper.h"
#include "engine/log.h"

namespace app {

EnumNameValue::EnumNameValue(const Type& enumType) { Fill(enumType, enumType.FullName()); }

EnumNameValue::EnumNameValue(std::string_view enumTypeName) {
  if (enumTypeName.empty()) return;
  const Type* type = ReflectionHelper::GetType(enumTypeName);
  if (type == nullptr) {
    engine::Debug::LogError("EnumNameValue faild " + std::string(enumTypeName));
    return;
  }
  Fill(*type, enumTypeName);
}

void EnumNameValue::Fill(const Type& enumType, std::string_view shownName) {
  if (!enumType.IsEnum()) {
    engine::Debug::LogError("EnumNameValue faild " + std::string(shownName));
    return;
  }
  for (const EnumMember& m : enumType.EnumMembers()) {
    m_Names.push_back(m.name);
    m_Values.push_back(m.value);
  }
}

int EnumNameValue::GetValue(std::string_view name) const {
  const auto it = std::find(m_Names.begin(), m_Names.end(), name);
  const auto index = static_cast<std::size_t>(it - m_Names.begin());
  if (it == m_Names.end() || index >= m_Values.size()) {
    engine::Debug::LogError("GetValue faild " + std::string(name));
    return 0;
  }
  return m_Values[index];
}

std::optional<std::string> EnumNameValue::GetName(int v) const {
  const auto it = std::find(m_Values.begin(), m_Values.end(), v);
  const auto index = static_cast<std::size_t>(it - m_Values.begin());
  if (it == m_Values.end() || index >= m_Names.size()) {
    engine::Debug::LogError("GetName faild " + std::to_string(v));
    return std::nullopt;
  }
  return m_Names[index];
}

bool EnumNameValue::HasName(std::string_view name) const {
  return std::find(m_Names.begin(), m_Names.end(), name) != m_Names.end();
}

bool EnumNameValue::HasValue(int v) const {
  return std::find(m_Values.begin(), m_Values.end(), v) != m_Values.end();
}

void EnumNameValue::SetValue(std::string_view k, int v) {
  const auto it = std::find(m_Names.begin(), m_Names.end(), k);
  const auto index = static_cast<std::size_t>(it - m_Names.begin());
  if (it != m_Names.end() && index < m_Values.size()) {
    m_Values[index] = v;
    return;
  }
  Add(k, v);
}

void EnumNameValue::Add(std::string_view k, int v) {
  m_Names.emplace_back(k);
  m_Values.push_back(v);
}

}  // namespace app
