// PNG files of the screen (--screenshot): one PNG pixel per pixel of a
// rendered frame, 8-bit RGB.
#pragma once
#include <string>

#include "platform/video.h"

namespace lectern {

// Writes `frame` to `path`; false (with the reason in `error`) when the file
// cannot be written or the frame is empty.
bool write_png(const std::string& path, const Frame& frame, std::string* error);

// Writes `frame` under the first free name STEM-001.png, STEM-002.png, ...
// in the current directory (never over a file that is there); the name in
// *name, or false and the reason in *error.
bool write_numbered_png(const std::string& stem, const Frame& frame, std::string* name, std::string* error);

}  // namespace lectern
