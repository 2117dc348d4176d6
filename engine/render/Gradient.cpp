/*
 * Evaluates colour and alpha along two separate key lists and reads both from JSON. Evaluate
 * clamps the time and runs the same Sample routine over each list, which works only if the keys
 * are sorted by time. Read sorts them itself, while code that fills the lists directly has to call
 * SortKeys before evaluating.
 */
#include "engine/render/Gradient.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/core/Reflect.h"

namespace engine {

namespace {

// Shared by both lists; get picks the value out of a key. Once the ends are handled, t lies
// strictly between the first and last times, and the first key not before t closes the segment.
template <class Key, class V, class Get>
V Sample(const std::vector<Key>& keys, float t, V fallback, Get get) {
    if (keys.empty())
        return fallback;
    if (t <= keys.front().time)
        return get(keys.front());
    if (t >= keys.back().time)
        return get(keys.back());
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t > keys[i].time)
            continue;
        const float span = keys[i].time - keys[i - 1].time;
        // With keys at 0.2 and 0.6 and t = 0.3, span is 0.4 and u is 0.25, a quarter of the way to
        // the later key.
        const float u = span > 0 ? (t - keys[i - 1].time) / span : 1.0f;
        return get(keys[i - 1]) + (get(keys[i]) - get(keys[i - 1])) * u;
    }
    return get(keys.back());
}

// A missing time is no error and leaves the key's default of 0.
bool ReadTime(const Json& key, float& time, ReadContext& ctx) {
    if (!key.contains("time"))
        return true;
    ReadContext::Scope s(ctx, "time");
    if (!ValueTraits<float>::Read(key["time"], time, ctx))
        return false;
    if (time < 0 || time > 1) {
        ctx.Error("a key's time lies in 0..1");
        return false;
    }
    return true;
}

}  // namespace

Color Gradient::Evaluate(float time) const {
    const float t = math::Clamp01(time);
    const Vector3 rgb = Sample(colorKeys, t, Vector3(1), [](const GradientColorKey& k) {
        return Vector3(k.color.r, k.color.g, k.color.b);
    });
    // Alpha comes from the alpha keys alone; the alpha of a colour key is ignored.
    const float a = Sample(alphaKeys, t, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return {rgb.x, rgb.y, rgb.z, a};
}

void Gradient::SortKeys() {
    // Stable sorting keeps keys of equal time in the order given. Two keys at 0.5 make a hard
    // step: t = 0.5 yields the first, anything just above it starts from the second.
    auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
    std::stable_sort(colorKeys.begin(), colorKeys.end(), byTime);
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(), byTime);
}

bool Gradient::Read(const Json& data, Gradient& out, ReadContext& ctx) {
    if (!data.is_object()) {
        ctx.Error("expected a gradient as an object");
        return false;
    }
    bool ok = true;
    // Filled apart from out, so reading into a gradient that already has keys replaces them
    // instead of adding to them.
    Gradient g;
    for (auto it = data.begin(); it != data.end(); ++it) {
        ReadContext::Scope s(ctx, it.key());
        const bool colours = it.key() == "colorKeys";
        if (!colours && it.key() != "alphaKeys") {
            ctx.Error("unknown key");
            ok = false;
            continue;
        }
        if (!it.value().is_array()) {
            ctx.Error("expected a list of keys");
            ok = false;
            continue;
        }
        for (std::size_t i = 0; i < it.value().size(); ++i) {
            ReadContext::Scope si(ctx, i);
            const Json& k = it.value()[i];
            if (!k.is_object()) {
                ctx.Error("expected a key as an object");
                ok = false;
                continue;
            }
            if (colours) {
                GradientColorKey key;
                bool keyOk = ReadTime(k, key.time, ctx);
                if (k.contains("color")) {
                    ReadContext::Scope sc(ctx, "color");
                    // Read stands before && so that it runs even after a bad time, and both errors
                    // are reported.
                    keyOk = ValueTraits<Color>::Read(k["color"], key.color, ctx) && keyOk;
                }
                if (keyOk)
                    g.colorKeys.push_back(key);
                ok = ok && keyOk;
            } else {
                GradientAlphaKey key;
                bool keyOk = ReadTime(k, key.time, ctx);
                if (k.contains("alpha")) {
                    ReadContext::Scope sa(ctx, "alpha");
                    keyOk = ValueTraits<float>::Read(k["alpha"], key.alpha, ctx) && keyOk;
                }
                if (keyOk)
                    g.alphaKeys.push_back(key);
                ok = ok && keyOk;
            }
        }
    }
    g.SortKeys();
    // out is replaced even when some keys failed: it then holds the good ones and the result is
    // false. Data that is not an object leaves out untouched.
    out = std::move(g);
    return ok;
}

}  // namespace engine
