/*
 * Picks the element type by the field's shape; a single value leaves the switch and gives nullptr.
 */
#include "game/framework/TypeHelperExtensions.h"

const engine::TypeInfo* TypeHelperExtensions::GetEnumeratedType(const engine::FieldInfo& field) {
    switch (field.shape) {
        case engine::FieldShape::Array:
        case engine::FieldShape::List:
        case engine::FieldShape::Generic:
            return field.elementType;
        case engine::FieldShape::Single:
            break;
    }
    return nullptr;
}
