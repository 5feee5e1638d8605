// PNG files of the screen (--screenshot): one PNG pixel per pixel of a
// rendered frame, 8-bit RGB.
#pragma once
#include <string>

#include "platform/video.h"

namespace lectern {

// Writes `frame` to `path`; false (with the reason in `error`) when the file
// cannot be written or the frame is empty.
bool write_png(const std::string& path, const Frame& frame, std::string* error);

}  // namespace lectern
