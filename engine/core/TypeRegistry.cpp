/*
 * Indexes type descriptions by name and by C++ type, and searches members along the base chain.
 * Add fills both indexes with pointers, not copies, so a registered TypeInfo must stay alive and
 * in place.
 */
#include "engine/core/TypeRegistry.h"

#include <map>

namespace engine {
namespace {
struct Tables {
    // Ordered, so All returns the types sorted by name.
    std::map<std::string, TypeInfo*> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};
Tables& T() {
    // Built on first use, so Add works during static initialization in any order.
    static Tables t;
    return t;
}
}  // namespace

const MethodInfo* TypeInfo::FindMethod(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const MethodInfo& m : t->methods)
            if (m.name == n && (t == this || !m.isPrivate))
                return &m;
    return nullptr;
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->fields)
            if (f.name == n)
                return &f;
    return nullptr;
}

const std::string& TypeInfo::DisplayName() const {
    // The returned reference holds only until the next unnamed type is asked for on this thread.
    static thread_local std::string fallback;
    if (!name.empty())
        return name;
    fallback = cppType.name();
    return fallback;
}

void TypeRegistry::Add(TypeInfo& type) {
    type.registered = true;
    // The name must be set before this; a later type with the same name replaces the earlier
    // entry.
    T().byName[type.name] = &type;
    T().byType[type.cppType] = &type;
}

const TypeInfo* TypeRegistry::Find(const std::string& name) {
    auto it = T().byName.find(name);
    return it == T().byName.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::FindFromData(const std::string& name) {
    if (const TypeInfo* exact = Find(name))
        return exact;
    if (name.empty() || name.find("::") != std::string::npos)
        return nullptr;
    return Find("engine::" + name);
}

const TypeInfo* TypeRegistry::Find(std::type_index t) {
    auto it = T().byType.find(t);
    return it == T().byType.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : T().byName)
        out.push_back(t);
    return out;
}

}  // namespace engine
