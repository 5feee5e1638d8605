// Graphics modes in the terminal, drawn by libchafa: a sixel, kitty or
// iTerm2 image where the terminal shows one, else chafa's mosaic of
// symbols in colour. The picture keeps the PC's 4:3 shape, as large as the
// terminal allows, centred, with the bottom row left free so that neither
// an image nor the shell prompt after the lesson scrolls its top away.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/terminal_picture.h"
#include "platform/video.h"

namespace lectern {

enum class TerminalGraphics { automatic, sixel, kitty, iterm, symbols };

// "auto", "sixel", "kitty", "iterm" or "symbols"; nullopt for anything else.
std::optional<TerminalGraphics> terminal_graphics_named(std::string_view name);
const char* terminal_graphics_name(TerminalGraphics kind);

// The cells a 4:3 picture takes in a terminal of `size`: the largest that
// fits above the bottom row, centred. A cell of unknown pixel size counts
// as twice as high as wide.
struct CellBox {
    int row = 0, column = 0, rows = 0, columns = 0;
};
CellBox picture_cells(TerminalSize size);

class TerminalImage {
  public:
    // `wanted` automatic: what the terminal named by the environment (TERM
    // and the variables terminals set) shows, as chafa reads it.
    TerminalImage(TerminalGraphics wanted, bool true_colour);
    ~TerminalImage();
    TerminalImage(const TerminalImage&) = delete;
    TerminalImage& operator=(const TerminalImage&) = delete;

    TerminalGraphics kind() const { return kind_; }
    // The escape sequences that show `frame` in its box, from a cleared
    // screen or over the picture drawn before at the same size.
    std::string draw(const Frame& frame, TerminalSize size);

  private:
    struct Chafa;
    TerminalGraphics kind_;
    [[maybe_unused]] bool true_colour_;  // unused where chafa cannot be had
    [[maybe_unused]] Chafa* chafa_;
};

}  // namespace lectern
