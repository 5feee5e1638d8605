// TerminalImage where libchafa cannot be had (the build for Node and the
// browser): a terminal is then shown text modes alone, and a graphics mode
// is named in the middle of the picture's box rather than drawn.
#include <algorithm>
#include <string>

#include "host/terminal_image.h"

namespace lectern {

struct TerminalImage::Chafa {};

TerminalImage::TerminalImage(TerminalGraphics, bool true_colour)
    : kind_(TerminalGraphics::symbols), true_colour_(true_colour), chafa_(nullptr) {}

TerminalImage::~TerminalImage() = default;

std::string TerminalImage::draw(const Frame& frame, TerminalSize size) {
    static const std::string notice = "(a picture: this build shows no graphics in a terminal)";
    std::string out;
    if (frame.width <= 0 || frame.height <= 0) return out;
    const CellBox box = picture_cells(size);
    const int row = box.row + box.rows / 2;
    const int column = box.column + std::max(0, (box.columns - int(notice.size())) / 2);
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    out += notice.substr(0, size_t(std::max(0, size.columns - column)));
    return out;
}

}  // namespace lectern
