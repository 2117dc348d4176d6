/*
 * Registers a loader for the "gradients" asset kind during static initialisation, and builds each
 * asset from a JSON object, reporting problems through the read context.
 */
#include "game/samples/demo/GradientObject.h"

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"

namespace {
const bool kRegistered = [] {
    engine::Assets::RegisterKind<samples::demo::GradientObject>("gradients",
                                                                &samples::demo::GradientObject::FromJson);
    return true;
}();
}  // namespace

namespace samples::demo {

std::shared_ptr<GradientObject> GradientObject::FromJson(const engine::Json& data, engine::ReadContext& ctx) {
    if (!data.is_object()) {
        ctx.Error("expected a gradient asset as an object");
        return nullptr;
    }
    auto asset = std::make_shared<GradientObject>();
    bool ok = true;
    for (auto it = data.begin(); it != data.end(); ++it) {
        engine::ReadContext::Scope s(ctx, it.key());
        if (it.key() == "gradient") {
            // Read stands before ok, so the gradient is still read after an earlier unknown key
            // has cleared ok.
            ok = engine::Gradient::Read(it.value(), asset->gradient, ctx) && ok;
        } else {
            ctx.Error("unknown key");
            ok = false;
        }
    }
    // One bad key rejects the whole asset; an empty object passes and keeps the default gradient.
    return ok ? asset : nullptr;
}

}  // namespace samples::demo
