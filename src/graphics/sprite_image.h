// Drawing a SpriteImage straight into display memory: by exclusive-or on
// the CGA (so a second draw removes it), by copy or exclusive-or through the
// EGA's planes and latches.
#pragma once
#include <cstdint>

#include "platform/machine.h"

namespace lectern {

constexpr uint16_t kSpriteImageBytes = 2048;
constexpr uint16_t kCgaSegment = 0xB800;

struct SpriteDraw {
    uint16_t source_segment = 0, source_offset = 0;  // the SpriteImage
    int shape = 1;                                   // which cells of the CGA sheet; ignored on the EGA
    int16_t x = 0, y = 0;                            // top-left pixel
    int video_mode = 4;
    int xor_mode = 0;  // 0 or 0x80; only the EGA looks at it
    // Every EGA byte through the card's write path, as a program would write
    // it (the direct plane writes are checked against this).
    bool byte_by_byte = false;
};

void draw_sprite(Machine& machine, const SpriteDraw& sprite);

}  // namespace lectern
