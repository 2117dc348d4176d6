/*
 * Lays out copies of a template object in arcs around the world origin and hands their positions
 * to a Positions asset, if one is set. It uses its own transform as a pointer: turn to the angle,
 * place a copy along the forward direction, detach it, go on. The object therefore ends up with
 * the rotation of the last copy.
 */
#include "game/track/Semicircle.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "game/track/Positions.h"

void Semicircle::Start() {
    Pos();
}

void Semicircle::Pos() {
    const engine::GameObject* copyOf = origin.Get();
    if (countsLine.empty() || !copyOf) {
        engine::Log::Errorf("Semicircle on '{}' needs rows (countsLine) and an origin",
                            GetGameObject()->GetName());
        return;
    }
    const int rows = static_cast<int>(countsLine.size());
    // Each row holds one copy more than its entry, hence the start at the number of rows. The
    // 64-bit sum keeps large entries from overflowing before the limit of 1 << 20 is checked.
    std::int64_t total = rows;
    for (std::int32_t c : countsLine)
        total += c;
    if (total < 0 || total > (1 << 20)) {
        engine::Log::Errorf("Semicircle on '{}': {} copies is not a layout", GetGameObject()->GetName(),
                            total);
        return;
    }
    count = static_cast<std::int32_t>(total);
    std::vector<engine::Vector3> out(static_cast<std::size_t>(count));
    engine::Transform* self = GetTransform();
    int j = 0;
    int k = 1;
    float angle = startAngle;
    float step = MAXANGLE / static_cast<float>(countsLine[0]);
    for (int i = 0; i < count; ++i) {
        // k - 1 is the number of copies already placed in this row. An entry of 4 with MAXANGLE
        // 180 gives a step of 45 and copies at 0, 45, 90, 135 and 180 degrees from startAngle;
        // with k at 6, 4 < 5 starts the next row.
        if (countsLine[static_cast<std::size_t>(j)] < k - 1) {
            angle = startAngle;
            // This advances the field itself, so after the layout radius holds the last row's
            // value.
            radius += stepZ;
            if (j + 1 < rows)
                ++j;
            k = 1;
            step = MAXANGLE / static_cast<float>(countsLine[static_cast<std::size_t>(j)]);
        }
        self->SetRotation(engine::math::Euler(0, angle, 0));
        engine::GameObject* copy = engine::Instantiate(*copyOf, self);
        engine::Transform* t = copy->GetTransform();
        t->SetPosition(self->Forward() * radius);
        t->SetPosition(t->GetPosition() + engine::Vector3(0, 0.5f, 0));
        // A copy left as a child would swing along when self turns to the next angle.
        t->SetParent(nullptr, true);
        out[static_cast<std::size_t>(i)] = t->GetPosition();
        ++k;
        angle += step;
    }
    if (positions)
        positions->Save(std::move(out));
}

SWL_TYPE(Semicircle, engine::Behaviour) {
    t.Field("countsLine", &Semicircle::countsLine);
    t.Field("origin", &Semicircle::origin);
    t.Field("radius", &Semicircle::radius);
    t.Field("stepZ", &Semicircle::stepZ);
    t.Field("count", &Semicircle::count);
    t.Field("positions", &Semicircle::positions);
    t.Field("MAXANGLE", &Semicircle::MAXANGLE);
    t.Field("startAngle", &Semicircle::startAngle);
}
