// The UI and particle passes of SceneRenderer: canvases (images with fill, labels, buttons) in
// hierarchy order, and camera-facing particles.
#include <algorithm>
#include <cmath>

#include "engine/cameras/Camera.h"
#include "engine/core/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/gl/Context.h"
#include "engine/gl/RendererImpl.h"
#include "engine/render/RenderLists.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Gui.h"
#include "engine/ui/RectTransform.h"

namespace engine::gl {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// Multiplies all four channels, alpha included, so two half-opaque tints (0.5 each) give 0.25.
Color Multiply(const Color& a, const Color& b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Splits the anchor's number into a column (remainder by 3) and a row (quotient by 3): 5 gives
// column 2, row 1. The enumerators of TextAnchor, HAlign and VAlign must keep their numeric order
// for the casts to hold.
void Alignment(TextAnchor a, HAlign& h, VAlign& v) {
    const int i = static_cast<int>(a);
    h = static_cast<HAlign>(i % 3);
    v = static_cast<VAlign>(i / 3);
}

/// An element's plane: a point of its own rectangle (x, y from the bottom left corner, in
/// canvas units) to pixels or world space.
struct ElementFrame {
    // The axes are not unit vectors: each is as long as one canvas unit is in the target space, so
    // At() scales as well as rotates.
    Vector3 origin, xAxis, yAxis;
    Vector2 size;
    Vector3 At(float x, float y) const { return origin + xAxis * x + yAxis * y; }
};

// Leaves the frame untouched and returns false for a rectangle without area; callers must not use
// the frame then.
bool FrameOf(const RectTransform& rt, ElementFrame& f) {
    const Rect r = rt.GetRect();
    // Written as a negated comparison so that NaN sizes are refused along with zero and negative
    // ones; the divisions below rely on it.
    if (!(r.width > 0) || !(r.height > 0))
        return false;
    const auto c = rt.GetWorldCorners();  // bottom left, top left, top right, bottom right
    f.origin = c[0];
    // A rectangle 200 units wide whose bottom corners lie 400 pixels apart gets an xAxis of length
    // 2.
    f.xAxis = (c[3] - c[0]) / r.width;
    f.yAxis = (c[1] - c[0]) / r.height;
    f.size = {r.width, r.height};
    return true;
}

/// The tint a button puts on its graphic (pressed, or not interactable).
Color ButtonTint(const GameObject& go, const Graphic& g) {
    // The first enabled button that claims this graphic decides the tint; later ones are not
    // looked at.
    for (const auto& c : go.Components()) {
        auto* b = dynamic_cast<Button*>(c.get());
        if (!b || !b->IsEnabled())
            continue;
        Graphic* target = b->targetGraphic.Get();
        if (target && target != &g)
            continue;
        // A button without an explicit target tints the graphic that GetComponent finds on its own
        // object, so other graphics there stay untinted.
        if (!target && go.GetComponent<Graphic>() != &g)
            continue;
        if (!b->interactable)
            return {0.78f, 0.78f, 0.78f, 0.5f};
        return b->PressedTint();
    }
    return Color::White();
}

}  // namespace

// Makes a one-channel texture from the atlas; its value arrives in red, which is why atlas runs
// are drawn with the coverage flag. The caller owns the returned name, and the texture stays
// bound.
GLuint UploadFontTexture(const FontAtlas& font) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows of one-byte texels are packed without padding. With the default alignment of 4, a width
    // that is not a multiple of 4 would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.Width(), font.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.Pixels().data());
    // Back to GL's default, which other uploads may count on.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The minifying filter below samples mipmaps, so the texture would be incomplete without this
    // chain.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// Finds a font by name, loading it on first use and keeping it by resolved path. Bold matters only
// when the name is empty. A font that cannot be had is replaced by the default one, so null comes
// back only when that is not loaded either.
const SceneRenderer::Impl::FontEntry* SceneRenderer::Impl::FontFor(const std::string& name, bool bold) {
    if (name.empty() && !bold) {
        if (!defaultFont || !defaultFont->IsLoaded())
            return nullptr;
        // The default atlas belongs to the SceneRenderer; the entry only borrows it.
        defaultEntry.texture = fontTexture;
        return &defaultEntry;
    }
    std::string path;
    if (name.empty()) {
        path = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    } else if (World* w = World::Current()) {
        // The name is tried as given first, then inside the fonts folder.
        path = w->GetAssets().Resolve(name);
        if (path.empty())
            path = w->GetAssets().Resolve("fonts/" + name);
    }
    auto it = fonts.find(path);
    if (it == fonts.end()) {
        // The entry is stored even when loading fails, with no texture, so the same path is not
        // loaded again for every text. Holding it by unique_ptr keeps its address stable while the
        // map grows, as callers keep the pointer while drawing.
        auto entry = std::make_unique<FontEntry>();
        if (!path.empty() && entry->atlas.Load(path))
            entry->texture = UploadFontTexture(entry->atlas);
        else
            Log::Warningf("font '{}' is not in the asset folder; the default font stands in", name);
        it = fonts.emplace(path, std::move(entry)).first;
    }
    // The recursion ends after one step, because an empty name without bold takes the first
    // branch.
    if (!it->second->texture)
        return FontFor("", false);
    return it->second.get();
}

// Uploads the collected vertices and indices, issues one draw call per non-empty run in the order
// the runs were added, and empties the batch. Blend and depth state must already be set by the
// caller.
void SceneRenderer::Impl::FlushUi(const Matrix4& matrix, RenderStats& stats) {
    // Runs can exist without any index, for example when an image chose its texture and then had
    // nothing to fill, so the batch is cleared here too.
    if (uiBatch.indices.empty()) {
        uiBatch.Clear();
        return;
    }
    glUseProgram(ui.Id());
    glUniformMatrix4fv(uiMatrix, 1, GL_FALSE, &matrix[0][0]);
    glUniform1i(uiTexture, 0);
    // The vertex array is bound before the index buffer because the index buffer binding is stored
    // in it.
    glBindVertexArray(uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiBatch.vertices.size() * sizeof(UiVertex)),
                 uiBatch.vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(uiBatch.indices.size() * sizeof(std::uint32_t)),
                 uiBatch.indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const UiRun& run : uiBatch.runs) {
        if (run.count == 0)
            continue;
        // A run without a texture samples the white one, leaving the vertex colour to decide.
        glBindTexture(GL_TEXTURE_2D, run.texture ? run.texture : white);
        glUniform1f(uiCoverage, run.coverage ? 1.0f : 0.0f);
        // With an index buffer bound, the pointer argument is a byte offset: a run starting at
        // index 6 begins at byte 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(run.first * sizeof(std::uint32_t)));
        stats.drawCalls++;
    }
    uiBatch.Clear();
}

