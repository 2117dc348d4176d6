#pragma once
/// A font baked into an 8-bit coverage atlas with stb_truetype (no GL), and text layout.
///
/// The atlas holds printable ASCII and Latin-1 (so "×" and "÷" of gate captions are there) and,
/// in its bottom rows, a block of full coverage: UI rectangles sample it, so text and images of
/// a canvas share one texture and one draw.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine::gl {

/// The default font file (Debian's fonts-dejavu-core).
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Middle, Bottom };

/// One glyph placed by Layout: a rectangle in layout units (x right, y up) and its atlas
/// coordinates (u right, v down from the atlas's first row).
struct GlyphQuad {
    Vector2 min, max;
    Vector2 uvMin, uvMax;
};

struct TextLayoutSettings {
    float fontSize = 32;  ///< em height in layout units (pixels on a screen canvas)
    /// Box the text is aligned in: origin at its bottom left, size in layout units. Zero size
    /// aligns around the origin.
    Vector2 boxSize{0, 0};
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    /// Breaks lines at spaces to stay inside the box's width (when it has one).
    bool wrap = false;
    float lineSpacing = 1.0f;
};

struct TextLayoutResult {
    std::vector<GlyphQuad> glyphs;
    /// Bounds of the laid-out lines (advance widths by line height), in layout units.
    Vector2 boundsMin{0, 0}, boundsMax{0, 0};
};

class FontAtlas {
  public:
    /// Bakes the font at this pixel height into an atlas of width x height texels. Returns false
    /// (with an error line) when the file cannot be read or is not a font.
    bool Load(const std::string& path, float bakePixelHeight = 48, int width = 1024, int height = 1024);
    bool IsLoaded() const { return !pixels_.empty(); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// Coverage texels, row 0 first.
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    /// Atlas coordinates of a texel of full coverage (for solid rectangles).
    Vector2 SolidUV() const { return solidUV_; }

    /// Lays out UTF-8 text (lines split at '\n'). Characters without a glyph show as '?'.
    TextLayoutResult Layout(std::string_view utf8, const TextLayoutSettings& settings) const;
    /// Width and height of the text's lines at this font size, in layout units.
    Vector2 Measure(std::string_view utf8, float fontSize) const;

  private:
    struct Glyph {
        std::uint32_t codepoint = 0;
        // Atlas rectangle (texels) and its offset from the pen at the bake size (y down).
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float xoff = 0, yoff = 0, xoff2 = 0, yoff2 = 0;
        float advance = 0;
    };
    const Glyph* Find(std::uint32_t codepoint) const;
    float LineWidth(const std::vector<std::uint32_t>& line, std::size_t begin, std::size_t end) const;

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::vector<Glyph> glyphs_;       // sorted by code point
    std::vector<std::int32_t> fast_;  // index by code point below 256, -1 when none
    float bakeSize_ = 48;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;  // at the bake size, ascent up, descent down (<0)
    Vector2 solidUV_{0, 0};
};

/// Decodes UTF-8; malformed bytes come out as U+FFFD.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text);

}  // namespace engine::gl
