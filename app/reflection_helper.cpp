#include "app/reflection_helper.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/log.h"
#include "engine/seam.h"

namespace app {
namespace {

struct Registry {
  std::vector<std::unique_ptr<Assembly>> assemblies;  // in load order
  std::unordered_map<std::type_index, const Type*> natives;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

template <class N>
std::optional<N> ParseNumber(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  N value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<bool> ParseBool(std::string_view text) {
  text = Trim(text);
  auto equals = [text](std::string_view word) {
    return std::equal(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  if (equals("true")) return true;
  if (equals("false")) return false;
  return std::nullopt;
}

std::optional<ColorValue> ParseColor(std::string_view text) {
  float parts[4];
  int count = 0;
  for (;;) {
    const auto comma = text.find(',');
    if (count == 4) return std::nullopt;  // more than four parts
    const auto value = ParseNumber<float>(text.substr(0, comma));
    if (!value) return std::nullopt;
    parts[count++] = *value;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != 4) return std::nullopt;
  return ColorValue{parts[0], parts[1], parts[2], parts[3]};
}

// The text converted to the member's value type; empty on a failed parse or another type.
std::optional<std::any> FromText(const MemberInfo& member, std::string_view text) {
  switch (member.kind) {
    case ValueKind::String:
      return std::any(std::string(text));
    case ValueKind::Int:
      if (auto v = ParseNumber<int>(text)) return std::any(*v);
      return std::nullopt;
    case ValueKind::Float:
      if (auto v = ParseNumber<float>(text)) return std::any(*v);
      return std::nullopt;
    case ValueKind::Bool:
      if (auto v = ParseBool(text)) return std::any(*v);
      return std::nullopt;
    case ValueKind::Color:
      if (auto v = ParseColor(text)) return std::any(*v);
      return std::nullopt;
    case ValueKind::Other:
      break;
  }
  return std::nullopt;
}

const MemberInfo* FirstNamed(const std::vector<const MemberInfo*>& members, std::string_view name) {
  for (const MemberInfo* m : members)
    if (m->name == name) return m;
  return nullptr;
}

bool SetStaticFromText(const MemberInfo* member, std::string_view text) {
  if (member == nullptr || !member->set) return false;
  std::optional<std::any> value = FromText(*member, text);
  if (!value) return false;
  member->set(nullptr, std::move(*value));  // errors raised by the setter reach the caller
  return true;
}

template <class Collect>
std::vector<const MemberInfo*> CollectUp(const Type* type, Collect own) {
  std::vector<const MemberInfo*> out;
  for (const Type* t = type; t != nullptr; t = t->BaseType())
    for (const MemberInfo& m : own(*t)) out.push_back(&m);
  return out;
}

}  // namespace

std::vector<const MemberInfo*> Type::GetFields() const {
  return CollectUp(this,
                   [](const Type& t) -> const std::vector<MemberInfo>& { return t.m_fields; });
}

std::vector<const MemberInfo*> Type::GetProperties() const {
  return CollectUp(this,
                   [](const Type& t) -> const std::vector<MemberInfo>& { return t.m_properties; });
}

const MemberInfo* Type::GetStaticField(std::string_view name) const {
  for (const MemberInfo& m : m_staticFields)
    if (m.name == name) return &m;
  return nullptr;
}

const MemberInfo* Type::GetStaticProperty(std::string_view name) const {
  for (const MemberInfo& m : m_staticProperties)
    if (m.name == name) return &m;
  return nullptr;
}

bool Type::IsSubclassOf(const Type* ancestor) const {
  if (ancestor == nullptr) return false;
  for (const Type* t = m_base; t != nullptr; t = t->m_base)
    if (t == ancestor) return true;
  return false;
}

std::vector<const Type*> Assembly::GetTypes() const {
  std::vector<const Type*> out;
  out.reserve(m_types.size());
  for (const auto& t : m_types) out.push_back(t.get());
  return out;
}

const Type* Assembly::GetType(std::string_view fullName) const {
  for (const auto& t : m_types)
    if (t->FullName() == fullName) return t.get();
  return nullptr;
}

Type& Assembly::NewType(std::string fullName, const Type* base) {
  auto type = std::make_unique<Type>();
  const auto dot = fullName.rfind('.');
  type->m_name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
  type->m_fullName = std::move(fullName);
  type->m_assembly = this;
  type->m_base = base;
  m_types.push_back(std::move(type));
  return *m_types.back();
}

const Type& Assembly::AddEnum(std::string fullName, std::vector<EnumMember> members) {
  Type& type = NewType(std::move(fullName), nullptr);
  type.m_isEnum = true;
  type.m_enumMembers = std::move(members);
  return type;
}

void Assembly::RememberNative(std::type_index native, const Type& type) {
  TheRegistry().natives.insert_or_assign(native, &type);
}

Assembly& ReflectionHelper::RegisterAssembly(std::string name) {
  Registry& r = TheRegistry();
  for (auto& a : r.assemblies)
    if (a->Name() == name) return *a;
  r.assemblies.push_back(std::unique_ptr<Assembly>(new Assembly(std::move(name))));
  return *r.assemblies.back();
}

const Type* ReflectionHelper::GetType(std::string_view fullName) {
  for (const auto& a : TheRegistry().assemblies)
    if (const Type* t = a->GetType(fullName)) return t;
  return nullptr;
}

const Assembly* ReflectionHelper::GetAssembly(std::string_view name) {
  for (const auto& a : TheRegistry().assemblies)
    if (a->Name() == name) return a.get();
  return nullptr;
}

const Type* ReflectionHelper::GetType(std::string_view assName, std::string_view className) {
  const Assembly* a = GetAssembly(assName);
  return a ? a->GetType(className) : nullptr;
}

const Type* ReflectionHelper::NativeType(std::type_index native) {
  const auto& natives = TheRegistry().natives;
  const auto it = natives.find(native);
  return it == natives.end() ? nullptr : it->second;
}

std::vector<const Type*> ReflectionHelper::FindDeriveTypes(const Type* baseType) {
  std::vector<const Type*> out;
  for (const auto& a : TheRegistry().assemblies)
    for (const auto& t : a->m_types)
      if (t->IsSubclassOf(baseType)) out.push_back(t.get());
  return out;
}

void ReflectionHelper::CopyFieldToProperty(ObjectRef fieldObj, ObjectRef propObj) {
  if (!fieldObj.type || !fieldObj.object || !propObj.type || !propObj.object) return;
  const auto fields = fieldObj.type->GetFields();
  for (const MemberInfo* prop : propObj.type->GetProperties()) {
    if (!prop->set) continue;
    const MemberInfo* field = FirstNamed(fields, prop->name);
    // A value of another type cannot be stored in the property: it is left as it is.
    if (field == nullptr || field->valueType != prop->valueType) continue;
    prop->set(propObj.object, field->get(fieldObj.object));
  }
}

bool ReflectionHelper::CopyPropertyToField(ObjectRef propObj, ObjectRef fieldObj) {
  if (!propObj.type || !propObj.object || !fieldObj.type || !fieldObj.object) return false;
  const auto props = propObj.type->GetProperties();
  bool all = true;
  for (const MemberInfo* field : fieldObj.type->GetFields()) {
    if (field->copyIgnore) continue;
    const MemberInfo* prop = nullptr;
    for (const MemberInfo* p : props) {
      if (p->name == field->name && p->valueType == field->valueType && p->get) {
        prop = p;
        break;
      }
    }
    if (prop == nullptr) {
      engine::Debug::Log("CopyPropertyToField faild copy " + propObj.type->FullName() + "." +
                         field->name + " to " + fieldObj.type->FullName());
      all = false;
      continue;
    }
    field->set(fieldObj.object, prop->get(propObj.object));
  }
  return all;
}

void ReflectionHelper::CopyFieldAndProperty(ObjectRef fromObj, ObjectRef toObj) {
  if (!fromObj.type || !fromObj.object || !toObj.type || !toObj.object) return;
  const auto toFields = toObj.type->GetFields();
  for (const MemberInfo* from : fromObj.type->GetFields()) {
    if (!from->isPublic) continue;
    for (const MemberInfo* to : toFields) {
      if (to->isPublic && to->name == from->name && to->valueType == from->valueType) {
        to->set(toObj.object, from->get(fromObj.object));
        break;
      }
    }
  }
  const auto toProps = toObj.type->GetProperties();
  for (const MemberInfo* from : fromObj.type->GetProperties()) {
    if (!from->isPublic || !from->get) continue;
    for (const MemberInfo* to : toProps) {
      if (to->isPublic && to->set && to->name == from->name && to->valueType == from->valueType) {
        to->set(toObj.object, from->get(fromObj.object));
        break;
      }
    }
  }
}

bool ReflectionHelper::SetStaticProperty(std::string_view assName, std::string_view className,
                                         std::string_view propName, std::string_view propValue) {
  const Type* type = GetType(assName, className);
  return type != nullptr && SetStaticFromText(type->GetStaticProperty(propName), propValue);
}

bool ReflectionHelper::SetStaticField(std::string_view assName, std::string_view className,
                                      std::string_view filedName, std::string_view fieldValue) {
  const Type* type = GetType(assName, className);
  return type != nullptr && SetStaticFromText(type->GetStaticField(filedName), fieldValue);
}

void ReflectionHelper::ResetForTesting() {
  TheRegistry().assemblies.clear();
  TheRegistry().natives.clear();
}

}  // namespace app

namespace app {
namespace {

// Tests return this state to the process's start with engine::ResetProcess().
const engine::ProcessReset kProcessReset{"app.ReflectionHelper", engine::ResetLayer::App,
                                         [] { ReflectionHelper::ResetForTesting(); }};

}  // namespace
}  // namespace app