namespace {

/// What the canvases of one pass share while their elements are drawn.
struct CanvasDraw {
    SceneRenderer::Impl& im;
    RenderStats& stats;
    bool worldSpace = false;
    Vector2 solid{0};  // the font's solid texel
    GLuint solidTexture = 0;
    // Cleared for each rectangle but kept between them, so its memory is reused.
    std::vector<Vector2> outline;  // scratch of the rounded rectangles
};

// A rectangle with rounded corners: a fan over its outline and, on screen canvases, a rim one
// pixel wide that fades to nothing, so the curves are smooth without multisampling.
template <typename UvAt>
void DrawRounded(CanvasDraw& draw, const ElementFrame& f, float x0, float y0, float x1, float y1,
                 float radius, const Color& color, const UvAt& uvAt) {
    // Zero stands for world space, where a canvas unit has no fixed size in pixels; it switches
    // the soft rim off.
    const float pixelsPerUnit = draw.worldSpace ? 0.0f : glm::length(f.xAxis);
    // One pixel expressed in canvas units: at 2 pixels per unit the rim is 0.5 units wide.
    const float feather = pixelsPerUnit > 0 ? 1.0f / pixelsPerUnit : 0.0f;
    // Segments per corner grow with the radius in pixels: radius 12 at 2 pixels per unit gives 24
    // / 3 + 3 = 11. The clamp keeps small corners round and large ones affordable.
    const int steps = std::clamp(static_cast<int>(radius * std::max(pixelsPerUnit, 1.0f) / 3.0f) + 3, 3, 16);
    // In the order of the angles below: bottom right, top right, top left, bottom left.
    const Vector2 centres[4] = {{x1 - radius, y0 + radius},
                                {x1 - radius, y1 - radius},
                                {x0 + radius, y1 - radius},
                                {x0 + radius, y0 + radius}};
    draw.outline.clear();  // unit directions, counter-clockwise from the bottom of the right edge
    std::vector<Vector2> origins;
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= steps; ++i) {
            // Corner k sweeps the quarter turn from (k - 1) * 90 degrees: k = 0 runs from -90 to
            // 0, k = 1 from 0 to 90. Both ends are included, so joining one corner's last point to
            // the next one's first forms the straight edge.
            const float a = (static_cast<float>(k) - 1.0f + static_cast<float>(i) / steps) * kPi * 0.5f;
            draw.outline.emplace_back(std::cos(a), std::sin(a));
            origins.push_back(centres[k]);
        }
    }
    const std::uint32_t solid = PackColor(color);
    // Same colour with zero alpha, so only the opacity changes across the rim and not the hue.
    const std::uint32_t clear = PackColor({color.r, color.g, color.b, 0});
    // The rim straddles the true edge, half a pixel to each side, so the shape does not look
    // larger or smaller. The floor at zero covers radii below half a pixel.
    const float inner = std::max(0.0f, radius - feather * 0.5f);
    const float outer = radius + feather * 0.5f;
    const Vector2 mid((x0 + x1) * 0.5f, (y0 + y1) * 0.5f);
    // The indices of the ring and the rim are computed from this one, so no other vertex may be
    // added to the batch until the shape is finished.
    const std::uint32_t hub = draw.im.uiBatch.Vertex(f.At(mid.x, mid.y), uvAt(mid.x, mid.y), solid);
    const auto n = static_cast<std::uint32_t>(draw.outline.size());
    const std::uint32_t ring = hub + 1;
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vector2 q = origins[i] + draw.outline[i] * inner;
        draw.im.uiBatch.Vertex(f.At(q.x, q.y), uvAt(q.x, q.y), solid);
    }
    // The modulo joins the last outline point back to the first.
    for (std::uint32_t i = 0; i < n; ++i)
        draw.im.uiBatch.Triangle(hub, ring + i, ring + (i + 1) % n);
    if (feather <= 0)
        return;
    const std::uint32_t rim = ring + n;
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vector2 q = origins[i] + draw.outline[i] * outer;
        draw.im.uiBatch.Vertex(f.At(q.x, q.y), uvAt(q.x, q.y), clear);
    }
    // Each outline segment becomes a quad of two triangles between the solid ring and the
    // transparent rim.
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t j = (i + 1) % n;
        draw.im.uiBatch.Triangle(ring + i, rim + i, rim + j);
        draw.im.uiBatch.Triangle(ring + i, rim + j, ring + j);
    }
}

