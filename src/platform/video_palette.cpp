// The colours of the video adapter: the EGA attribute controller's sixteen
// palette registers, border and colour plane enable, the CGA colour select
// byte that BIOS function 0x0B keeps, and how the monitor of each mode turns
// a 6-bit palette value into light.
#include <algorithm>

#include "platform/bios_data.h"
#include "platform/video.h"

namespace lectern {

namespace {
using PaletteValues = std::array<uint8_t, 16>;

// What the BIOS loads at a mode set. The enhanced display's text modes and
// mode 0x10 take 6-bit rgbRGB values; the 200-line modes drive the monitor
// as a CGA does, with intensity in bit 4; mode 0x0F shows planes 0 (video)
// and 2 (intensity) on a monochrome display.
constexpr PaletteValues kEnhancedPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                            0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr PaletteValues kRgbiPalette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
constexpr PaletteValues kMonochromePalette = {0x00, 0x08, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00,
                                              0x00, 0x08, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00};

enum class Monitor { enhanced, rgbi, monochrome };

Monitor monitor_for(uint8_t mode) {
    switch (mode) {
        case 4:
        case 5:
        case 6:
        case 0x0D:
        case 0x0E:
            return Monitor::rgbi;
        case 0x0F:
            return Monitor::monochrome;
        default:
            return Monitor::enhanced;
    }
}

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// 6-bit rgbRGB: bits 0-2 the two-thirds blue, green and red, bits 3-5 the
// one-third ones.
uint32_t enhanced_rgb(uint8_t value) {
    auto level = [&](int primary, int secondary) {
        return uint32_t((value >> primary & 1) * 0xAA + (value >> secondary & 1) * 0x55);
    };
    return rgb(level(2, 5), level(1, 4), level(0, 3));
}

// RGBI: bits 0-2 blue, green, red, bit 4 intensity. The monitor shows dark
// yellow as brown by halving its green.
uint32_t rgbi_rgb(uint8_t value) {
    const bool r = value & 4, g = value & 2, b = value & 1, intense = value & 0x10;
    const uint32_t add = intense ? 0x55 : 0;
    const uint32_t green = (g && r && !b && !intense) ? 0x55 : (g ? 0xAA : 0) + add;
    return rgb((r ? 0xAA : 0) + add, green, (b ? 0xAA : 0) + add);
}

// Monochrome display: bit 3 video, bit 4 intensity.
uint32_t monochrome_rgb(uint8_t value) {
    const bool video = value & 0x08, intense = value & 0x10;
    if (video) return intense ? 0xFFFFFF : 0xAAAAAA;
    return intense ? 0x555555 : 0x000000;
}

// A CGA colour number 0-15 (IRGB) as an RGBI palette value.
uint8_t rgbi_value(uint8_t colour) { return uint8_t((colour & 7) | ((colour & 8) << 1)); }
}  // namespace

uint32_t VideoAdapter::colour_rgb(uint8_t index) const {
    const uint8_t value = palette_[index & plane_enable_ & 15];
    switch (monitor_for(mode())) {
        case Monitor::rgbi:
            return rgbi_rgb(value);
        case Monitor::monochrome:
            return monochrome_rgb(value);
        default:
            return enhanced_rgb(value);
    }
}

void VideoAdapter::load_default_palette() {
    border_ = 0;
    attribute_expects_data_ = false;
    plane_enable_ = mode() == 0x0F ? 0x05 : 0x0F;
    switch (monitor_for(mode())) {
        case Monitor::rgbi:
            palette_ = kRgbiPalette;
            break;
        case Monitor::monochrome:
            palette_ = kMonochromePalette;
            break;
        default:
            palette_ = kEnhancedPalette;
            break;
    }
    load_cga_palette();
}

// In the CGA graphics modes the EGA BIOS programs the palette registers from
// the colour select byte: in modes 4 and 5 register 0 is the background and
// registers 1-3 palette 0 (green, red, brown) or 1 (cyan, magenta, white),
// intense when bit 4 is set; mode 5 on an RGB monitor shows cyan, red and
// white, because the colour burst it turns off selects no palette there. In
// mode 6 register 1 is the foreground colour on black.
void VideoAdapter::load_cga_palette() {
    const uint8_t select = bda8(bda::kPalette);
    if (mode() == 6) {
        palette_[0] = 0;
        palette_[1] = rgbi_value(select & 0x0F);
        return;
    }
    if (mode() != 4 && mode() != 5) return;
    const bool black_and_white = bda8(bda::kModeControl) & 0x04;
    const uint8_t intense = select & 0x10;
    static constexpr uint8_t kPalettes[3][3] = {{2, 4, 6}, {3, 5, 7}, {3, 4, 7}};
    const uint8_t* colours = kPalettes[black_and_white ? 2 : (select & 0x20) ? 1 : 0];
    palette_[0] = rgbi_value(select & 0x0F);
    for (int i = 0; i < 3; ++i) palette_[i + 1] = uint8_t(colours[i] | intense);
}

void VideoAdapter::set_cga_palette(uint8_t bh, uint8_t bl) {
    // The BIOS keeps the CGA colour select register in 0040:0066: bits 0-3
    // the background/border colour, bit 4 the intense palette, bit 5 the
    // palette of modes 4 and 5.
    uint8_t select = bda8(bda::kPalette);
    if (bh == 0) {
        select = uint8_t((select & 0xE0) | (bl & 0x1F));
    } else {
        select = uint8_t((select & ~0x20) | ((bl & 1) << 5));
    }
    set_bda8(bda::kPalette, select);
    if (bh == 0) border_ = rgbi_value(bl & 0x0F);
    load_cga_palette();
}

void VideoAdapter::set_palette_register(uint8_t index, uint8_t value) { palette_[index & 15] = uint8_t(value & 0x3F); }

void VideoAdapter::set_border(uint8_t value) { border_ = uint8_t(value & 0x3F); }

void VideoAdapter::set_all_palette_registers(const uint8_t* values17) {
    for (int i = 0; i < 16; ++i) palette_[i] = uint8_t(values17[i] & 0x3F);
    border_ = uint8_t(values17[16] & 0x3F);
}

// Port 0x3C0: an index byte (bits 0-4), then a data byte for that register:
// 0-15 the palette, 0x11 the border (overscan), 0x12 the colour plane enable.
void VideoAdapter::write_attribute_port(uint8_t value) {
    if (!attribute_expects_data_) {
        attribute_index_ = value;
        attribute_expects_data_ = true;
        return;
    }
    attribute_expects_data_ = false;
    const uint8_t index = attribute_index_ & 0x1F;
    if (index < 16) {
        palette_[index] = uint8_t(value & 0x3F);
    } else if (index == 0x11) {
        border_ = uint8_t(value & 0x3F);
    } else if (index == 0x12) {
        plane_enable_ = uint8_t(value & 0x0F);
    }
}

// Port 0x3DA: programs poll it for the retrace, so it must change from read
// to read: bit 0 (display disabled) every other read, bit 3 (vertical
// retrace) for two reads in eight. Reading it also resets the attribute
// controller to expect an index.
uint8_t VideoAdapter::read_input_status() {
    attribute_expects_data_ = false;
    const uint32_t phase = status_reads_++ % 8;
    const bool retrace = phase >= 6;
    return uint8_t(((phase & 1) || retrace ? 0x01 : 0x00) | (retrace ? 0x08 : 0x00));
}

}  // namespace lectern
