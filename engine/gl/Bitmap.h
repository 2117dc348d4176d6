#pragma once
/// Pixels in memory and PNG files (stb_image_write). No GL.
#include <cstdint>
#include <string>
#include <vector>

namespace engine::gl {

/// RGBA, 8 bits a channel, top row first.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    std::uint32_t Pixel(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
               static_cast<std::uint32_t>(p[2]) << 8 | p[3];
    }
};

/// Encodes an image as PNG.
std::string EncodePng(const Bitmap& image);
/// Writes an image as a PNG file: a regular file atomically (readers see the old file or the whole
/// new one), a device, pipe or "-" straight (engine/core/OutputFile.h).
/// False with an error line on failure.
bool WritePng(const std::string& path, const Bitmap& image);

}  // namespace engine::gl
