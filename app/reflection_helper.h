// The host's type registry and the reflection helpers over it: types found by full name or by
// module and class name, enumerations with their members, derived types, and fields and
// properties copied or set by name.
//
// Main thread only. Modules and types are registered once, during start-up, by the code that
// owns them (RegisterAssembly, then Assembly::AddEnum / AddClass); they live until the process
// ends, so the Type and Assembly pointers handed out stay valid and are borrowed.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace app {

class Assembly;
class Type;

// How a member's value is converted from text by SetStaticProperty / SetStaticField.
enum class ValueKind { String, Int, Float, Bool, Color, Other };

// A colour as the registry carries it: red, green, blue, alpha.
struct ColorValue {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  friend bool operator==(const ColorValue&, const ColorValue&) = default;
};

template <class V>
constexpr ValueKind KindOf() {
  if constexpr (std::is_same_v<V, std::string>) return ValueKind::String;
  if constexpr (std::is_same_v<V, int>) return ValueKind::Int;
  if constexpr (std::is_same_v<V, float>) return ValueKind::Float;
  if constexpr (std::is_same_v<V, bool>) return ValueKind::Bool;
  if constexpr (std::is_same_v<V, ColorValue>) return ValueKind::Color;
  return ValueKind::Other;
}

// A field or a property of a registered type. Values travel as std::any holding exactly the
// member's value type; `object` is null for static members.
struct MemberInfo {
  std::string name;
  std::type_index valueType = typeid(void);
  ValueKind kind = ValueKind::Other;
  bool isPublic = true;
  bool copyIgnore = false;  // the CopyIgnore marker: CopyPropertyToField skips the field
  std::function<std::any(const void* object)> get;        // empty: not readable
  std::function<void(void* object, std::any value)> set;  // empty: not writable
};

struct EnumMember {
  std::string name;
  int value = 0;
};

// Member options of the builders.
struct MemberOptions {
  bool isPublic = true;
  bool copyIgnore = false;
};
inline constexpr MemberOptions CopyIgnore{true, true};

class Type {
 public:
  const std::string& Name() const { return m_name; }
  const std::string& FullName() const { return m_fullName; }
  const Assembly* GetAssembly() const { return m_assembly; }
  const Type* BaseType() const { return m_base; }
  bool IsEnum() const { return m_isEnum; }
  const std::vector<EnumMember>& EnumMembers() const { return m_enumMembers; }

  // Instance members: this type's own first, then those of its bases.
  std::vector<const MemberInfo*> GetFields() const;
  std::vector<const MemberInfo*> GetProperties() const;
  const MemberInfo* GetStaticField(std::string_view name) const;
  const MemberInfo* GetStaticProperty(std::string_view name) const;
  // Whether `ancestor` is a base of this type, direct or indirect (not the type itself).
  bool IsSubclassOf(const Type* ancestor) const;

 private:
  friend class Assembly;
  template <class T>
  friend class TypeBuilder;

  std::string m_name;
  std::string m_fullName;
  const Assembly* m_assembly = nullptr;
  const Type* m_base = nullptr;
  bool m_isEnum = false;
  std::vector<EnumMember> m_enumMembers;
  std::vector<MemberInfo> m_fields;
  std::vector<MemberInfo> m_properties;
  std::vector<MemberInfo> m_staticFields;
  std::vector<MemberInfo> m_staticProperties;
};

