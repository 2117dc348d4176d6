/*
 * Reads and writes a list of points as JSON and registers the reader with the asset system under
 * the kind "positions". ToJson produces the same shape that FromJson accepts.
 */
#include "game/track/Positions.h"

#include "engine/core/Assets.h"
#include "engine/core/Reflect.h"

namespace {
// The variable exists for its initializer, which does the registration during static
// initialization.
const bool kRegistered = [] {
    engine::Assets::RegisterKind<Positions>("positions", &Positions::FromJson);
    return true;
}();
}  // namespace

std::shared_ptr<Positions> Positions::FromJson(const engine::Json& data, engine::ReadContext& ctx) {
    if (!data.is_object()) {
        ctx.Error("expected positions as an object");
        return nullptr;
    }
    auto p = std::make_shared<Positions>();
    // A missing "pos" is not an error and leaves the list empty; one that cannot be read fails the
    // whole asset.
    if (auto it = data.find("pos"); it != data.end()) {
        engine::ReadContext::Scope s(ctx, "pos");
        if (!engine::ValueTraits<std::vector<engine::Vector3>>::Read(*it, p->pos, ctx))
            return nullptr;
    }
    return p;
}

engine::Json Positions::ToJson() const {
    engine::Json points = engine::Json::array();
    for (const engine::Vector3& v : pos)
        points.push_back({v.x, v.y, v.z});
    return engine::Json{{"pos", points}};
}
