/*
 * Rasterises the two-panel chart on the CPU into an RGBA bitmap and can save it as a PNG.
 * DrawChart indexes the summaries by level and bot, lays out the panels, then draws axes before
 * data so that the data lies on top. Everything visible goes through Canvas, whose shapes compute
 * a coverage per pixel and hand it to Blend. Levels share one x position across both panels, and a
 * bot keeps its palette colour in the legend, the lines and the bars.
 */
#include "game/sim/Chart.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "engine/core/Log.h"
#include "engine/gl/Font.h"

namespace sim {
namespace {

struct Rgb {
    float r, g, b;
};

const Rgb kInk{0.15f, 0.15f, 0.18f};
const Rgb kGrid{0.86f, 0.87f, 0.9f};
const Rgb kPalette[] = {{0.16f, 0.45f, 0.85f},
                        {0.9f, 0.5f, 0.1f},
                        {0.55f, 0.55f, 0.58f},
                        {0.2f, 0.65f, 0.3f},
                        {0.75f, 0.2f, 0.55f}};

// An opaque image that starts white, stored row by row from the top with four bytes a pixel. Later
// shapes paint over earlier ones, so the order of calls decides what stays visible.
class Canvas {
  public:
    Canvas(int w, int h) {
        image.width = w;
        image.height = h;
        image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
        fontOk = font.Load(engine::gl::kDefaultFontPath, 40, 1024, 1024);
    }

    void Blend(int x, int y, const Rgb& c, float a) {
        // Clipping here lets Rect, Disc and Text pass coordinates outside the image.
        if (x < 0 || y < 0 || x >= image.width || y >= image.height || a <= 0)
            return;
        a = std::min(a, 1.0f);
        std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
        const float src[3] = {c.r, c.g, c.b};
        // Mixes each channel by alpha: black at 0.25 over white gives 255 * 0.75, rounded to 191.
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<std::uint8_t>(std::lround(p[i] * (1 - a) + src[i] * 255 * a));
        p[3] = 255;
    }
    // Fills each pixel the rectangle touches at the same alpha, without softened edges. Rows 99.5
    // to 100.5 therefore paint both 99 and 100. The corners may come in either order.
    void Rect(float x0, float y0, float x1, float y1, const Rgb& c, float a = 1) {
        for (int y = static_cast<int>(std::floor(std::min(y0, y1)));
             y < static_cast<int>(std::ceil(std::max(y0, y1))); ++y)
            for (int x = static_cast<int>(std::floor(std::min(x0, x1)));
                 x < static_cast<int>(std::ceil(std::max(x0, x1))); ++x)
                Blend(x, y, c, a);
    }
    void Disc(float cx, float cy, float radius, const Rgb& c) {
        const int r = static_cast<int>(std::ceil(radius + 1));
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) {
                const float px = std::floor(cx) + x + 0.5f - cx, py = std::floor(cy) + y + 0.5f - cy;
                const float d = std::sqrt(px * px + py * py);
                // Coverage falls from 1 to 0 over one pixel around the edge, measured at pixel
                // centres: with radius 6, a distance of 5.5 gives 1, 6 gives 0.5 and 6.5 gives 0.
                Blend(static_cast<int>(std::floor(cx)) + x, static_cast<int>(std::floor(cy)) + y, c,
                      std::clamp(radius + 0.5f - d, 0.0f, 1.0f));
            }
    }
    // A thick line as a row of discs half a pixel apart (plain, and smooth enough at these widths).
    void Line(float x0, float y0, float x1, float y1, const Rgb& c, float width) {
        const float len = std::hypot(x1 - x0, y1 - y0);
        // At least one step, so a line of zero length still draws a dot and t never divides by
        // zero.
        const int steps = std::max(1, static_cast<int>(len * 2));
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / steps;
            const float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t;
            const int r = static_cast<int>(std::ceil(width / 2));
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const float d = std::hypot(std::floor(x) + dx + 0.5f - x, std::floor(y) + dy + 0.5f - y);
                    const int px = static_cast<int>(std::floor(x)) + dx,
                              py = static_cast<int>(std::floor(y)) + dy;
                    const float a = std::clamp(width / 2 + 0.5f - d, 0.0f, 1.0f);
                    if (a <= 0 || px < 0 || py < 0 || px >= image.width || py >= image.height)
                        continue;
                    // Max instead of sum, so overlapping discs do not darken the line.
                    float& seen = Cover(px, py);
                    if (a > seen) {
                        // Adds just enough to raise the pixel's total coverage from seen to a.
                        // From 0.5 to 0.75 the blend is 0.5, which leaves 0.25 of the background,
                        // as a single blend at 0.75 would.
                        Blend(px, py, c, (a - seen) / (1 - seen + 1e-6f));
                        seen = a;
                    }
                }
        }
        // Coverage belongs to one line; without the reset, a later line crossing this one would be
        // skipped where they overlap.
        cover_.clear();
    }
    // Text with its anchor at (x, y) in image pixels (y down); hAlign/vAlign as in the font layout.
    void Text(const std::string& s, float x, float y, float size, const Rgb& c,
              engine::gl::HAlign h = engine::gl::HAlign::Left,
              engine::gl::VAlign v = engine::gl::VAlign::Middle) {
        // Without a font the chart is still drawn, only without its text.
        if (!fontOk)
            return;
        engine::gl::TextLayoutSettings settings;
        settings.fontSize = size;
        settings.hAlign = h;
        settings.vAlign = v;
        const auto layout = font.Layout(s, settings);
        const auto& px = font.Pixels();
        for (const auto& g : layout.glyphs) {
            const float gx0 = x + g.min.x, gx1 = x + g.max.x;
            const float gy0 = y - g.max.y, gy1 = y - g.min.y;  // layout's y is up
            for (int py = static_cast<int>(std::floor(gy0)); py < static_cast<int>(std::ceil(gy1)); ++py)
                for (int pxl = static_cast<int>(std::floor(gx0)); pxl < static_cast<int>(std::ceil(gx1));
                     ++pxl) {
                    // Maps the pixel's centre back into the glyph's atlas rectangle and takes the
                    // nearest texel; its byte serves as the alpha. The clamps below keep rounding
                    // at the atlas border inside the pixel array.
                    const float u = g.uvMin.x + (pxl + 0.5f - gx0) / (gx1 - gx0) * (g.uvMax.x - g.uvMin.x);
                    const float vv = g.uvMin.y + (py + 0.5f - gy0) / (gy1 - gy0) * (g.uvMax.y - g.uvMin.y);
                    const int tx = std::clamp(static_cast<int>(u * font.Width()), 0, font.Width() - 1);
                    const int ty = std::clamp(static_cast<int>(vv * font.Height()), 0, font.Height() - 1);
                    Blend(pxl, py, c, px[static_cast<std::size_t>(ty) * font.Width() + tx] / 255.0f);
                }
        }
    }

    engine::gl::Bitmap image;

  private:
    // A pixel not yet seen in this line is inserted with coverage 0.
    float& Cover(int x, int y) { return cover_[static_cast<std::int64_t>(y) * image.width + x]; }
    engine::gl::FontAtlas font;
    bool fontOk = false;
    std::map<std::int64_t, float> cover_;
};