// Picks the texture, cuts the rectangle down to its filled part, then emits a radial fan, a
// rounded rectangle or a plain quad. Vertices go to the shared batch; nothing reaches GL until
// FlushUi.
void DrawImage(CanvasDraw& draw, const Image& img, const ElementFrame& f, const Color& color) {
    GLuint tex = draw.solidTexture;
    bool coverage = true;
    if (!img.sprite.empty()) {
        // A sprite whose texture comes back as zero leaves the solid texel in place, and the image
        // is drawn as a plain coloured rectangle.
        if (GLuint t = draw.im.Texture(img.sprite)) {
            tex = t;
            coverage = false;
        }
    }
    draw.im.uiBatch.Use(tex, coverage);
    const std::uint32_t packed = PackColor(color);
    // Texture coordinates follow the point's place in the rectangle (a sprite), or stay on
    // the solid texel.
    auto uvAt = [&](float x, float y) { return coverage ? draw.solid : Vector2(x / f.size.x, y / f.size.y); };
    // Filling moves these edges while uvAt still divides by the full size, so a sprite is cropped
    // rather than squeezed: width 200 at fill 0.25 ends at x = 50 and u = 0.25.
    float x0 = 0, y0 = 0, x1 = f.size.x, y1 = f.size.y;
    const float fill = math::Clamp01(img.fillAmount);
    if (img.type == ImageType::Filled) {
        if (fill <= 0)
            return;
        if (img.fillMethod == FillMethod::Horizontal) {
            // Origin 1 anchors the fill at the right edge, so the left one moves; otherwise it
            // grows from the left.
            if (img.fillOrigin == 1)
                x0 = f.size.x * (1 - fill);
            else
                x1 = f.size.x * fill;
        } else if (img.fillMethod == FillMethod::Vertical) {
            // Origin 1 keeps the top edge fixed; otherwise the fill grows upwards from the bottom.
            if (img.fillOrigin == 1)
                y0 = f.size.y * (1 - fill);
            else
                y1 = f.size.y * fill;
        } else if (fill < 1) {
            // A clockwise sweep from the top (origin 0) or the bottom (origin 1), as a fan
            // from the centre whose rim runs along the rectangle's edges.
            const Vector2 c = f.size * 0.5f;
            const float start = img.fillOrigin == 1 ? -kPi / 2 : kPi / 2;
            const float sweep = fill * 2 * kPi;
            std::vector<float> angles;
            // 64 steps for a full turn, so a quarter fill gets 16; at least 2 for the smallest
            // slices.
            const int steps = std::max(2, static_cast<int>(std::ceil(fill * 64)));
            for (int i = 0; i <= steps; ++i)
                angles.push_back(static_cast<float>(i) / static_cast<float>(steps) * sweep);
            for (int k = 0; k < 4; ++k) {  // the corners inside the sweep keep the edges straight
                const Vector2 corner((k == 0 || k == 3) ? f.size.x : 0, (k < 2) ? f.size.y : 0);
                // The corner's clockwise distance from the start. In a square filled from the top,
                // the top right corner lies at 90 - 45 = 45 degrees, so a quarter fill (90
                // degrees) includes it.
                float a = start - std::atan2(corner.y - c.y, corner.x - c.x);
                // fmod keeps the sign of its input, so two full turns are added first to land in 0
                // to 2 pi.
                a = std::fmod(a + 4 * kPi, 2 * kPi);
                // Strict comparisons, since the angles 0 and sweep are in the list already.
                if (a > 0 && a < sweep)
                    angles.push_back(a);
            }
            // The corners were appended at the end; the fan needs its rim points in sweep order or
            // its triangles would overlap.
            std::sort(angles.begin(), angles.end());
            std::vector<Vector3> pts{f.At(c.x, c.y)};
            std::vector<Vector2> uvs{uvAt(c.x, c.y)};
            for (float a : angles) {
                const Vector2 d(std::cos(start - a), std::sin(start - a));
                // Distances along the ray to the vertical and the horizontal edge; the nearer one
                // is where it leaves the rectangle. The huge value stands for an edge that a
                // nearly parallel ray never meets, and avoids dividing by zero.
                const float tx = std::abs(d.x) > 1e-6f ? c.x / std::abs(d.x) : 1e30f;
                const float ty = std::abs(d.y) > 1e-6f ? c.y / std::abs(d.y) : 1e30f;
                const Vector2 p = c + d * std::min(tx, ty);
                pts.push_back(f.At(p.x, p.y));
                uvs.push_back(uvAt(p.x, p.y));
            }
            draw.im.uiBatch.Polygon(pts, uvs, packed);
            return;
        }
    }
    // Limited to half of the filled part, not of the whole element: radius 10 on a bar filled to
    // 12 units becomes 6, which keeps opposite corners from crossing.
    const float radius = std::min({img.cornerRadius, (x1 - x0) * 0.5f, (y1 - y0) * 0.5f});
    if (radius > 0) {
        DrawRounded(draw, f, x0, y0, x1, y1, radius, color, uvAt);
        return;
    }
    const Vector3 p[4] = {f.At(x0, y0), f.At(x1, y0), f.At(x1, y1), f.At(x0, y1)};
    const Vector2 uv[4] = {uvAt(x0, y0), uvAt(x1, y0), uvAt(x1, y1), uvAt(x0, y1)};
    draw.im.uiBatch.Quad(p, uv, packed);
}