// Adds the members of a class type T to its registration.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(Type& type) : m_type(type) {}

  template <class V>
  TypeBuilder& Field(std::string name, V T::*member, MemberOptions options = {}) {
    MemberInfo info = Make<V>(std::move(name), options);
    info.get = [member](const void* o) { return std::any(static_cast<const T*>(o)->*member); };
    info.set = [member](void* o, std::any v) { static_cast<T*>(o)->*member = std::any_cast<V>(v); };
    m_type.m_fields.push_back(std::move(info));
    return *this;
  }
  // A property; either accessor may be empty (not readable / not writable).
  template <class V>
  TypeBuilder& Property(std::string name, std::function<V(const T&)> getter,
                        std::function<void(T&, V)> setter, MemberOptions options = {}) {
    MemberInfo info = Make<V>(std::move(name), options);
    if (getter)
      info.get = [getter](const void* o) { return std::any(getter(*static_cast<const T*>(o))); };
    if (setter)
      info.set = [setter](void* o, std::any v) {
        setter(*static_cast<T*>(o), std::any_cast<V>(std::move(v)));
      };
    m_type.m_properties.push_back(std::move(info));
    return *this;
  }
  template <class V>
  TypeBuilder& StaticField(std::string name, V* storage) {
    MemberInfo info = Make<V>(std::move(name), {});
    info.get = [storage](const void*) { return std::any(*storage); };
    info.set = [storage](void*, std::any v) { *storage = std::any_cast<V>(std::move(v)); };
    m_type.m_staticFields.push_back(std::move(info));
    return *this;
  }
  template <class V>
  TypeBuilder& StaticProperty(std::string name, std::function<V()> getter,
                              std::function<void(V)> setter) {
    MemberInfo info = Make<V>(std::move(name), {});
    if (getter) info.get = [getter](const void*) { return std::any(getter()); };
    if (setter) info.set = [setter](void*, std::any v) { setter(std::any_cast<V>(std::move(v))); };
    m_type.m_staticProperties.push_back(std::move(info));
    return *this;
  }
  const Type& Done() const { return m_type; }

 private:
  template <class V>
  static MemberInfo Make(std::string name, MemberOptions options) {
    MemberInfo info;
    info.name = std::move(name);
    info.valueType = typeid(V);
    info.kind = KindOf<V>();
    info.isPublic = options.isPublic;
    info.copyIgnore = options.copyIgnore;
    return info;
  }
  Type& m_type;
};

// A code module: a simple name and its types in declaration order.
class Assembly {
 public:
  const std::string& Name() const { return m_name; }
  std::vector<const Type*> GetTypes() const;
  // The type of that full name in this module, or null.
  const Type* GetType(std::string_view fullName) const;

  // Registers an enumeration with its members in declaration order.
  const Type& AddEnum(std::string fullName, std::vector<EnumMember> members);
  // Registers class T under `fullName` with an optional registered base; add its members
  // through the returned builder.
  template <class T>
  TypeBuilder<T> AddClass(std::string fullName, const Type* base = nullptr) {
    Type& type = NewType(std::move(fullName), base);
    RememberNative(typeid(T), type);
    return TypeBuilder<T>(type);
  }

 private:
  friend class ReflectionHelper;
  explicit Assembly(std::string name) : m_name(std::move(name)) {}
  Type& NewType(std::string fullName, const Type* base);
  static void RememberNative(std::type_index native, const Type& type);

  std::string m_name;
  std::vector<std::unique_ptr<Type>> m_types;
};

// An instance of a registered class, borrowed.
struct ObjectRef {
  const Type* type = nullptr;
  void* object = nullptr;
};

class ReflectionHelper {
 public:
  // Adds a module after those already loaded (or gives the one of that name).
  static Assembly& RegisterAssembly(std::string name);

  static const Type* GetType(std::string_view fullName);
  static const Assembly* GetAssembly(std::string_view name);
  static const Type* GetType(std::string_view assName, std::string_view className);
  // The registered type of class T, or null.
  template <class T>
  static const Type* TypeOf() {
    return NativeType(typeid(T));
  }
  template <class T>
  static ObjectRef Ref(T& object) {
    return {NativeType(typeid(object)), &object};
  }

  static std::vector<const Type*> FindDeriveTypes(const Type* baseType);

  static void CopyFieldToProperty(ObjectRef fieldObj, ObjectRef propObj);
  static bool CopyPropertyToField(ObjectRef propObj, ObjectRef fieldObj);
  static void CopyFieldAndProperty(ObjectRef fromObj, ObjectRef toObj);

  static bool SetStaticProperty(std::string_view assName, std::string_view className,
                                std::string_view propName, std::string_view propValue);
  static bool SetStaticField(std::string_view assName, std::string_view className,
                             std::string_view filedName, std::string_view fieldValue);

  // Tests only: forgets every module and type.
  static void ResetForTesting();

 private:
  friend class Assembly;
  static const Type* NativeType(std::type_index native);
};

}  // namespace app
