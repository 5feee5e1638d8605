// TerminalImage where libchafa cannot be had (the build for Node and the
// browser): a terminal is then shown text modes alone, and a graphics mode
// is named in the middle of the picture's box rather than drawn.
#include <string>

#include "host/terminal_image.h"

namespace lectern {

const ChafaApi* installed_chafa() { return nullptr; }

struct TerminalImage::Chafa {};

TerminalImage::TerminalImage(TerminalGraphics, bool true_colour, ChafaLoader load_chafa)
    : kind_(TerminalGraphics::symbols), true_colour_(true_colour), load_chafa_(load_chafa) {}

TerminalImage::~TerminalImage() = default;

bool TerminalImage::open_chafa() { return false; }

std::string TerminalImage::draw(const Frame& frame, TerminalSize size) {
    if (frame.width <= 0 || frame.height <= 0) return {};
    return picture_notice("(a picture: this build shows no graphics in a terminal)", size);
}

}  // namespace lectern
