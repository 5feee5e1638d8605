/*
 * Maps graphics mode names to and from TerminalGraphics, and works out where in the terminal a 4:3
 * picture, or a notice standing in for it, is placed. picture_cells sizes the box in pixels and
 * then rounds it to whole cells, and picture_notice centres its text in that same box.
 */
#include "host/terminal_image.h"

#include <algorithm>

namespace lectern {

std::optional<TerminalGraphics> terminal_graphics_named(std::string_view name) {
    // Walks the five kinds through terminal_graphics_name, so both directions share one spelling
    // of each name.
    for (TerminalGraphics kind :
         {TerminalGraphics::automatic, TerminalGraphics::sixel, TerminalGraphics::kitty,
          TerminalGraphics::iterm, TerminalGraphics::symbols})
        if (name == terminal_graphics_name(kind)) return kind;
    return std::nullopt;
}

const char* terminal_graphics_name(TerminalGraphics kind) {
    switch (kind) {
        case TerminalGraphics::sixel:
            return "sixel";
        case TerminalGraphics::kitty:
            return "kitty";
        case TerminalGraphics::iterm:
            return "iterm";
        case TerminalGraphics::symbols:
            return "symbols";
        // Reached by automatic, which is named "auto".
        default:
            return "auto";
    }
}

CellBox picture_cells(TerminalSize size) {
    const bool known = size.cell_width > 0 && size.cell_height > 0;
    const int cell_w = known ? size.cell_width : 1, cell_h = known ? size.cell_height : 2;
    // The bottom row is kept free whenever there is more than one row.
    const int rows = std::max(1, size.rows > 1 ? size.rows - 1 : size.rows);
    const int columns = std::max(1, size.columns);
    // In pixels: the largest 4:3 box in the space, then whole cells of it.
    const long space_w = long(columns) * cell_w, space_h = long(rows) * cell_h;
    // Example: 80x24 with unknown cell size gives cells of 1x2 and 23 rows, so the space is 80x46
    // and box_h = min(46, 60) = 46, box_w = 61. That is 61 columns and 23 rows, at column 9 and
    // row 0.
    const long box_h = std::min(space_h, space_w * 3 / 4), box_w = box_h * 4 / 3;
    CellBox box;
    // Adding half a cell rounds to the nearest whole cell.
    box.columns = std::clamp(int((box_w + cell_w / 2) / cell_w), 1, columns);
    box.rows = std::clamp(int((box_h + cell_h / 2) / cell_h), 1, rows);
    box.column = (columns - box.columns) / 2;
    box.row = (rows - box.rows) / 2;
    return box;
}

std::string picture_notice(std::string_view notice, TerminalSize size) {
    const CellBox box = picture_cells(size);
    const int row = box.row + box.rows / 2;
    const int column = box.column + std::max(0, (box.columns - int(notice.size())) / 2);
    // The cursor position sequence counts rows and columns from 1.
    std::string out = "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    // The notice is cut off at the terminal's right edge.
    out += notice.substr(0, size_t(std::max(0, size.columns - column)));
    return out;
}

}  // namespace lectern
