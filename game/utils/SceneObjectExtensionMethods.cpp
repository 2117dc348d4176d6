/*
 * Destroys or re-parents the direct children of a transform, in both cases from a list taken
 * before the first change.
 */
#include "game/utils/SceneObjectExtensionMethods.h"

#include <vector>

#include "engine/core/Object.h"

namespace {
// Holds weak references, so a child destroyed before its turn reads as null and is skipped.
std::vector<engine::Ref<engine::Transform>> ListChildren(const engine::Transform& t) {
    std::vector<engine::Ref<engine::Transform>> children;
    children.reserve(static_cast<std::size_t>(t.ChildCount()));
    for (int i = 0; i < t.ChildCount(); ++i)
        children.emplace_back(t.GetChild(i));
    return children;
}
}  // namespace

void SceneObjectExtensionMethods::DestroyChildrens(engine::Transform& parent) {
    for (const auto& child : ListChildren(parent)) {
        if (engine::Transform* c = child.Get())
            engine::Destroy(c->GetGameObject());
    }
}

void SceneObjectExtensionMethods::MoveChildrens(engine::Transform& from, engine::Transform& to) {
    if (&from == &to)
        return;
    // Re-parenting removes the child from its old parent, so an index walk over the live children
    // would skip some.
    for (const auto& child : ListChildren(from)) {
        if (engine::Transform* c = child.Get())
            c->SetParent(&to, true);
    }
}
