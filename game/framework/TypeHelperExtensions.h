#pragma once
#include "engine/core/TypeRegistry.h"

class TypeHelperExtensions {
  public:
    /// The element type of an array field; otherwise the first type argument of a generic field
    /// (the list included); otherwise none.
    static const engine::TypeInfo* GetEnumeratedType(const engine::FieldInfo& field);
};
