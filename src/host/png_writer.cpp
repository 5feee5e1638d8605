// PNG encoding of rendered frames through libpng's simplified API.
#include "host/png_writer.h"

#include <png.h>

namespace lectern {

bool write_png(const std::string& path, const Frame& frame, std::string* error) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgb.size() != size_t(frame.width) * size_t(frame.height) * 3) {
        if (error) *error = "no picture to write";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(frame.width);
    image.height = png_uint_32(frame.height);
    image.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&image, path.c_str(), 0, frame.rgb.data(), 0, nullptr) != 0;
    if (!written && error) *error = image.message;
    png_image_free(&image);
    return written;
}

}  // namespace lectern
