// The diffing ANSI renderer of the terminal host. It keeps what it last
// drew and turns the next picture into the escape sequences that change
// only the cells that differ, then places and shapes the cursor.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lectern {

// One terminal cell: a Unicode glyph in two colours (0xRRGGBB).
struct TermCell {
    char32_t glyph = U' ';
    uint32_t fg = 0xAAAAAA, bg = 0x000000;
    bool operator==(const TermCell&) const = default;
};

struct TermCursor {
    bool visible = false;
    int row = 0, column = 0;
    bool block = false;  // else an underline
    bool operator==(const TermCursor&) const = default;
};

// What the terminal should show, from its top row.
struct TermPicture {
    int width = 0, height = 0;
    int left = 0;  // the terminal column of the picture's first column
    std::vector<TermCell> cells;  // row by row
    TermCursor cursor;
    TermCell& at(int row, int column) { return cells[size_t(row) * size_t(width) + size_t(column)]; }
    const TermCell& at(int row, int column) const { return cells[size_t(row) * size_t(width) + size_t(column)]; }
};

enum class ColourDepth { Ansi16, TrueColour };

// The nearest of the 16 PC colours (0-15) to `rgb`, and a PC colour's RGB.
int nearest_pc_colour(uint32_t rgb);
uint32_t pc_colour_rgb(int index);

class TerminalScreen {
  public:
    explicit TerminalScreen(ColourDepth depth) : depth_(depth) {}

    // The sequences that make the terminal show `picture`; empty when it
    // already does.
    std::string update(const TermPicture& picture);
    // The terminal no longer shows what was drawn (it was resized, or a
    // shell command used it): the next update clears it and draws all.
    void invalidate() { drawn_ = TermPicture{}; valid_ = false; }
    // Hand the terminal back: colours reset, the cursor shown in its usual
    // shape at the start of `row` (0-based; from shown_height(), say), so
    // that a shell prompt appears under the lesson's last screen; on the
    // last of `terminal_rows` it goes one line further down.
    std::string leave(int row, int terminal_rows) const;
    int drawn_height() const { return drawn_.height; }
    // The rows down to the last one that shows anything (a character, or
    // a colour other than black): the blank rows below are free for the
    // shell's prompt after the run.
    int shown_height() const;

  private:
    void set_pen(std::string& out, const TermCell& cell);
    ColourDepth depth_;
    TermPicture drawn_;
    bool valid_ = false;
    bool pen_known_ = false;
    uint32_t pen_fg_ = 0, pen_bg_ = 0;
};

}  // namespace lectern
