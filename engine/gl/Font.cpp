/*
 * Bakes a font file into one coverage texture and turns UTF-8 text into quads that sample it. Load
 * fills the glyph table, its index, the metrics and the pixels, all at the bake size. Layout
 * decodes the text, splits it into lines in bake units, then scales them and places them downwards
 * in a y-up space. A Load that fails returns before it changes a member, so an earlier font stays
 * usable.
 */
#include "engine/gl/Font.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

// Static so that the implementation cannot clash with another library's copy.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace engine::gl {

std::vector<std::uint32_t> DecodeUtf8(std::string_view s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells how many continuation bytes follow; -1 marks a byte that cannot
        // start a sequence.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // Also catches a sequence cut off by the end of the text, which keeps the reads below in
        // range.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Drops the length bits of the lead byte. For C3 A9 the mask is 1F, leaving 3, and the
        // next byte makes it 3 * 64 + 41 = 233, which is "é".
        std::uint32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips only the lead byte, so the byte that broke the sequence is tried again as the
            // start of a new one.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

bool FontAtlas::Load(const std::string& path, float bakePixelHeight, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // A missing file reads as empty and ends up here too.
    if (file.empty() || stbtt_GetNumberOfFonts(file.data()) < 1 ||
        !stbtt_InitFont(&info, file.data(), stbtt_GetFontOffsetForIndex(file.data(), 0))) {
        Log::Errorf("font '{}' cannot be read", path);
        return false;
    }
    constexpr int kSolidRows = 4;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height, 0);

    struct Range {
        int first, count;
    };
    // First code point and count: 32 to 126, 160 to 255, then single characters, among them the
    // U+FFFD that DecodeUtf8 emits for malformed bytes.
    const Range ranges[] = {{32, 95}, {160, 96}, {0x2026, 1}, {0x2212, 1}, {0xFFFD, 1}};
    std::vector<std::vector<stbtt_packedchar>> packed;
    stbtt_pack_context pc;
    // The atlas's last rows stay free for the solid block.
    if (!stbtt_PackBegin(&pc, pixels.data(), width, height - kSolidRows, width, 1, nullptr)) {
        Log::Errorf("font '{}': atlas of {}x{} cannot be made", path, width, height);
        return false;
    }
    // Must precede the packing. Glyphs take twice the texels across, so a quad's size comes from
    // the xoff and xoff2 offsets, not from the atlas rectangle.
    stbtt_PackSetOversampling(&pc, 2, 1);
    bool all = true;
    for (const Range& r : ranges) {
        packed.emplace_back(static_cast<std::size_t>(r.count));
        all &= stbtt_PackFontRange(&pc, file.data(), 0, bakePixelHeight, r.first, r.count,
                                   packed.back().data()) != 0;
    }
    stbtt_PackEnd(&pc);
    if (!all)
        Log::Warningf("font '{}': not every glyph fits an atlas of {}x{}", path, width, height);

    glyphs_.clear();
    for (std::size_t ri = 0; ri < std::size(ranges); ++ri) {
        for (int k = 0; k < ranges[ri].count; ++k) {
            const stbtt_packedchar& p = packed[ri][static_cast<std::size_t>(k)];
            Glyph g;
            g.codepoint = static_cast<std::uint32_t>(ranges[ri].first + k);
            g.x0 = p.x0, g.y0 = p.y0, g.x1 = p.x1, g.y1 = p.y1;
            g.xoff = p.xoff, g.yoff = p.yoff, g.xoff2 = p.xoff2, g.yoff2 = p.yoff2;
            g.advance = p.xadvance;
            glyphs_.push_back(g);
        }
    }
    // Find's binary search depends on this order, and the index below stores positions in the
    // sorted table.
    std::sort(glyphs_.begin(), glyphs_.end(),
              [](const Glyph& a, const Glyph& b) { return a.codepoint < b.codepoint; });
    fast_.assign(256, -1);
    for (std::size_t i = 0; i < glyphs_.size(); ++i)
        if (glyphs_[i].codepoint < 256)
            fast_[glyphs_[i].codepoint] = static_cast<std::int32_t>(i);

    for (int y = height - kSolidRows; y < height; ++y)
        for (int x = 0; x < 8; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] = 255;
    // The middle of the 8x4 block, so a filtered sample touches only full texels. In a 1024x1024
    // atlas it is texel position (4, 1022).
    solidUV_ = {4.0f / static_cast<float>(width),
                (static_cast<float>(height) - kSolidRows / 2.0f) / static_cast<float>(height)};

    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // With this scale ascent_ - descent_ equals the bake height.
    float scale = stbtt_ScaleForPixelHeight(&info, bakePixelHeight);
    ascent_ = static_cast<float>(ascent) * scale;
    descent_ = static_cast<float>(descent) * scale;
    lineGap_ = static_cast<float>(gap) * scale;
    bakeSize_ = bakePixelHeight;
    width_ = width;
    height_ = height;
    pixels_ = std::move(pixels);
    return true;
}

// The pointer leads into glyphs_, so it holds only until the next Load.
const FontAtlas::Glyph* FontAtlas::Find(std::uint32_t cp) const {
    if (cp < 256) {
        std::int32_t i = fast_.empty() ? -1 : fast_[cp];
        return i < 0 ? nullptr : &glyphs_[static_cast<std::size_t>(i)];
    }
    auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), cp,
                               [](const Glyph& g, std::uint32_t c) { return g.codepoint < c; });
    return it != glyphs_.end() && it->codepoint == cp ? &*it : nullptr;
}

// Adds up advances at the bake size, without kerning. The '?' fallback matches the one used when
// Layout places glyphs.
float FontAtlas::LineWidth(const std::vector<std::uint32_t>& cps, std::size_t begin, std::size_t end) const {
    float w = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const Glyph* g = Find(cps[i]);
        if (!g)
            g = Find('?');
        if (g)
            w += g->advance;
    }
    return w;
}

