/*
 * Tests how VideoAdapter turns video memory into an RGB Frame, and how screen_picture and
 * write_png build on it. RenderTest gives each test its own Memory with the ROM font installed and
 * an adapter on that memory. Pixels are read back as 0xRRGGBB through the pixel helper. The tests
 * cover colours in each mode, text cells drawn from the font of a chosen cell height, the
 * displayed page, palette decoding, CGA palettes and the fonts themselves.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "host/png_writer.h"
#include "host/screen_picture.h"
#include "platform/rom_font.h"
#include "platform/video.h"

namespace lectern {
namespace {

// The 16 colours as 0xRRGGBB in the card's colour order; colour 6 is brown, 0xAA5500, not dark
// yellow.
constexpr std::array<uint32_t, 16> kStandardColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

uint32_t pixel(const Frame& frame, int x, int y) {
    // Frames hold 3 bytes per pixel, row after row of width pixels with no padding between rows.
    const uint8_t* at = frame.rgb.data() + (size_t(y) * size_t(frame.width) + size_t(x)) * 3;
    return uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | at[2];
}

class RenderTest : public ::testing::Test {
  protected:
    // Runs after memory and video are built, and before any test draws text with the font.
    RenderTest() { install_rom_font(memory); }
    void put_cell(int row, int column, uint8_t code, uint8_t attribute) {
        // Moves the cursor on the displayed page and writes the cell there once, so cells land on
        // whatever page is shown.
        video.set_cursor(video.display_page(), uint8_t(row), uint8_t(column));
        video.write_char_attr(code, attribute, video.display_page(), 1);
    }
    Memory memory;
    VideoAdapter video{memory};
};

TEST_F(RenderTest, EveryModeShowsTheSixteenStandardColoursByDefault) {
    for (uint8_t mode : {0x0D, 0x0E, 0x10}) {
        video.set_mode(mode);
        // Pixel c of row 7 gets colour c, so frame column c must show standard colour c.
        for (uint8_t c = 0; c < 16; ++c) video.write_pixel(uint16_t(c), 7, c);
        const Frame frame = video.render();
        ASSERT_EQ(frame.width, video.width_pixels());
        ASSERT_EQ(frame.height, video.height_pixels());
        for (int c = 0; c < 16; ++c) EXPECT_EQ(pixel(frame, c, 7), kStandardColours[c]) << int(mode) << " " << c;
    }
    for (uint8_t mode : {1, 3}) {
        video.set_mode(mode);
        for (int c = 0; c < 16; ++c) {
            put_cell(0, c, 219, uint8_t(c));       // full block: the foreground
            put_cell(1, c, ' ', uint8_t(c << 4));  // blank: the background, blink as bright
        }
        const Frame frame = video.render();
        for (int c = 0; c < 16; ++c) {
            // Cells are 8 pixels wide, so x = c × 8 + 3 lies inside cell c; with 8-line cells y 4
            // is in row 0 and y 12 is in row 1.
            EXPECT_EQ(pixel(frame, c * 8 + 3, 4), kStandardColours[c]) << int(mode) << " " << c;
            EXPECT_EQ(pixel(frame, c * 8 + 3, 12), kStandardColours[c]) << int(mode) << " " << c;
        }
    }
}

TEST_F(RenderTest, TextCellsUseTheFontOfTheCellHeight) {
    struct Case {
        uint8_t mode;
        int cell_height, width, height;
    };
    // The frame is 25 rows of the cell height tall; height 12 uses the 8-line font, so that case
    // is 25 × 8 = 200 lines.
    for (const Case& c : {Case{1, 8, 320, 200}, Case{3, 8, 640, 200}, Case{3, 14, 640, 350}, Case{1, 16, 320, 400},
                          Case{3, 12, 640, 200}}) {
        video.set_mode(c.mode);
        // Yellow on blue (0x1E) in the bottom right cell; each font row is compared bit by bit,
        // the high bit leftmost.
        put_cell(24, video.columns() - 1, 'g', 0x1E);
        const Frame frame = video.render(c.cell_height);
        ASSERT_EQ(frame.width, c.width);
        ASSERT_EQ(frame.height, c.height);
        // h is the height of the font actually drawn, for example 200 / 25 = 8 in the height-12
        // case.
        const int h = c.height / 25;
        const uint8_t* g = card_font(h) + 'g' * h;
        for (int line = 0; line < h; ++line)
            for (int bit = 0; bit < 8; ++bit)
                ASSERT_EQ(pixel(frame, c.width - 8 + bit, c.height - h + line),
                          (g[line] << bit) & 0x80 ? 0xFFFF55u : 0x0000AAu)
                    << int(c.mode) << " " << h;
    }
}

TEST_F(RenderTest, TheDisplayedPageIsShown) {
    video.set_mode(3);
    // put_cell writes to the displayed page, so its cell shows while page 2 is selected; page 0 is
    // still blank.
    video.select_page(2);
    put_cell(0, 0, 219, 0x0C);
    EXPECT_EQ(pixel(video.render(), 0, 0), 0xFF5555u);
    video.select_page(0);
    EXPECT_EQ(pixel(video.render(), 0, 0), 0x000000u);

    video.set_mode(0x0D);
    video.ega().plane(1)[0x2000] = 0x80;  // page 1, first pixel, colour 2
    // Page 0 is shown by default and its first byte is still zero, so the pixel is black until
    // page 1 is selected.
    EXPECT_EQ(pixel(video.render(), 0, 0), 0x000000u);
    video.select_page(1);
    EXPECT_EQ(pixel(video.render(), 0, 0), 0x00AA00u);
}

// Palette values are 6-bit rgbRGB on the enhanced display (text modes, mode
// 0x10); the 200-line modes drive it as RGBI with intensity in bit 4; mode
// 0x0F shows planes 0 and 2 on a monochrome display.
TEST_F(RenderTest, PaletteRegistersAreDecodedAsTheModesMonitorDoes) {
    struct Case {
        uint8_t mode;
        uint8_t value;
        uint32_t rgb;
    };
    // In mode 3, 0x3C sets r, g, b and R: red from both bits is 0xFF, green and blue from one low
    // bit each are 0x55, giving 0xFF5555. In mode 0x0D the value is read as RGBI instead, so 0x14
    // is intense red and 0x06, red and green, is brown.
    for (const Case& c : {Case{3, 0x3C, 0xFF5555}, Case{3, 0x14, 0xAA5500}, Case{3, 0x09, 0x0000FF},
                          Case{0x10, 0x24, 0xFF0000}, Case{0x0D, 0x14, 0xFF5555}, Case{0x0D, 0x06, 0xAA5500},
                          Case{0x0E, 0x3F, 0xFFFFFF}, Case{4, 0x02, 0x00AA00}}) {
        video.set_mode(c.mode);
        video.set_palette_register(1, c.value);
        EXPECT_EQ(video.colour_rgb(1), c.rgb) << int(c.mode) << " " << int(c.value);
    }
    video.set_mode(0x0F);
    // Plane 1 is not shown, so colour 2 is black and 3 looks like 1; plane 2 gives white whether
    // plane 0 is set or not, as colours 4 and 5 show.
    const uint32_t expected[] = {0x000000, 0xAAAAAA, 0x000000, 0xAAAAAA, 0xFFFFFF, 0xFFFFFF};
    for (uint8_t c = 0; c < 6; ++c) video.write_pixel(uint16_t(c), 0, c);
    const Frame frame = video.render();
    for (int c = 0; c < 6; ++c) EXPECT_EQ(pixel(frame, c, 0), expected[c]) << c;
}

TEST_F(RenderTest, CgaPalettesFollowFunction0BAndTheMode) {
    struct Step {
        uint8_t mode;
        int bh, bl;  // bh < 0: only set the mode
        std::array<uint32_t, 4> colours;
    };
    // The steps run in order on one adapter, so each palette call acts on the mode and colours the
    // step before left.
    const Step steps[] = {
        {4, -1, 0, {0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},  // the BIOS default: palette 1, intense
        {4, 1, 0, {0x000000, 0x55FF55, 0xFF5555, 0xFFFF55}},
        {4, 0, 0x01, {0x0000AA, 0x00AA00, 0xAA0000, 0xAA5500}},  // blue background, not intense
        {4, 1, 1, {0x0000AA, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
        {4, 0, 0x1C, {0xFF5555, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
        {5, -1, 0, {0x000000, 0x55FFFF, 0xFF5555, 0xFFFFFF}},  // mode 5: cyan, red, white
        {6, -1, 0, {0x000000, 0xFFFFFF, 0, 0}},
        {6, 0, 0x04, {0x000000, 0xAA0000, 0, 0}},  // mode 6: the foreground colour
    };
    for (const Step& step : steps) {
        // The mode is set only when bh < 0; the palette steps keep the mode of the step before
        // them.
        if (step.bh < 0) video.set_mode(step.mode);
        if (step.bh >= 0) video.set_cga_palette(uint8_t(step.bh), uint8_t(step.bl));
        const int colours = step.mode == 6 ? 2 : 4;
        for (int c = 0; c < colours; ++c) video.write_pixel(uint16_t(c), 199, uint8_t(c));
        const Frame frame = video.render();
        ASSERT_EQ(frame.width, step.mode == 6 ? 640 : 320);
        ASSERT_EQ(frame.height, 200);
        for (int c = 0; c < colours; ++c)
            EXPECT_EQ(pixel(frame, c, 199), step.colours[c]) << int(step.mode) << " " << step.bh << "," << step.bl;
    }
    // The last step, bh 0 with bl 0x04 in mode 6, leaves 4 in the low five bits of the byte at
    // 0x40:0x66.
    EXPECT_EQ(memory.read8(0x40, 0x66) & 0x1F, 0x04);  // the colour select byte is kept true
}

TEST(FontTest, CardFontsAreCompleteCodePage437Sets) {
    for (int height : {8, 14, 16}) {
        const uint8_t* font = card_font(height);
        ASSERT_EQ(card_font_height(height), height);
        for (int line = 0; line < height; ++line) {
            EXPECT_EQ(font[219 * height + line], 0xFF) << height;  // full block
            EXPECT_EQ(font[' ' * height + line], 0x00) << height;
        }
        // Every code from 1 to 254 other than the blank has some pixels.
        for (int code = 1; code < 255; ++code) {
            if (code == ' ') continue;
            int bits = 0;
            for (int line = 0; line < height; ++line) bits |= font[code * height + line];
            EXPECT_NE(bits, 0) << height << " " << code;
        }
    }
    // Height 12 has no font of its own and gets the 8-line one.
    EXPECT_EQ(card_font(12), card_font(8));
}

TEST(PngTest, AFrameSurvivesAWriteAndARead) {
    Memory memory;
    VideoAdapter video{memory};
    video.set_mode(4);
    for (uint16_t i = 0; i < 200; ++i) video.write_pixel(uint16_t(i + 60), i, uint8_t(1 + i % 3));
    const Frame frame = video.render();

    char path[] = "/tmp/lectern_png_XXXXXX";
    // mkstemp creates the file and fills in the name; the descriptor is closed because write_png
    // is given only the path.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string error;
    ASSERT_TRUE(write_png(path, frame, &error)) << error;

    // libpng's simplified reader: zero the struct, set its version, read the header, then ask for
    // 8-bit RGB so the bytes compare directly with frame.rgb.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path)) << image.message;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) << image.message;
    // The file is removed once read, before the EXPECTs, which do not end the test when they fail.
    std::remove(path);
    EXPECT_EQ(int(image.width), 320);
    EXPECT_EQ(int(image.height), 200);
    EXPECT_EQ(pixels, frame.rgb);

    // A path in a folder that isn't there fails with a message, and an empty frame fails too.
    EXPECT_FALSE(write_png("/nonexistent-directory/x.png", frame, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(write_png(path, Frame{}, &error));
}

}  // namespace
}  // namespace lectern

namespace lectern {
namespace {

// Screenshots show text as the window does: the 8 x 16 font at 640 x 400,
// a 40-column screen doubled across; graphics one pixel per pixel.
TEST_F(RenderTest, ScreenshotsShowTextInTheTallCellAtFullWidth) {
    struct Case {
        uint8_t mode;
        int width, height, factor;
    };
    // factor is how many frame columns each font column takes: 2 for 40-column mode 1, 1 for mode
    // 3; 0 marks a graphics mode, whose frame keeps the mode's size and is not checked cell by
    // cell.
    for (const Case& c : {Case{1, 640, 400, 2}, Case{3, 640, 400, 1}, Case{4, 320, 200, 0}, Case{6, 640, 200, 0}}) {
        video.set_mode(c.mode);
        if (c.factor) put_cell(0, 1, 'A', 0x1E);
        const Frame frame = screen_picture(video);
        EXPECT_EQ(frame.width, c.width) << int(c.mode);
        EXPECT_EQ(frame.height, c.height) << int(c.mode);
        if (!c.factor) continue;
        // Cell (0, 1) starts at x = 8 × factor, and frame column x shows font bit x / factor; in
        // mode 1 columns 16 and 17 both show the glyph's top bit.
        const uint8_t* glyph = card_font(16) + 'A' * 16;
        for (int line = 0; line < 16; ++line)
            for (int x = 0; x < 8 * c.factor; ++x)
                ASSERT_EQ(pixel(frame, 8 * c.factor + x, line),
                          (glyph[line] << (x / c.factor)) & 0x80 ? kStandardColours[14] : kStandardColours[1])
                    << int(c.mode) << " " << line << " " << x;
    }
}

}  // namespace
}  // namespace lectern
