/*
 * Moves, turns, scales and relayers transforms through their own getters and setters, keeping no
 * state here. The single-axis setters read the whole vector, replace one component and write it
 * back, so the other two go through the transform's setter again. The child walks visit a node
 * before its descendants.
 */
#include "game/utils/ExtensionMethods.h"

#include "engine/core/Log.h"
#include "game/utils/LayerNames.h"

using engine::Transform;
using engine::Vector3;

float ExtensionMethods::GetDistanceTo(const Transform& t, const Transform& toTransform) {
    return engine::math::Distance(t.GetPosition(), toTransform.GetPosition());
}

// The points must differ, since the division is by their distance. From the origin to (0, 3, 4)
// the length is 5 and the result (0, 0.6, 0.8).
Vector3 ExtensionMethods::GetDirectionTo(const Transform& t, const Vector3& target) {
    const Vector3 d = target - t.GetPosition();
    return d / glm::length(d);
}

Vector3 ExtensionMethods::GetDirectionTo(const Transform& t, const Transform& toTransform) {
    return GetDirectionTo(t, toTransform.GetPosition());
}

void ExtensionMethods::ResetChildPositions(Transform& t, bool recursive) {
    for (int i = 0; i < t.ChildCount(); ++i) {
        Transform* child = t.GetChild(i);
        // The child is placed before its own children: these are world positions, so moving a
        // parent afterwards would carry the placed descendants away from the origin.
        child->SetPosition(Vector3(0));
        if (recursive)
            ResetChildPositions(*child, true);
    }
}

void ExtensionMethods::SetChildLayers(Transform& t, const std::string& layerName, bool recursive) {
    // The name is resolved once, before anything is touched, so a failed lookup leaves the whole
    // hierarchy as it was. An empty name also gives -1 and ends here.
    const int layer = LayerNames::NameToLayer(layerName);
    if (layer < 0) {
        engine::Log::Errorf("SetChildLayers: there is no layer named \"{}\"", layerName);
        return;
    }
    SetChildLayersHelper(t, layer, recursive);
}

void ExtensionMethods::SetChildLayersHelper(Transform& t, int layer, bool recursive) {
    for (int i = 0; i < t.ChildCount(); ++i) {
        Transform* child = t.GetChild(i);
        // The layer goes to the children and not to t, so a caller that wants the root included
        // must set it separately.
        child->GetGameObject()->SetLayer(layer);
        if (recursive)
            SetChildLayersHelper(*child, layer, true);
    }
}

// The offset runs along the world axis, whatever the rotation of t or its parent.
void ExtensionMethods::AddX(Transform& t, float value) {
    t.SetPosition(t.GetPosition() + Vector3(value, 0, 0));
}
void ExtensionMethods::AddY(Transform& t, float value) {
    t.SetPosition(t.GetPosition() + Vector3(0, value, 0));
}
void ExtensionMethods::AddZ(Transform& t, float value) {
    t.SetPosition(t.GetPosition() + Vector3(0, 0, value));
}

void ExtensionMethods::SetPositionX(Transform& t, float value) {
    Vector3 p = t.GetPosition();
    p.x = value;
    t.SetPosition(p);
}
void ExtensionMethods::SetPositionY(Transform& t, float value) {
    Vector3 p = t.GetPosition();
    p.y = value;
    t.SetPosition(p);
}
void ExtensionMethods::SetPositionZ(Transform& t, float value) {
    Vector3 p = t.GetPosition();
    p.z = value;
    t.SetPosition(p);
}

// Works in the parent's space, unlike SetPositionX, so under a moved or rotated parent the two
// give different places for the same value.
void ExtensionMethods::SetLocalPositionX(Transform& t, float value) {
    Vector3 p = t.GetLocalPosition();
    p.x = value;
    t.SetLocalPosition(p);
}
void ExtensionMethods::SetLocalPositionY(Transform& t, float value) {
    Vector3 p = t.GetLocalPosition();
    p.y = value;
    t.SetLocalPosition(p);
}
void ExtensionMethods::SetLocalPositionZ(Transform& t, float value) {
    Vector3 p = t.GetLocalPosition();
    p.z = value;
    t.SetLocalPosition(p);
}

void ExtensionMethods::SetScaleX(Transform& t, float value) {
    Vector3 s = t.GetLocalScale();
    s.x = value;
    t.SetLocalScale(s);
}
void ExtensionMethods::SetScaleY(Transform& t, float value) {
    Vector3 s = t.GetLocalScale();
    s.y = value;
    t.SetLocalScale(s);
}
void ExtensionMethods::SetScaleZ(Transform& t, float value) {
    Vector3 s = t.GetLocalScale();
    s.z = value;
    t.SetLocalScale(s);
}

// The angles are derived anew from the rotation on every call, so set all three with one
// SetEulerAngles when an exact triple matters.
void ExtensionMethods::SetEulerAnglesX(Transform& t, float value) {
    Vector3 e = t.GetEulerAngles();
    e.x = value;
    t.SetEulerAngles(e);
}
void ExtensionMethods::SetEulerAnglesY(Transform& t, float value) {
    Vector3 e = t.GetEulerAngles();
    e.y = value;
    t.SetEulerAngles(e);
}
void ExtensionMethods::SetEulerAnglesZ(Transform& t, float value) {
    Vector3 e = t.GetEulerAngles();
    e.z = value;
    t.SetEulerAngles(e);
}

Transform& ExtensionMethods::ResetPos(Transform& t) {
    t.SetPosition(Vector3(0));
    return t;
}
Transform& ExtensionMethods::ResetRot(Transform& t) {
    t.SetRotation(engine::math::Identity());
    return t;
}
// Position and rotation are reset in world space but scale only locally, so a scaled parent still
// affects the object's size after Reset.
Transform& ExtensionMethods::ResetScale(Transform& t) {
    t.SetLocalScale(Vector3(1));
    return t;
}
Transform& ExtensionMethods::Reset(Transform& t) {
    ResetPos(t);
    ResetRot(t);
    return ResetScale(t);
}
Transform& ExtensionMethods::ResetPosRot(Transform& t) {
    ResetPos(t);
    return ResetRot(t);
}