// A round step for an axis from 0 to top with about `ticks` lines.
double NiceStep(double top, int ticks) {
    const double raw = std::max(top, 1.0) / ticks;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * mag)
            return m * mag;
    return 10 * mag;
}

}  // namespace

engine::gl::Bitmap DrawChart(const std::vector<Summary>& summaries, const std::vector<std::string>& bots,
                             int width, int height) {
    using engine::gl::HAlign;
    using engine::gl::VAlign;
    Canvas cv(width, height);
    std::vector<int> levels;
    for (const Summary& s : summaries)
        if (std::find(levels.begin(), levels.end(), s.level) == levels.end())
            levels.push_back(s.level);
    std::sort(levels.begin(), levels.end());
    // Points into summaries, so the lookup is valid only during this call. When a level and bot
    // occur twice, the later summary replaces the earlier one.
    std::map<std::pair<int, std::string>, const Summary*> at;
    for (const Summary& s : summaries)
        at[{s.level, s.bot}] = &s;

    const float left = 110, right = static_cast<float>(width) - 40;
    const float titleH = 70, legendH = 40, gap = 70;
    // Both panels get the same height, with 60 pixels left below for the level labels. At height
    // 900 that is 330 each: the upper runs from 110 to 440, the lower from 510 to 840.
    const float panelH = (static_cast<float>(height) - titleH - legendH - gap - 60) / 2;
    const float top1 = titleH + legendH, bottom1 = top1 + panelH;
    const float top2 = bottom1 + gap, bottom2 = top2 + panelH;
    const int n = std::max<int>(1, static_cast<int>(levels.size()));
    // Centres level i in one of n equal slots. At width 1400 with ten levels a slot is 125 pixels,
    // and the first centre is at 172.5.
    auto xOf = [&](std::size_t i) { return left + (right - left) * (static_cast<float>(i) + 0.5f) / n; };

    cv.Text("Difficulty curve: win rate and crowd at the boss, per level", static_cast<float>(width) / 2, 34,
            30, kInk, HAlign::Center);
    // Legend.
    float lx = right - 200.0f * static_cast<float>(bots.size()) + 40;
    for (std::size_t b = 0; b < bots.size(); ++b) {
        const Rgb& c = kPalette[b % std::size(kPalette)];
        cv.Line(lx, titleH + 14, lx + 36, titleH + 14, c, 4);
        cv.Disc(lx + 18, titleH + 14, 6, c);
        cv.Text(bots[b] + " bot", lx + 46, titleH + 14, 20, kInk);
        lx += 200;
    }

    auto frame = [&](float top, float bottom, double maxValue, double step, const std::string& unit,
                     const std::string& label) {
        // The small tolerance keeps the topmost grid line when repeated addition lands just above
        // maxValue. Both maxValue and step must be above zero.
        for (double v = 0; v <= maxValue + 1e-9; v += step) {
            const float y = bottom - static_cast<float>(v / maxValue) * (bottom - top);
            cv.Rect(left, y - 0.5f, right, y + 0.5f, kGrid);
            cv.Text(fmt::format("{:g}{}", v, unit), left - 12, y, 17, kInk, HAlign::Right);
        }
        cv.Rect(left, top, left + 1.5f, bottom, kInk);
        cv.Rect(left, bottom - 0.75f, right, bottom + 0.75f, kInk);
        cv.Text(label, left, top - 16, 20, kInk);
        for (std::size_t i = 0; i < levels.size(); ++i)
            cv.Text(std::to_string(levels[i]), xOf(i), bottom + 18, 17, kInk, HAlign::Center);
    };

    // Win rate.
    frame(top1, bottom1, 100, 25, "%", "Win rate per level (%)");
    for (std::size_t b = 0; b < bots.size(); ++b) {
        const Rgb& c = kPalette[b % std::size(kPalette)];
        float px = 0, py = 0;
        bool have = false;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            auto it = at.find({levels[i], bots[b]});
            // A level without a result for this bot is skipped, and the line joins its neighbours
            // directly.
            if (it == at.end())
                continue;
            const float x = xOf(i), y = bottom1 - static_cast<float>(it->second->winRate) * (bottom1 - top1);
            if (have)
                cv.Line(px, py, x, y, c, 3);
            px = x;
            py = y;
            have = true;
        }
        // A second pass, so that the markers lie over all of this bot's line segments.
        for (std::size_t i = 0; i < levels.size(); ++i) {
            auto it = at.find({levels[i], bots[b]});
            if (it != at.end())
                cv.Disc(xOf(i), bottom1 - static_cast<float>(it->second->winRate) * (bottom1 - top1), 5.5f,
                        c);
        }
    }

    // Crowd at the boss.
    double top = 1;
    for (const Summary& s : summaries)
        top = std::max<double>(top, s.crowdP90);
    const double step = NiceStep(top, 5);
    // Rounds the axis up to a whole step so that its top carries a grid line: 230 with step 50
    // gives 250.
    const double maxValue = std::ceil(top / step) * step;
    frame(top2, bottom2, maxValue, step, "",
          "Crowd at the boss per level (median, bar from 10th to 90th percentile)");
    cv.Text("level", (left + right) / 2, bottom2 + 44, 18, kInk, HAlign::Center);
    const float slot = (right - left) / n;
    // The bots share 70 % of a slot, but no bar is wider than 18 pixels.
    const float barW = std::min(18.0f, slot * 0.7f / std::max<std::size_t>(1, bots.size()));
    auto yOf = [&](double v) { return bottom2 - static_cast<float>(v / maxValue) * (bottom2 - top2); };
    for (std::size_t b = 0; b < bots.size(); ++b) {
        const Rgb& c = kPalette[b % std::size(kPalette)];
        // Centres the group of bars on the level: three bots with bars of 18 pixels sit at -22, 0
        // and +22.
        const float shift = (static_cast<float>(b) - (static_cast<float>(bots.size()) - 1) / 2) * (barW + 4);
        for (std::size_t i = 0; i < levels.size(); ++i) {
            auto it = at.find({levels[i], bots[b]});
            if (it == at.end())
                continue;
            const Summary& s = *it->second;
            const float x = xOf(i) + shift;
            // The bar stays at least 1.5 pixels tall, so equal percentiles remain visible.
            cv.Rect(x - barW / 2, yOf(s.crowdP90), x + barW / 2,
                    std::max(yOf(s.crowdP10), yOf(s.crowdP90) + 1.5f), c, 0.35f);
            cv.Rect(x - barW / 2 - 2, yOf(s.crowdMedian) - 1.5f, x + barW / 2 + 2, yOf(s.crowdMedian) + 1.5f,
                    c);
        }
    }
    return cv.image;
}

bool WriteChart(const std::string& path, const std::vector<Summary>& summaries,
                const std::vector<std::string>& bots) {
    return engine::gl::WritePng(path, DrawChart(summaries, bots));
}

}  // namespace sim
