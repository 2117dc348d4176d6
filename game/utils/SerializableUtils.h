#pragma once
// Plain records that stand in for the engine's vector and rotation where a value has to pass through
// a serialiser that only knows plain registered records. Both convert implicitly, component by
// component and without normalising, to and from their engine counterparts.
#include <string>

#include "engine/core/Math.h"

class SerializableUtils {
  public:
    SerializableUtils() = delete;

    struct SerializableVector3 {
        float x = 0;
        float y = 0;
        float z = 0;

        SerializableVector3() = default;
        SerializableVector3(float rX, float rY, float rZ) : x(rX), y(rY), z(rZ) {}
        SerializableVector3(const engine::Vector3& v) : x(v.x), y(v.y), z(v.z) {}
        operator engine::Vector3() const { return {x, y, z}; }

        /// "[x, y, z]", each in the general number form of the current culture (7 digits at most).
        std::string ToString() const;
    };

    struct SerializableQuaternion {
        float x = 0;
        float y = 0;
        float z = 0;
        float w = 0;

        SerializableQuaternion() = default;
        SerializableQuaternion(float rX, float rY, float rZ, float rW) : x(rX), y(rY), z(rZ), w(rW) {}
        SerializableQuaternion(const engine::Quaternion& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}
        operator engine::Quaternion() const {
            // glm's constructor takes w first.
            return engine::Quaternion(w, x, y, z);
        }

        /// "[x, y, z, w]", as for the vector.
        std::string ToString() const;
    };
};
