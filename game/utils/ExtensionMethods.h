#pragma once
// Operations on transforms.
//
// How the extension groups of this folder are written: each group is a class of static members
// (ExtensionMethods, VectorExtensionMethods, FloatExtensionMethods, ListExtensionMethods, ...) whose
// first parameter is the extended value. Engine objects (transforms, components, scene objects,
// rigid bodies, colliders, materials, renderers, cameras) are taken by reference, so a call never
// has to decide what a missing object means; values (vectors, numbers) by value; containers by
// reference. Call them with the group's name: `ExtensionMethods::SetPositionX(*GetTransform(), 2)`.
// Positions, rotations and Euler angles are world space unless the name says local; angles are
// degrees.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "game/utils/ElementAccess.h"

class ExtensionMethods {
  public:
    ExtensionMethods() = delete;

    static float GetDistanceTo(const engine::Transform& t, const engine::Transform& toTransform);
    /// (target - position) over its own length; coincident points give not-a-number components.
    static engine::Vector3 GetDirectionTo(const engine::Transform& t, const engine::Vector3& target);
    static engine::Vector3 GetDirectionTo(const engine::Transform& t, const engine::Transform& toTransform);

    /// Re-parents each object (or each component's object) under t, in order, keeping its world
    /// placement. Takes pointers or weak references; missing entries are skipped.
    template <class Seq>
    static void AddChildren(engine::Transform& t, const Seq& children) {
        for (const auto& child : children) {
            if (engine::Transform* ct = ElementAccess::TransformOf(child))
                ct->SetParent(&t, true);
        }
    }

    /// Every child's world position to the origin; with recursive, every descendant, depth first.
    static void ResetChildPositions(engine::Transform& t, bool recursive = false);
    /// The layer of every child object (not t itself) to the layer named layerName; with
    /// recursive, of all descendants. An unknown name changes nothing and logs an error.
    static void SetChildLayers(engine::Transform& t, const std::string& layerName, bool recursive = false);

    static void AddX(engine::Transform& t, float value);
    static void AddY(engine::Transform& t, float value);
    static void AddZ(engine::Transform& t, float value);
    static void SetPositionX(engine::Transform& t, float value);
    static void SetPositionY(engine::Transform& t, float value);
    static void SetPositionZ(engine::Transform& t, float value);
    static void SetLocalPositionX(engine::Transform& t, float value);
    static void SetLocalPositionY(engine::Transform& t, float value);
    static void SetLocalPositionZ(engine::Transform& t, float value);
    /// Components of the local scale.
    static void SetScaleX(engine::Transform& t, float value);
    static void SetScaleY(engine::Transform& t, float value);
    static void SetScaleZ(engine::Transform& t, float value);
    /// One Euler angle replaced; the other two are read back from the current rotation.
    static void SetEulerAnglesX(engine::Transform& t, float value);
    static void SetEulerAnglesY(engine::Transform& t, float value);
    static void SetEulerAnglesZ(engine::Transform& t, float value);

    /// Position = origin.
    static engine::Transform& ResetPos(engine::Transform& t);
    /// Rotation = identity.
    static engine::Transform& ResetRot(engine::Transform& t);
    /// Local scale = (1, 1, 1).
    static engine::Transform& ResetScale(engine::Transform& t);
    /// ResetPos, ResetRot, ResetScale.
    static engine::Transform& Reset(engine::Transform& t);
    /// ResetPos, ResetRot.
    static engine::Transform& ResetPosRot(engine::Transform& t);

  private:
    static void SetChildLayersHelper(engine::Transform& t, int layer, bool recursive);
};
