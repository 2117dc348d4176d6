#pragma once
// The track tests' scene pieces: enemy platforms and placed prefabs written as scene JSON, and the
// crowd fixture with the fight helpers the platform tests share.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "../crowd/CrowdFixtures.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "game/crowd/Main.h"
#include "game/framework/EnemyPlatformSignal.h"
#include "game/track/EnemyPlatform.h"

namespace tracktest {

/// A platform of n enemies with `hp` hit points each, its first enemy at `at`, facing the crowd that
/// comes along `heading` (degrees about up; 0 is +z), with the label that counts its enemies; `id`
/// tells the objects of a second platform apart.
inline std::string Platform(int n, engine::Vector3 at, int hp = 1, const std::string& id = "platform",
                            float heading = 0) {
    std::string enemies;
    for (int i = 0; i < n; ++i)
        enemies += fmt::format(
            R"({}{{"prefab": "prefabs/Enemy.json", "name": "Enemy{}", "rotation": [0, 180, 0],
               "overrides": [{{"type": "Enemy", "fields": {{"hp": {}}}}}]}})",
            i ? "," : "", i, hp);
    return fmt::format(R"({{"id": "{0}", "name": "Platform", "position": [{2}, {3}, {4}],
        "rotation": [0, {5}, 0], "components": [
        {{"type": "EnemyPlatform", "id": "{0}C",
          "fields": {{"_targetCamera": {{"ref": "{0}"}}, "_rootUnits": {{"ref": "{0}Enemies"}}}}}},
        {{"type": "BoxCollider", "fields": {{"_size": [6, 2, 0.6], "_center": [0, 1, -2.6], "_isTrigger": true}}}},
        {{"type": "Rigidbody", "fields": {{"_isKinematic": true, "_constraints": "FreezeAll"}}}}],
      "children": [
        {{"id": "{0}Enemies", "name": "Enemies", "children": [{1}]}},
        {{"name": "Info", "components": [{{"type": "InfoEnemy", "fields": {{"_playerConroller": {{"ref": "{0}C"}},
            "_canvas": {{"ref": "{0}Canvas"}}, "_textLabel": {{"ref": "{0}Text"}}}}}}],
          "children": [{{"id": "{0}Canvas", "name": "Canvas", "children": [
            {{"name": "Label", "components": [{{"type": "engine::Text", "id": "{0}Text"}}]}}]}}]}}]}})",
                       id, enemies, at.x, at.y, at.z, heading);
}

/// One of the prefabs/ objects placed at `at`, turned by `heading` degrees about up.
inline std::string Placed(const std::string& prefab, const std::string& name, engine::Vector3 at,
                          float heading = 0) {
    return fmt::format(R"({{"prefab": "prefabs/{}.json", "name": "{}", "position": [{}, {}, {}],
                            "rotation": [0, {}, 0]}})",
                       prefab, name, at.x, at.y, at.z, heading);
}

struct TrackTest : crowdtest::CrowdTest {
    using CrowdTest::pc;
    using CrowdTest::world;
    Main& Lead() { return *pc->GetMain(); }
    engine::Collider& LeadCollider() { return *Lead().GetComponent<engine::Collider>(); }
    engine::Transform* Root() { return pc->GetRootMain(); }
    EnemyPlatform* FindPlatform() { return world.FindObjectOfType<EnemyPlatform>(); }
    /// A platform fight that ends with the crowd's units spread from the track point up to
    /// `spread` ahead of it (as a charge leaves them), so that the carry after it is twice that.
    void FightEndingSpread(EnemyPlatform* platform, float spread) {
        bus->Fire(EnemyPlatformSignal(true, engine::Ref<EnemyPlatform>(platform)));
        std::vector<Unit*> units = CrowdUnits();
        for (std::size_t i = 0; i < units.size(); ++i)
            units[i]->GetTransform()->SetPosition(
                Root()->GetPosition() + engine::Vector3(0, 0, spread * float(i) / float(units.size() - 1)));
        bus->Fire(EnemyPlatformSignal(false, engine::Ref<EnemyPlatform>(platform)));
    }
    int CrowdHitPoints() {
        int hp = 0;
        for (Unit* u : CrowdUnits())
            hp += u->GetHP();
        return hp;
    }
    /// Records the platform signals; the fight is over when an end has been seen.
    struct Platforms {
        std::vector<EnemyPlatformSignal> all;
        void On(const EnemyPlatformSignal& s) { all.push_back(s); }
        bool Ended() const {
            for (const auto& s : all)
                if (!s.isStart)
                    return true;
            return false;
        }
    };
};

}  // namespace tracktest