// Lays the text out in the element's box, wrapped and aligned, and adds a quad per glyph to the
// batch, preceded by a shadow copy if one is visible. A positive minFontSize below fontSize lets
// the text shrink to the box's width.
void DrawText(CanvasDraw& draw, const std::string& content, const std::string& fontName, bool bold,
              int fontSize, TextAnchor alignment, float lineSpacing, const ElementFrame& f,
              const Color& color, const Color& shadowColor = Color(0, 0, 0, 0),
              Vector2 shadowOffset = Vector2(0), int minFontSize = 0) {
    if (content.empty() || fontSize <= 0)
        return;
    const SceneRenderer::Impl::FontEntry* font = draw.im.FontFor(fontName, bold);
    if (!font)
        return;
    // The default entry only carries a texture; its glyph data lives in defaultFont. FontFor may
    // return that entry for a named font too, so the pointer is compared and not the name.
    const FontAtlas& atlas = font == &draw.im.defaultEntry ? *draw.im.defaultFont : font->atlas;
    TextLayoutSettings s;
    s.fontSize = static_cast<float>(fontSize);
    if (minFontSize > 0 && minFontSize < fontSize && f.size.x > 0) {
        // The widest line at the full size tells how much smaller the text must be to fit.
        const float wide = atlas.Measure(content, s.fontSize).x;
        // Text measuring 400 units at size 40 in a box of 300 is set at 30; with a minimum of 35
        // it stays at 35 and wrapping takes up the rest.
        if (wide > f.size.x)
            s.fontSize = std::max(static_cast<float>(minFontSize), s.fontSize * f.size.x / wide);
    }
    s.boxSize = f.size;
    Alignment(alignment, s.hAlign, s.vAlign);
    s.wrap = true;
    s.lineSpacing = lineSpacing;
    const TextLayoutResult layout = atlas.Layout(content, s);
    draw.im.uiBatch.Use(font->texture, true);
    auto emit = [&](const Vector2& offset, std::uint32_t packed) {
        for (const GlyphQuad& g : layout.glyphs) {
            const Vector2 a = g.min + offset, b = g.max + offset;
            const Vector3 p[4] = {f.At(a.x, a.y), f.At(b.x, a.y), f.At(b.x, b.y), f.At(a.x, b.y)};
            // The two lower corners take uvMax.y and the upper ones uvMin.y, because v runs down
            // the glyph while the element's y runs up.
            const Vector2 uv[4] = {{g.uvMin.x, g.uvMax.y},
                                   {g.uvMax.x, g.uvMax.y},
                                   {g.uvMax.x, g.uvMin.y},
                                   {g.uvMin.x, g.uvMin.y}};
            draw.im.uiBatch.Quad(p, uv, packed);
        }
    };
    // The shadow goes first so the text covers it, and its alpha is scaled by the text's so that
    // both fade together: 0.5 under a text at 0.5 gives 0.25.
    if (shadowColor.a > 0)
        emit(shadowOffset, PackColor({shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * color.a}));
    emit(Vector2(0), PackColor(color));
    // Counted once per glyph, even when a shadow doubles the quads.
    draw.stats.glyphs += static_cast<int>(layout.glyphs.size());
}

}  // namespace

