// What the terminal host shows for the virtual PC's display: the text page
// cell for cell, or a graphics picture drawn with half blocks.
#pragma once
#include <cstdint>

#include "host/terminal_screen.h"
#include "platform/video.h"

namespace lectern {

struct TerminalSize {
    int rows = 25, columns = 80;
};

class TerminalView {
  public:
    // The displayed text page with its colours (the blink bit shown as a
    // bright background) and the BIOS cursor of that page. A terminal that
    // is too small gets the part of the screen around the cursor and, on
    // its last line, a notice saying so.
    TermPicture text(const VideoAdapter& video, TerminalSize size);
    // A graphics picture scaled to the largest 4:3 area of the terminal,
    // each cell two pixels high (the upper half block in the top pixel's
    // colour on the bottom pixel's colour).
    static TermPicture graphics(const Frame& frame, TerminalSize size);

  private:
    int origin_row_ = 0, origin_column_ = 0;
};

}  // namespace lectern