TextLayoutResult FontAtlas::Layout(std::string_view utf8, const TextLayoutSettings& s) const {
    TextLayoutResult result;
    if (!IsLoaded() || s.fontSize <= 0)
        return result;
    const float scale = s.fontSize / bakeSize_;
    const std::vector<std::uint32_t> cps = DecodeUtf8(utf8);

    // Lines as [begin, end) ranges of code points, after hard breaks and (optionally) wrapping.
    struct Line {
        std::size_t begin, end;
        float width;  // at the bake size
    };
    std::vector<Line> lines;
    // The box width in bake units, to compare with unscaled advances: 200 units at font size 24
    // and bake size 48 become 400. Zero turns wrapping off.
    const float maxWidth = s.wrap && s.boxSize.x > 0 ? s.boxSize.x / scale : 0;
    std::size_t start = 0;
    // Runs one past the end so the last line is closed like the others. Even empty text gives one
    // line, which keeps lines.size() - 1 below from wrapping around.
    for (std::size_t i = 0; i <= cps.size(); ++i) {
        if (i < cps.size() && cps[i] != '\n')
            continue;
        std::size_t b = start;
        // With advances of 10 and a limit of 35, "aa bb" passes the limit at the first b. It
        // breaks at the space, giving "aa" of width 20, and "bb" then fits.
        while (maxWidth > 0 && LineWidth(cps, b, i) > maxWidth) {
            // Break at the last space that keeps the line inside the box; a word longer than the
            // box stands alone on its line.
            std::size_t brk = b, pos = b;
            float w = 0;
            for (; pos < i; ++pos) {
                // A space may hang past the edge: the line breaks there.
                if (cps[pos] == ' ')
                    brk = pos;
                const Glyph* g = Find(cps[pos]);
                w += g ? g->advance : 0;
                if (w > maxWidth)
                    break;
            }
            // No space after the line's start was found, so the line runs on to the end of the
            // word.
            if (brk == b) {
                while (pos < i && cps[pos] != ' ')
                    ++pos;
                brk = pos;
            }
            // Nothing is left to split off; the push after the loop takes the rest as one line.
            if (brk >= i)
                break;
            lines.push_back({b, brk, LineWidth(cps, b, brk)});
            // Steps over the space, which belongs to neither line.
            b = brk + 1;
        }
        lines.push_back({b, i, LineWidth(cps, b, i)});
        start = i + 1;
    }

    // descent_ is negative, so subtracting it adds its depth. Line spacing stretches only the
    // steps between baselines: three lines are one plain line plus two steps high.
    const float lineHeight = (ascent_ - descent_ + lineGap_) * scale * s.lineSpacing;
    const float blockHeight =
        (ascent_ - descent_) * scale + lineHeight * static_cast<float>(lines.size() - 1);
    float top = 0;  // top of the block
    // y points up and the box starts at 0. With a zero box, Top hangs the block below the origin,
    // Middle centres it there and Bottom stands it on top.
    switch (s.vAlign) {
        case VAlign::Top:
            top = s.boxSize.y;
            break;
        case VAlign::Middle:
            top = s.boxSize.y * 0.5f + blockHeight * 0.5f;
            break;
        case VAlign::Bottom:
            top = blockHeight;
            break;
    }
    result.boundsMin = {1e30f, top - blockHeight};
    result.boundsMax = {-1e30f, top};
    float baseline = top - ascent_ * scale;
    for (const Line& line : lines) {
        const float w = line.width * scale;
        float x = 0;
        if (s.hAlign == HAlign::Center)
            x = (s.boxSize.x - w) * 0.5f;
        else if (s.hAlign == HAlign::Right)
            x = s.boxSize.x - w;
        result.boundsMin.x = std::min(result.boundsMin.x, x);
        result.boundsMax.x = std::max(result.boundsMax.x, x + w);
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Glyph* g = Find(cps[i]);
            if (!g)
                g = Find('?');
            if (!g)
                continue;
            // A glyph with an empty atlas rectangle, such as a space, gives no quad but still
            // moves the pen.
            if (g->x1 > g->x0 && g->y1 > g->y0) {
                GlyphQuad q;
                // Font offsets run downwards, so the lower edge comes from yoff2. With baseline
                // 100, scale 0.5, yoff -30 and yoff2 5, the quad spans 97.5 to 115. Since v also
                // runs down, uvMin.y belongs to the top edge, max.y.
                q.min = {x + g->xoff * scale, baseline - g->yoff2 * scale};
                q.max = {x + g->xoff2 * scale, baseline - g->yoff * scale};
                q.uvMin = {g->x0 / static_cast<float>(width_), g->y0 / static_cast<float>(height_)};
                q.uvMax = {g->x1 / static_cast<float>(width_), g->y1 / static_cast<float>(height_)};
                result.glyphs.push_back(q);
            }
            x += g->advance * scale;
        }
        baseline -= lineHeight;
    }
    if (result.boundsMin.x > result.boundsMax.x)
        result.boundsMin.x = result.boundsMax.x = 0;
    return result;
}

// The alignment shifts both bounds equally, so it does not affect the size. Empty text measures
// zero wide and one line high; without a loaded font both are zero.
Vector2 FontAtlas::Measure(std::string_view utf8, float fontSize) const {
    TextLayoutSettings s;
    s.fontSize = fontSize;
    s.hAlign = HAlign::Left;
    s.vAlign = VAlign::Bottom;
    TextLayoutResult r = Layout(utf8, s);
    return r.boundsMax - r.boundsMin;
}

}  // namespace engine::gl
