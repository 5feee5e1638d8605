// PNG encoding of rendered frames through libpng's simplified API. libpng
// (and zlib behind it) is opened the first time a picture is written, so
// that the runs that write none start without mapping them.
#include "host/png_writer.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/shared_library.h"

namespace lectern {

namespace {

struct PngApi {
    decltype(&::png_image_write_to_file) image_write_to_file = nullptr;
    decltype(&::png_image_free) image_free = nullptr;
};

const PngApi* open_png() {
    void* library = open_library({"libpng16.so.16", "libpng16.so", "libpng.so"});
    if (library == nullptr) return nullptr;
    static PngApi api;
    if (look_up(library, "png_image_write_to_file", api.image_write_to_file) &&
        look_up(library, "png_image_free", api.image_free))
        return &api;
    dlclose(library);
    return nullptr;
}

const PngApi* png_api() {
    static const PngApi* const api = open_png();
    return api;
}

}  // namespace

bool write_png(const std::string& path, const Frame& frame, std::string* error) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.rgb.size() != size_t(frame.width) * size_t(frame.height) * 3) {
        if (error) *error = "no picture to write";
        return false;
    }
    const PngApi* png = png_api();
    if (png == nullptr) {
        if (error) *error = "libpng, which writes PNG files, cannot be opened";
        return false;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(frame.width);
    image.height = png_uint_32(frame.height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png->image_write_to_file(&image, path.c_str(), 0, frame.rgb.data(), 0, nullptr) != 0;
    if (!written && error) *error = image.message;
    png->image_free(&image);
    return written;
}

bool write_numbered_png(const std::string& stem, const Frame& frame, std::string* name, std::string* error) {
    for (int number = 1; number <= 9999; ++number) {
        char candidate[32];
        std::snprintf(candidate, sizeof candidate, "-%03d.png", number);
        const std::string path = stem + candidate;
        // Claimed with O_EXCL, so that two lessons saving at once cannot
        // both take the same name.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            *error = std::strerror(errno);
            return false;
        }
        ::close(fd);
        if (!write_png(path, frame, error)) {
            ::unlink(path.c_str());
            return false;
        }
        *name = path;
        return true;
    }
    *error = "every numbered name is taken";
    return false;
}

}  // namespace lectern
