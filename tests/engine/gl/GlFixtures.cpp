/*
 * Builds a test unit: the root is placed first, bones and body are attached, and its transform is
 * returned.
 */
#include "GlFixtures.h"

#include "support/UnitBody.h"

namespace gltest {

Transform* MakeUnit(Vector3 at, std::shared_ptr<Material> mat) {
    GameObject* unit = GameObject::Create("Unit");
    unit->GetTransform()->SetPosition(at);
    testsupport::AddUnitBody(unit->GetTransform(), testsupport::BuildUnitBones(unit->GetTransform()),
                             std::move(mat));
    return unit->GetTransform();
}

}  // namespace gltest
