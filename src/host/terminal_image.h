// Graphics modes in the terminal, drawn by libchafa: a sixel, kitty or
// iTerm2 image where the terminal shows one, else chafa's mosaic of
// symbols in colour. The picture keeps the PC's 4:3 shape, as large as the
// terminal allows, centred, with the bottom row left free so that neither
// an image nor the shell prompt after the lesson scrolls its top away.
#pragma once
#include <memory>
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

// Where no picture can be drawn: the escape sequences that write `notice`
// in the middle of the picture's box instead.
std::string picture_notice(std::string_view notice, TerminalSize size);

// libchafa's functions (host/chafa_api.h), and how they are had: the
// library installed on this machine, opened on the first call, or null
// where it cannot be opened (always in the build without chafa).
struct ChafaApi;
using ChafaLoader = const ChafaApi* (*)();
const ChafaApi* installed_chafa();

class TerminalImage {
  public:
    // `wanted` automatic: what the terminal named by the environment (TERM
    // and the variables terminals set) shows, as chafa reads it. chafa is
    // loaded through `load_chafa` only when the first picture is drawn, so
    // that a lesson in text modes never maps it.
    TerminalImage(TerminalGraphics wanted, bool true_colour, ChafaLoader load_chafa = installed_chafa);
    ~TerminalImage();
    TerminalImage(const TerminalImage&) = delete;
    TerminalImage& operator=(const TerminalImage&) = delete;

    // What is drawn, once the first picture has been: symbols too where
    // chafa is missing (a notice stands still in the box).
    TerminalGraphics kind() const { return kind_; }
    // The escape sequences that show `frame` in its box, from a cleared
    // screen or over the picture drawn before at the same size; without
    // chafa, a notice that names the missing library.
    std::string draw(const Frame& frame, TerminalSize size);

  private:
    struct Chafa;
    // Loads chafa and settles kind_ on the first call; false without it.
    bool open_chafa();
    TerminalGraphics kind_;
    [[maybe_unused]] bool true_colour_;  // unused where chafa cannot be had
    [[maybe_unused]] ChafaLoader load_chafa_;
    bool chafa_tried_ = false;
    std::unique_ptr<Chafa> chafa_;
};

}  // namespace lectern
