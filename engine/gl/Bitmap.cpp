/*
 * Encodes a bitmap to PNG bytes in memory, then hands the finished bytes to the output file
 * writer, so an image that cannot be encoded leaves the path untouched.
 */
#include "engine/gl/Bitmap.h"

#include "engine/core/Log.h"
#include "engine/core/OutputFile.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine::gl {

std::string EncodePng(const Bitmap& image) {
    std::string out;
    // The encoder reads width * height * 4 bytes unchecked, so the buffer must match exactly: 2x3
    // pixels need 24.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return out;
    auto sink = [](void* ctx, void* data, int size) {
        static_cast<std::string*>(ctx)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
    };
    // Rows are packed, hence the stride of width * 4.
    if (!stbi_write_png_to_func(sink, &out, image.width, image.height, 4, image.rgba.data(), image.width * 4))
        out.clear();
    return out;
}

bool WritePng(const std::string& path, const Bitmap& image) {
    std::string png = EncodePng(image);
    // A PNG has at least its signature, so empty means failure.
    if (png.empty()) {
        Log::Errorf("PNG of {}x{} cannot be encoded for '{}'", image.width, image.height, path);
        return false;
    }
    std::string why;
    if (!WriteOutputFile(path, png, why)) {
        Log::Errorf("PNG '{}' cannot be written: {}", path, why);
        return false;
    }
    return true;
}

}  // namespace engine::gl
