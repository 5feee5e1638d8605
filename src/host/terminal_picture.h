// What the terminal host shows for the virtual PC's text modes: the text
// page cell for cell. (Graphics modes are pictures: terminal_image.)
#pragma once
#include <cstdint>

#include "host/terminal_screen.h"
#include "platform/video.h"

namespace lectern {

struct TerminalSize {
    int rows = 25, columns = 80;
    int cell_width = 0, cell_height = 0;  // in pixels; 0 when the terminal does not say
};

class TerminalView {
  public:
    // The displayed text page with its colours (the blink bit shown as a
    // bright background) and the BIOS cursor of that page, centred across
    // a wider terminal. A terminal that is too small gets the part of the
    // screen around the cursor and, on its last line, a notice saying so
    // (unless `notice` is false: the last screen left after the run).
    TermPicture text(const VideoAdapter& video, TerminalSize size, bool notice = true);

  private:
    int origin_row_ = 0, origin_column_ = 0;
};

}  // namespace lectern
