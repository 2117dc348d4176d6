// The floors of every level: two flat pieces of different materials never share the same height
// where they overlap. Coplanar faces fight over the depth buffer and show as flickering stripes
// (the boss arena's floor did where it reached under the end of the track).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "support/TestSupport.h"

namespace {

struct Floor {
    std::string name;
    const engine::Material* material;
    engine::Bounds box;
};

/// Visible flat boxes: cubes less than half a metre thick, with their top faces.
std::vector<Floor> Floors(engine::World& world) {
    std::vector<Floor> floors;
    for (engine::MeshRenderer* r : world.FindObjectsOfType<engine::MeshRenderer>()) {
        if (!r->IsEnabled() || !r->GetGameObject()->ActiveInHierarchy() ||
            r->GetMesh() != engine::PrimitiveMesh::Cube)
            continue;
        const engine::Bounds b = r->GetBounds();
        const engine::Vector3 size = b.Size();
        if (size.y > 0.5f || size.x < 0.5f || size.z < 0.5f)
            continue;
        floors.push_back({r->GetGameObject()->GetName(), r->GetSharedMaterial().get(), b});
    }
    return floors;
}

float OverlapArea(const engine::Bounds& a, const engine::Bounds& b) {
    const float x = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
    const float z = std::min(a.max.z, b.max.z) - std::max(a.min.z, b.min.z);
    return x > 0 && z > 0 ? x * z : 0.0f;
}

}  // namespace

TEST(TrackSurface, NoTwoFloorsOfDifferentMaterialsShareAHeightWhereTheyOverlap) {
    engine::Log::SetEcho(false);
    engine::World world(engine::WorldSettings{testsupport::SourcePath("assets"), 3});
    ASSERT_TRUE(world.LoadSceneList());
    const int scenes = world.SceneCountInBuildSettings();
    ASSERT_GE(scenes, 2);
    int compared = 0;
    for (int level = 1; level < scenes; ++level) {
        ASSERT_TRUE(world.LoadSceneNow(world.SceneList()[static_cast<std::size_t>(level)], level));
        const std::vector<Floor> floors = Floors(world);
        for (std::size_t i = 0; i < floors.size(); ++i)
            for (std::size_t j = i + 1; j < floors.size(); ++j) {
                const Floor &a = floors[i], &b = floors[j];
                if (a.material == b.material || OverlapArea(a.box, b.box) < 0.01f)
                    continue;
                ++compared;
                EXPECT_GT(std::abs(a.box.max.y - b.box.max.y), 0.002f)
                    << "level " << level << ": " << a.name << " and " << b.name
                    << " overlap in different materials with their tops at " << a.box.max.y;
            }
    }
    // The arena meets the track, platforms and gaps lie on it: the check saw such pairs.
    EXPECT_GT(compared, scenes);
    engine::Log::SetEcho(true);
}
