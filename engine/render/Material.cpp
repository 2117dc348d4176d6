/*
 * Holds a material's properties, converts them from and to JSON and derives its draw order and
 * blend state. The render mode is stored both as an enum and as the float "_Mode", and the setters
 * keep the two in step. GetBlend starts from the mode and lets individual properties override it,
 * while EffectiveRenderQueue prefers an explicit queue. The setters call Touch to mark a change,
 * and a static initialiser registers the JSON reader under "materials".
 */
#include "engine/render/Material.h"

#include "engine/core/Assets.h"
#include "engine/core/Reflect.h"

namespace {
// The constant exists for its initialiser, which fills the mode names and registers the loader
// during static initialisation. ToJson uses the same name table in reverse.
const bool kRegistered = [] {
    using M = engine::MaterialRenderMode;
    engine::EnumNames<M>::Table() = {{"Opaque", int(M::Opaque)},
                                     {"Cutout", int(M::Cutout)},
                                     {"Fade", int(M::Fade)},
                                     {"Transparent", int(M::Transparent)}};
    engine::Assets::RegisterKind<engine::Material>("materials", &engine::Material::FromJson);
    return true;
}();
}  // namespace

namespace engine {

namespace {
// Exact comparison keeps fractions, out-of-range values and NaN away from the cast to the enum in
// SetFloat.
bool IsMode(float v) {
    return v == 0.0f || v == 1.0f || v == 2.0f || v == 3.0f;
}
}  // namespace

std::shared_ptr<Material> Material::FromJson(const Json& data, ReadContext& ctx) {
    auto m = std::make_shared<Material>();
    if (!data.is_object()) {
        ctx.Error("expected a material as an object");
        return nullptr;
    }
    // ok only ever turns false. Each read stands before "&& ok", so one bad key does not stop the
    // others from being checked and reported.
    bool ok = true;
    for (auto it = data.begin(); it != data.end(); ++it) {
        ReadContext::Scope s(ctx, it.key());
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "name") {
            ok = ValueTraits<std::string>::Read(v, m->name_, ctx) && ok;
        } else if (key == "color") {
            ok = ValueTraits<Color>::Read(v, m->color_, ctx) && ok;
        } else if (key == "shader") {
            ok = ValueTraits<std::string>::Read(v, m->shader_, ctx) && ok;
        } else if (key == "texture") {
            ok = ValueTraits<std::string>::Read(v, m->texture_, ctx) && ok;
        } else if (key == "renderMode") {
            MaterialRenderMode mode{};
            // Goes through the setter so that "_Mode" is written along with the enum.
            if (ValueTraits<MaterialRenderMode>::Read(v, mode, ctx))
                m->SetRenderMode(mode);
            else
                ok = false;
        } else if (key == "renderQueue") {
            ok = ValueTraits<int>::Read(v, m->renderQueue_, ctx) && ok;
        } else if (key == "keywords") {
            std::vector<std::string> words;
            if (ValueTraits<std::vector<std::string>>::Read(v, words, ctx))
                m->keywords_.insert(words.begin(), words.end());
            else
                ok = false;
        } else if (key == "floats" || key == "vectors") {
            if (!v.is_object()) {
                ctx.Error("expected an object of named properties");
                ok = false;
                continue;
            }
            for (auto p = v.begin(); p != v.end(); ++p) {
                ReadContext::Scope ps(ctx, p.key());
                if (key == "floats") {
                    float f = 0;
                    // A "_Mode" entry also changes the render mode here, so if "renderMode" is
                    // present too, the one read later wins.
                    if (ValueTraits<float>::Read(p.value(), f, ctx))
                        m->SetFloat(p.key(), f);
                    else
                        ok = false;
                } else {
                    Vector4 vec(0);
                    // Components that are not given stay 0: [1, 2] becomes (1, 2, 0, 0).
                    float f[4] = {0, 0, 0, 0};
                    const Json& pv = p.value();
                    if (pv.is_array() && pv.size() >= 2 && pv.size() <= 4 &&
                        detail::ReadFloats(pv, f, static_cast<int>(pv.size()), ctx, "vector")) {
                        vec = Vector4(f[0], f[1], f[2], f[3]);
                        // "_Color" given as a vector ends up in the material's colour, not among
                        // the vectors.
                        m->SetVector(p.key(), vec);
                    } else {
                        // Reports only a wrong shape or length; for a list of fitting length,
                        // ReadFloats was already given ctx.
                        if (!(pv.is_array() && pv.size() >= 2 && pv.size() <= 4))
                            ctx.Error("expected a vector of 2 to 4 numbers");
                        ok = false;
                    }
                }
            }
        } else {
            ctx.Error("unknown material key '" + key + "'");
            ok = false;
        }
    }
    // A half-read material would draw wrongly without anyone noticing: refuse it as a whole.
    return ok ? m : nullptr;
}

Json Material::ToJson() const {
    Json j;
    j["name"] = name_;
    j["color"] = {color_.r, color_.g, color_.b, color_.a};
    j["shader"] = shader_;
    // An empty texture name is left out, not written as an empty string.
    if (!texture_.empty())
        j["texture"] = texture_;
    // Looks the mode's name up by number; a value missing from the table writes no "renderMode".
    for (auto& [name, value] : EnumNames<MaterialRenderMode>::Table())
        if (value == static_cast<int>(renderMode_))
            j["renderMode"] = name;
    j["renderQueue"] = renderQueue_;
    j["keywords"] = Json::array();
    for (const auto& k : keywords_)
        j["keywords"].push_back(k);
    j["floats"] = Json::object();
    for (const auto& [k, v] : floats_)
        j["floats"][k] = v;
    j["vectors"] = Json::object();
    // Writes four components even if the vector was read from two or three; the added zeros read
    // back as the same value.
    for (const auto& [k, v] : vectors_)
        j["vectors"][k] = {v.x, v.y, v.z, v.w};
    return j;
}

