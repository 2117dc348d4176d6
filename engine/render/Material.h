#pragma once
/// Materials: the look of a renderer, as plain data the GL renderer reads.
///
/// A material is an asset held by std::shared_ptr. Scene fields of type
/// std::shared_ptr<Material> name one ("Red" reads assets/materials/Red.json) or hold one inline.
/// File format (every key optional):
///     {"color": [1, 0, 0, 1], "shader": "Standard", "renderMode": "Opaque",
///      "renderQueue": -1, "texture": "", "keywords": ["_EMISSION"],
///      "floats": {"_Glossiness": 0.5}, "vectors": {"_Center": [0, 0, 0, 0]}}
///
/// Shared and per-renderer materials: every renderer using one asset shares it, so a change to the
/// asset shows on all of them. Renderer::GetMaterial() gives the renderer its own copy (Clone) the
/// first time it is asked for, so changes through it touch only that renderer.
///
/// The colour is also the vector property "_Color" (GetColor/SetColor("_Color") and
/// GetVector/SetVector("_Color") read and write `color`).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Serialization.h"

namespace engine {

/// The four standard blend set-ups.
enum class MaterialRenderMode { Opaque = 0, Cutout = 1, Fade = 2, Transparent = 3 };

/// Blend factor codes, as stored in "_SrcBlend" and "_DstBlend".
enum class BlendFactor {
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
};

class Material {
  public:
    Material() = default;
    explicit Material(std::string name, Color color = Color::White())
        : name_(std::move(name)), color_(color) {}

    /// Reads a material file's JSON (format above). Errors go to ctx and name the key.
    static std::shared_ptr<Material> FromJson(const Json& data, ReadContext& ctx);
    Json ToJson() const;
    /// A new material with the same values; its name gets " (Instance)" appended.
    std::shared_ptr<Material> Clone() const;

    const std::string& GetName() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n), Touch(); }

    Color GetColor() const { return color_; }
    void SetColor(const Color& c) { color_ = c, Touch(); }
    const std::string& GetShader() const { return shader_; }
    void SetShader(std::string s) { shader_ = std::move(s), Touch(); }
    /// Name of a texture in the asset folder ("" for none); the renderer resolves it.
    const std::string& GetTexture() const { return texture_; }
    void SetTexture(std::string t) { texture_ = std::move(t), Touch(); }

    /// The render mode as authored. The blend actually used is GetBlend(), which also follows
    /// "_Mode", "_SrcBlend", "_DstBlend" and "_ZWrite" when code sets them.
    MaterialRenderMode GetRenderMode() const { return renderMode_; }
    /// Sets the mode and keeps "_Mode" in step (blend floats and keywords are left to the caller,
    /// as scripts that switch modes set them one by one).
    void SetRenderMode(MaterialRenderMode m);

    /// Draw order bucket: -1 means the shader's own (2000 opaque, 2450 cutout, 3000 fade and
    /// transparent, from the render mode).
    int GetRenderQueue() const { return renderQueue_; }
    void SetRenderQueue(int q) { renderQueue_ = q, Touch(); }
    int EffectiveRenderQueue() const;

    // --- Shader keywords ---
    void EnableKeyword(const std::string& k);
    void DisableKeyword(const std::string& k);
    bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) != 0; }
    const std::set<std::string>& Keywords() const { return keywords_; }

    // --- Named properties ---
    /// Setting "_Mode" also sets the render mode (0..3; other values leave it).
    void SetFloat(const std::string& name, float v);
    /// The value, or `fallback` when the property was never set.
    float GetFloat(const std::string& name, float fallback = 0.0f) const;
    void SetInt(const std::string& name, int v) { SetFloat(name, static_cast<float>(v)); }
    int GetInt(const std::string& name, int fallback = 0) const;
    void SetVector(const std::string& name, const Vector4& v);
    Vector4 GetVector(const std::string& name, const Vector4& fallback = Vector4(0)) const;
    void SetColor(const std::string& name, const Color& c) { SetVector(name, Vector4(c.r, c.g, c.b, c.a)); }
    Color GetColor(const std::string& name) const;
    /// True when a float or vector property of this name is set ("_Color" always is).
    bool HasProperty(const std::string& name) const;
    const std::map<std::string, float>& Floats() const { return floats_; }
    const std::map<std::string, Vector4>& Vectors() const { return vectors_; }

    /// The blend set-up the renderer applies.
    struct Blend {
        BlendFactor src = BlendFactor::One;
        BlendFactor dst = BlendFactor::Zero;
        bool zWrite = true;
        /// Discard fragments whose alpha is below this (cutout); < 0 when off.
        float alphaCutoff = -1.0f;
        bool transparent = false;  ///< drawn after opaque geometry, back to front
    };
    Blend GetBlend() const;

    /// Changes with every modification; the renderer can cache per version.
    std::uint64_t Version() const { return version_; }

  private:
    void Touch() { ++version_; }

    std::string name_;
    Color color_ = Color::White();
    std::string shader_ = "Standard";
    std::string texture_;
    MaterialRenderMode renderMode_ = MaterialRenderMode::Opaque;
    int renderQueue_ = -1;
    std::set<std::string> keywords_;
    std::map<std::string, float> floats_;
    std::map<std::string, Vector4> vectors_;
    std::uint64_t version_ = 1;
};

}  // namespace engine
