#pragma once
/// The type registry: one registration per class gives its name, base class, factory, fields and
/// public methods callable by name. The scene loader, instantiation and the injection container
/// all read it. Registration is written with SWL_TYPE (see Reflect.h).
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {

class Object;
class Component;
class GameObject;
struct TypeInfo;
class ReadContext;
class WriteContext;
class CloneMap;

/// Injection marks of a field. A field may carry several; the container applies the first of the
/// order In, Get, GetChild, Find.
enum InjectMark : std::uint8_t {
    NoMark = 0,
    In = 1,
    Get = 2,
    GetChild = 4,
    Find = 8,
};

/// How a field holds its value: one value, an array (std::vector), the generic list (engine::List)
/// or another generic container (treated as a single value by the container).
enum class FieldShape : std::uint8_t { Single, Array, List, Generic };

/// Value passed to a method called by name from editor-wired events.
using MethodArg = std::variant<std::monostate, bool, int, float, std::string, Object*>;

struct FieldInfo {
    std::string name;
    const TypeInfo* owner = nullptr;
    std::uint8_t marks = NoMark;
    FieldShape shape = FieldShape::Single;
    /// Declared type, or its element type for arrays and lists: the T of Ref<T>, T* or a
    /// container of those. nullptr for values (numbers, texts, vectors, records).
    const TypeInfo* elementType = nullptr;
    /// True when the element type is a component (held through Ref<T>).
    bool elementIsComponent = false;
    /// False for fields that the editor does not set (pointers to services): the loader skips them.
    bool editorSet = true;

    // Type-erased operations. `self` points to an object of the owner class (see
    // TypeInfo::FromComponent) or to a record of the owner type.
    std::function<bool(void* self, const nlohmann::json& value, ReadContext& ctx)> read;
    std::function<void(const void* self, nlohmann::json& out, WriteContext& ctx)> write;
    std::function<void(const void* src, void* dst, const CloneMap& map)> copy;
    /// Injection: a single field receives a component (or nullptr for none)...
    std::function<void(void* self, Component* value)> assignComponent;
    /// ...or a plain object of exactly the element type...
    std::function<void(void* self, void* value)> assignPlain;
    /// ...and an array field receives a new array of components.
    std::function<void(void* self, const std::vector<Component*>& values)> assignArray;
};

struct MethodInfo {
    std::string name;
    const TypeInfo* owner = nullptr;
    bool isPrivate = false;
    /// Marked as a signal handler (Sub).
    bool sub = false;
    /// The decayed type of the one parameter, or typeid(void) for none.
    std::type_index paramType = typeid(void);
    /// Call with a value from editor data (events); mismatching arguments are converted where it
    /// makes sense (int to float) and otherwise the default value is passed.
    std::function<void(void* self, const MethodArg& arg)> invoke;
    /// Call with a pointer to an object of paramType (signal records).
    std::function<void(void* self, const void* arg)> invokeRaw;
};

struct TypeInfo {
    explicit TypeInfo(const std::type_info& t) : cppType(t) {}
    TypeInfo(const TypeInfo&) = delete;

    std::type_index cppType;
    std::string name;
    const TypeInfo* base = nullptr;
    bool registered = false;
    bool isComponent = false;
    bool isAbstract = false;
    std::function<std::unique_ptr<Component>()> factory;
    /// Converts a component whose run-time type is this type or derives from it into a pointer
    /// to this type, as void*.
    std::function<void*(Component*)> fromComponent;
    std::function<const void*(const Component*)> fromComponentConst;
    std::vector<FieldInfo> fields;    ///< declared by this class only, in declaration order
    std::vector<MethodInfo> methods;  ///< declared by this class only

    /// True if this type is `other` or derives from it.
    bool IsA(const TypeInfo* other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == other)
                return true;
        return false;
    }
    /// Method by name on this class or a base class (own class first). Private methods of a
    /// base class are not found.
    const MethodInfo* FindMethod(const std::string& n) const;
    /// Field by name on this class or a base class (own class first).
    const FieldInfo* FindField(const std::string& n) const;
    const std::string& DisplayName() const;
};

/// The one TypeInfo of a C++ type. Exists for every type asked for; SWL_TYPE fills it in.
template <class T>
TypeInfo& TypeOf() {
    static TypeInfo info(typeid(T));
    return info;
}

class TypeRegistry {
  public:
    static void Add(TypeInfo& type);
    /// Registered type by its one canonical name (engine types carry "engine::"), nullptr when
    /// unknown.
    static const TypeInfo* Find(const std::string& name);
    /// Type by a name written in scene data: the canonical name, or the short name of an engine
    /// type ("Animator" for "engine::Animator"). A type registered under the short name itself
    /// (a game class) wins over the engine type, so adding an engine type never changes what an
    /// existing level means.
    static const TypeInfo* FindFromData(const std::string& name);
    static const TypeInfo* Find(std::type_index t);
    static std::vector<const TypeInfo*> All();
};

}  // namespace engine
