// The end-of-run dumps of the display: the text page as UTF-8 lines
// (--dump-screen), its cells in hex (--dump-cells) and raw display memory
// (--dump-video).
#pragma once
#include <string>

#include "platform/video.h"

namespace lectern {

// The displayed text page, one line per row with trailing blanks removed,
// code page 437 as UTF-8 and code 0 as a blank; empty in graphics modes.
std::string screen_text(const VideoAdapter& video);
// One line per row; each cell as "ccaa" (character, attribute) in
// lower-case hex, cells separated by single blanks. Empty in graphics modes.
std::string screen_cells(const VideoAdapter& video);
// The bytes of display memory as --dump-video writes them.
std::string video_memory(const VideoAdapter& video);

// Writes `bytes` to `path` ("-": standard output); false when it cannot.
bool write_file(const std::string& path, const std::string& bytes);

}  // namespace lectern
