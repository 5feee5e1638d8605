// The character ROMs: the video card's fonts and the system ROM's 8 x 8 table.
#include "platform/rom_font.h"

namespace lectern {

const uint8_t* card_font(int cell_height) {
    switch (cell_height) {
        case 14:
            return font_data::kCardFont8x14;
        case 16:
            return font_data::kCardFont8x16;
        default:
            return font_data::kCardFont8x8;
    }
}

int card_font_height(int cell_height) { return cell_height == 14 || cell_height == 16 ? cell_height : 8; }

void install_rom_font(Memory& memory) {
    memory.write_block(kRomFontSegment, kRomFontTableOffset, font_data::kCardFont8x8, kRomFontBytes);
    memory.write_block(kRomFontSegment, kRomHighFontOffset, font_data::kCardFont8x8 + kRomFontBytes,
                       kRomFontBytes);
}

}  // namespace lectern