std::shared_ptr<Material> Material::Clone() const {
    // Copies all properties into a new object, so later changes to the clone's keywords, floats or
    // vectors do not reach the source. The version restarts at 1 instead of carrying on the
    // source's count.
    auto m = std::make_shared<Material>(*this);
    m->name_ = name_ + " (Instance)";
    m->version_ = 1;
    return m;
}

void Material::SetRenderMode(MaterialRenderMode mode) {
    renderMode_ = mode;
    // Keeps "_Mode" equal to the enum, so GetFloat("_Mode") also reflects a mode set through this
    // call.
    floats_["_Mode"] = static_cast<float>(mode);
    Touch();
}

int Material::EffectiveRenderQueue() const {
    // Zero and above is an explicit queue and wins over the mode; a negative value means the queue
    // follows the mode.
    if (renderQueue_ >= 0)
        return renderQueue_;
    switch (renderMode_) {
        case MaterialRenderMode::Opaque:
            return 2000;
        case MaterialRenderMode::Cutout:
            return 2450;
        case MaterialRenderMode::Fade:
        case MaterialRenderMode::Transparent:
            return 3000;
    }
    return 2000;
}

void Material::EnableKeyword(const std::string& k) {
    // Touches only when the set really changed, so enabling a keyword twice does not count as a
    // second change. DisableKeyword does the same.
    if (keywords_.insert(k).second)
        Touch();
}

void Material::DisableKeyword(const std::string& k) {
    if (keywords_.erase(k) != 0)
        Touch();
}

void Material::SetFloat(const std::string& name, float v) {
    floats_[name] = v;
    // A value such as 1.5 is still stored as a float but leaves the render mode as it was.
    if (name == "_Mode" && IsMode(v))
        renderMode_ = static_cast<MaterialRenderMode>(static_cast<int>(v));
    Touch();
}

float Material::GetFloat(const std::string& name, float fallback) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

int Material::GetInt(const std::string& name, int fallback) const {
    auto it = floats_.find(name);
    // The cast drops the fraction, so a stored 2.9 is returned as 2.
    return it == floats_.end() ? fallback : static_cast<int>(it->second);
}

void Material::SetVector(const std::string& name, const Vector4& v) {
    // "_Color" is an alias for the colour member and never enters the vector map. GetVector and
    // HasProperty treat the name the same way, so the colour has one home.
    if (name == "_Color")
        color_ = Color(v.x, v.y, v.z, v.w);
    else
        vectors_[name] = v;
    Touch();
}

Vector4 Material::GetVector(const std::string& name, const Vector4& fallback) const {
    if (name == "_Color")
        return {color_.r, color_.g, color_.b, color_.a};
    auto it = vectors_.find(name);
    return it == vectors_.end() ? fallback : it->second;
}

Color Material::GetColor(const std::string& name) const {
    const Vector4 v = GetVector(name, Vector4(1));
    return {v.x, v.y, v.z, v.w};
}

bool Material::HasProperty(const std::string& name) const {
    return name == "_Color" || floats_.count(name) != 0 || vectors_.count(name) != 0;
}

// Built in layers whose order matters: the mode's defaults, then the explicit properties, then the
// alpha test, and last the transparency flag.
Material::Blend Material::GetBlend() const {
    Blend b;
    switch (renderMode_) {
        case MaterialRenderMode::Opaque:
            break;
        case MaterialRenderMode::Cutout:
            b.alphaCutoff = 0.5f;
            break;
        case MaterialRenderMode::Fade:
            b.src = BlendFactor::SrcAlpha;
            b.dst = BlendFactor::OneMinusSrcAlpha;
            b.zWrite = false;
            break;
        case MaterialRenderMode::Transparent:
            b.src = BlendFactor::One;
            b.dst = BlendFactor::OneMinusSrcAlpha;
            b.zWrite = false;
            break;
    }
    // Explicit properties win over the mode's defaults: scripts switch modes by setting them.
    auto factor = [](float v, BlendFactor def) {
        // Accepts whole numbers from 0 to 10 only; 5.5 or 11 keeps the factor the mode chose.
        const int i = static_cast<int>(v);
        return (i >= 0 && i <= 10 && static_cast<float>(i) == v) ? static_cast<BlendFactor>(i) : def;
    };
    if (auto it = floats_.find("_SrcBlend"); it != floats_.end())
        b.src = factor(it->second, b.src);
    if (auto it = floats_.find("_DstBlend"); it != floats_.end())
        b.dst = factor(it->second, b.dst);
    if (auto it = floats_.find("_ZWrite"); it != floats_.end())
        b.zWrite = it->second != 0.0f;
    // A negative cutoff counts as no alpha test. The keyword switches it on at 0.5 but does not
    // disturb a cutoff the mode has already set.
    if (IsKeywordEnabled("_ALPHATEST_ON") && b.alphaCutoff < 0)
        b.alphaCutoff = 0.5f;
    // "_Cutoff" only adjusts a test that is already on; setting it alone does not enable one.
    if (b.alphaCutoff >= 0)
        b.alphaCutoff = GetFloat("_Cutoff", b.alphaCutoff);
    // Follows the queue, not the blend factors: Cutout at 2450 is not transparent, Fade at 3000
    // is, and so is an Opaque material with an explicit queue of 2500.
    b.transparent = EffectiveRenderQueue() >= 2500;
    return b;
}

}  // namespace engine
