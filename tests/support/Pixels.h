#pragma once
// Reading a rendered picture in screen coordinates, for the tests that judge what a player sees.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/gl/Bitmap.h"
#include "engine/ui/RectTransform.h"

namespace testsupport {

struct Rgb {
    int r, g, b;
};

/// The pixel at screen point (x, y): screen coordinates start at the bottom left, while a bitmap
/// holds its top row first.
inline Rgb PixelAt(const engine::gl::Bitmap& img, int x, int yFromBottom) {
    const std::uint8_t* p =
        &img.rgba[(static_cast<std::size_t>(img.height - 1 - yFromBottom) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}

/// Pixels of a screen rectangle, clipped to the picture, that match.
inline int CountIn(const engine::gl::Bitmap& img, const engine::Rect& r,
                   const std::function<bool(Rgb)>& match) {
    int n = 0;
    const int x0 = std::max(0, static_cast<int>(r.x)),
              x1 = std::min(img.width, static_cast<int>(r.x + r.width));
    const int y0 = std::max(0, static_cast<int>(r.y)),
              y1 = std::min(img.height, static_cast<int>(r.y + r.height));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += match(PixelAt(img, x, y)) ? 1 : 0;
    return n;
}

/// Share of the pixels inside a screen rectangle, less a pixel at each edge (where a neighbour's
/// edge may bleed in), that match; 0 for a rectangle off the picture.
inline double ShareIn(const engine::gl::Bitmap& img, const engine::Rect& r,
                      const std::function<bool(Rgb)>& match) {
    int in = 0, hit = 0;
    for (int y = static_cast<int>(r.y) + 1; y < static_cast<int>(r.y + r.height) - 1; ++y)
        for (int x = static_cast<int>(r.x) + 1; x < static_cast<int>(r.x + r.width) - 1; ++x) {
            if (x < 0 || y < 0 || x >= img.width || y >= img.height)
                continue;
            ++in;
            hit += match(PixelAt(img, x, y)) ? 1 : 0;
        }
    return in ? static_cast<double>(hit) / in : 0;
}

}  // namespace testsupport