// Draws either the world-space canvases or the screen-space ones, the latter followed by the Gui
// labels. Each root canvas is walked depth first into the batch and flushed before the next, so
// later canvases cover earlier ones.
void SceneRenderer::Impl::DrawCanvases(const Camera* camera, bool worldSpace, const Matrix4& viewProj,
                                       RenderStats& stats, int screenW, int screenH) {
    std::vector<Canvas*> roots;
    for (Canvas* c : Canvas::AllCanvases()) {
        // A nested canvas is reached through its root's hierarchy; listing it here as well would
        // draw it twice.
        if (!c->IsActiveAndEnabled() || c->RootCanvas() != c)
            continue;
        if ((c->renderMode == CanvasRenderMode::WorldSpace) != worldSpace)
            continue;
        if (worldSpace && camera) {
            // The mask keeps the shift below within 0 to 31, as shifting a 32-bit value further is
            // undefined.
            const int layer = c->GetGameObject()->GetLayer() & 31;
            if (!((static_cast<unsigned>(camera->cullingMask) >> layer) & 1u))
                continue;
        }
        roots.push_back(c);
    }
    const std::vector<GuiLabel>& guiLabels = Gui::Labels();
    if (roots.empty() && (worldSpace || guiLabels.empty()))
        return;
    // Stable, so canvases of equal sortingOrder keep their listed order and do not swap between
    // frames.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the UI program writes premultiplied colour
    // Elements of a canvas share a plane, so their order comes from drawing order alone. In world
    // space they are still tested against the depth of the scene.
    glDepthMask(GL_FALSE);
    if (worldSpace) {
        glEnable(GL_DEPTH_TEST);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    // For screen canvases one unit is one pixel, with the origin at the bottom left.
    const Matrix4 matrix = worldSpace ? viewProj
                                      : glm::ortho(0.0f, static_cast<float>(screenW), 0.0f,
                                                   static_cast<float>(screenH), -1.0f, 1.0f);

    // This call also refreshes the texture in defaultEntry, which solid images share with
    // default-font text and so can stay in the same atlas.
    const FontEntry* defaultFontEntry = FontFor("", false);
    const Vector2 solid = defaultFont && defaultFont->IsLoaded() ? defaultFont->SolidUV() : Vector2(0);
    const GLuint solidTexture = defaultFontEntry ? defaultFontEntry->texture : 0;

    CanvasDraw draw{*this, stats, worldSpace, solid, solidTexture, {}};

    // Children after parents, in sibling order; an inactive object or a disabled nested canvas
    // hides its whole branch.
    std::vector<const GameObject*> stack;
    for (Canvas* root : roots) {
        stats.canvases++;
        uiBatch.Clear();
        stack.assign(1, root->GetGameObject());
        while (!stack.empty()) {
            const GameObject* go = stack.back();
            stack.pop_back();
            // The object's own flag is enough: children are pushed only after their parent has
            // passed, so an inactive ancestor has already cut off the branch.
            if (!go->ActiveSelf())
                continue;
            if (go != root->GetGameObject()) {
                if (const Canvas* nested = go->GetComponent<Canvas>(); nested && !nested->IsEnabled())
                    continue;
            }
            ElementFrame frame;
            bool framed = false, tried = false;
            for (const auto& c : go->Components()) {
                auto* g = dynamic_cast<const Graphic*>(c.get());
                if (!g || !g->IsEnabled())
                    continue;
                // The frame is worked out at most once per object, and only if it has an enabled
                // graphic.
                if (!tried) {
                    tried = true;
                    const RectTransform* rt = go->GetComponent<RectTransform>();
                    framed = rt && FrameOf(*rt, frame);
                }
                // Without a usable rectangle none of this object's graphics can be drawn, but the
                // loop's end still leads on to its children.
                if (!framed)
                    break;
                const Color color = Multiply(g->color, ButtonTint(*go, *g));
                if (color.a <= 0)
                    continue;
                if (auto* img = dynamic_cast<const Image*>(g))
                    DrawImage(draw, *img, frame, color);
                else if (auto* text = dynamic_cast<const Text*>(g))
                    DrawText(draw, text->text, text->font, text->bold, text->fontSize, text->alignment,
                             text->lineSpacing, frame, color, text->shadowColor, text->shadowOffset,
                             text->minFontSize);
            }
            const auto& children = go->Children();
            // Pushed in reverse because the stack hands back the last one first: for children A
            // and B, A is popped next and its whole branch is drawn before B.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                stack.push_back(it->get());
        }
        FlushUi(matrix, stats);
    }
    // The interface pass's labels lie over every screen-space canvas; its rectangles count y
    // from the top of the screen.
    if (!worldSpace && !guiLabels.empty()) {
        uiBatch.Clear();
        for (const GuiLabel& l : guiLabels) {
            ElementFrame f;
            // Flips y to the bottom left origin: on a screen 720 high, a label at y = 10 with
            // height 30 starts at 720 - 10 - 30 = 680.
            f.origin =
                Vector3(l.position.x, static_cast<float>(screenH) - l.position.y - l.position.height, 0);
            f.xAxis = Vector3(1, 0, 0);
            f.yAxis = Vector3(0, 1, 0);
            f.size = {l.position.width, l.position.height};
            if (f.size.x > 0 && f.size.y > 0)
                DrawText(draw, l.text, "", false, l.style.fontSize, l.style.alignment, 1.0f, f,
                         l.style.textColor);
        }
        FlushUi(matrix, stats);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Draws each visible system with one instanced call: per-particle data is rebuilt on the CPU and
// uploaded, and the camera's axes let the quads face the viewer.
void SceneRenderer::Impl::DrawParticles(const Camera& camera, const Matrix4& viewProj, RenderStats& stats) {
    RenderLists* lists = RenderLists::Current();
    if (!lists || lists->particleSystems.empty())
        return;
    const Quaternion rot = camera.GetTransform()->GetRotation();
    const Vector3 right = rot * Vector3(1, 0, 0), up = rot * Vector3(0, 1, 0),
                  forward = rot * Vector3(0, 0, 1);
    glUseProgram(particle.Id());
    glUniformMatrix4fv(particleViewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3fv(particleRight, 1, &right[0]);
    glUniform3fv(particleUp, 1, &up[0]);
    glUniform3fv(particleForward, 1, &forward[0]);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Particles do not write depth, so overlapping ones blend instead of cutting each other out.
    glDepthMask(GL_FALSE);
    glBindVertexArray(particleVao);
    for (ParticleSystem* ps : lists->particleSystems) {
        if (!ps->IsActiveAndEnabled() || ps->Particles().empty())
            continue;
        const GameObject* go = ps->GetGameObject();
        if (!((static_cast<unsigned>(camera.cullingMask) >> (go->GetLayer() & 31)) & 1u))
            continue;
        const bool local = ps->simulationSpace == ParticleSpace::Local;
        const Matrix4& m = ps->GetTransform()->LocalToWorld();
        const Vector3 s = ps->GetTransform()->GetLossyScale();
        // A particle has a single size, so a local system takes the largest axis of its scale: (1,
        // 2, -3) gives 3. World-space systems ignore the object's scale.
        const float scale = local ? std::max({std::abs(s.x), std::abs(s.y), std::abs(s.z)}) : 1.0f;
        Color tint = Color::White();
        GLenum src = GL_ONE, dst = GL_ONE_MINUS_SRC_ALPHA;
        if (ps->material) {
            tint = ps->material->GetColor();
            const Material::Blend b = ps->material->GetBlend();
            // Additive materials add light; everything else blends over what is behind.
            if (b.dst == BlendFactor::One)
                dst = GL_ONE;
        }
        glBlendFunc(src, dst);
        particles.clear();
        for (const Particle& p : ps->Particles()) {
            // The fourth component of 1 applies the object's translation; the velocity below uses
            // 0 and is only rotated and scaled.
            const Vector3 pos = local ? Vector3(m * Vector4(p.position, 1)) : p.position;
            const Color c = Multiply(p.color, tint);
            Vector4 stretch(0);
            if (ps->stretchWithVelocity) {
                const Vector3 v = local ? Vector3(m * Vector4(p.velocity, 0)) : p.velocity;
                // The last component marks the particle as stretched; it stays 0 in the default
                // vector. Half of velocityScale is applied, matching the half size passed below.
                stretch = Vector4(v * (ps->velocityScale * 0.5f), 1);
            }
            particles.push_back({Vector4(pos, p.size * 0.5f * scale), Vector4(c.r, c.g, c.b, c.a),
                                 p.rotation * math::Deg2Rad, stretch});
        }
        glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particles.size() * sizeof(ParticleInstance)),
                     particles.data(), GL_STREAM_DRAW);
        // Four strip vertices form one quad, repeated for every particle in the buffer.
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(particles.size()));
        stats.drawCalls++;
        stats.particles += static_cast<int>(particles.size());
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

}  // namespace engine::gl
