// The picture of the display as a user sees it, for screenshots: graphics
// modes one pixel per screen pixel, text modes in the character cell of a
// VGA-era card at 640 pixels across.
#pragma once
#include "platform/video.h"

namespace lectern {

// The cell height text modes are shown in: 14 when the BIOS set up the
// EGA's 14-line cell, else the 16 lines of a VGA-era card.
int shown_cell_height(const VideoAdapter& video);

// Text modes: 640 x 400 (or 350) with the 8 x 16 (8 x 14) font, a
// 40-column screen's pixels doubled across as the card doubles them.
Frame screen_picture(const VideoAdapter& video);

}  // namespace lectern
