/*
 * Reads render textures from JSON and registers that reader with the asset system under
 * "renderTextures". Reading is stricter than the setters: a size below one is an error here, not
 * clamped.
 */
#include "engine/render/RenderTexture.h"

#include <nlohmann/json.hpp>

#include "engine/core/Assets.h"
#include "engine/core/Reflect.h"

namespace {
const bool kRegistered = [] {
    engine::Assets::RegisterKind<engine::RenderTexture>("renderTextures", &engine::RenderTexture::FromJson);
    return true;
}();
}  // namespace

namespace engine {

std::shared_ptr<RenderTexture> RenderTexture::FromJson(const Json& data, ReadContext& ctx) {
    if (!data.is_object()) {
        ctx.Error("expected a render texture as an object");
        return nullptr;
    }
    auto t = std::make_shared<RenderTexture>();
    // Errors do not stop the loop, so one read reports every bad key, but a single one discards
    // the result. {"width": 0, "height": 64} stores the height, reports the width and returns
    // nullptr.
    bool ok = true;
    for (auto it = data.begin(); it != data.end(); ++it) {
        ReadContext::Scope s(ctx, it.key());
        int v = 0;
        if (it.key() == "width" || it.key() == "height") {
            if (!ValueTraits<int>::Read(it.value(), v, ctx)) {
                ok = false;
            } else if (v < 1) {
                ctx.Error("a size of at least one pixel is needed");
                ok = false;
            } else {
                (it.key() == "width" ? t->width_ : t->height_) = v;
            }
        } else if (it.key() == "depth") {
            if (!ValueTraits<int>::Read(it.value(), v, ctx)) {
                ok = false;
            } else if (v != 0 && v != 16 && v != 24) {
                ctx.Error("depth is 0, 16 or 24 bits");
                ok = false;
            } else {
                t->depth_ = v;
            }
        } else {
            // Unknown keys fail the read, so a misspelt key cannot silently leave a default in
            // place.
            ctx.Error("unknown key");
            ok = false;
        }
    }
    return ok ? t : nullptr;
}

}  // namespace engine
