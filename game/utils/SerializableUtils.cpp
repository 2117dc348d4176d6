/*
 * Writes the two records as bracketed text and registers their fields by name for reflection. The
 * numbers follow the current locale, so where the decimal point is a comma, (1.5, 2, 3) reads
 * "[1,5, 2, 3]".
 */
#include "game/utils/SerializableUtils.h"

#include "engine/core/Reflect.h"
#include "game/utils/NumberText.h"

std::string SerializableUtils::SerializableVector3::ToString() const {
    return "[" + NumberText::GeneralFloat(x) + ", " + NumberText::GeneralFloat(y) + ", " +
           NumberText::GeneralFloat(z) + "]";
}

std::string SerializableUtils::SerializableQuaternion::ToString() const {
    return "[" + NumberText::GeneralFloat(x) + ", " + NumberText::GeneralFloat(y) + ", " +
           NumberText::GeneralFloat(z) + ", " + NumberText::GeneralFloat(w) + "]";
}

// The registered names are separate strings, so renaming a C++ member does not change them.
SWL_TYPE_NAMED(SerializableUtils::SerializableVector3, void, "SerializableVector3") {
    t.Field("x", &SerializableUtils::SerializableVector3::x);
    t.Field("y", &SerializableUtils::SerializableVector3::y);
    t.Field("z", &SerializableUtils::SerializableVector3::z);
}

// Here w comes last, as in the text, though the engine quaternion's constructor takes it first.
SWL_TYPE_NAMED(SerializableUtils::SerializableQuaternion, void, "SerializableQuaternion") {
    t.Field("x", &SerializableUtils::SerializableQuaternion::x);
    t.Field("y", &SerializableUtils::SerializableQuaternion::y);
    t.Field("z", &SerializableUtils::SerializableQuaternion::z);
    t.Field("w", &SerializableUtils::SerializableQuaternion::w);
}
