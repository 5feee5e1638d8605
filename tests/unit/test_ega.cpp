/*
 * Tests the planar EGA emulation behind VideoAdapter through the port and memory accesses a DOS
 * program would make. Sequencer and graphics controller registers are set through their index and
 * data ports. Reads and writes at segment A000 then pass through the latches, map mask, bit mask,
 * set/reset, rotation, and the write and read modes. Other tests cover the BIOS pixel, character
 * and scroll services, mode sets and what they record in the BIOS data area, memory dumps, the
 * status and attribute ports, and how Machine wires ports and the ROM font. The fixture claims the
 * ports and starts in mode 0x10.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/bios_data.h"
#include "platform/machine.h"
#include "platform/rom_font.h"
#include "platform/video.h"

namespace lectern {
namespace {

class EgaTest : public ::testing::Test {
  protected:
    EgaTest() {
        // The ports are claimed before any seq or gc call, so writes to 0x3C4-0x3CF reach the
        // adapter's registers.
        video.claim_ports(ports);
        video.set_mode(0x10);
    }
    // Each register write is the index to 0x3C4 and then the value to 0x3C5; gc does the same at
    // 0x3CE and 0x3CF.
    void seq(uint8_t index, uint8_t value) {
        ports.out(0x3C4, index);
        ports.out(0x3C5, value);
    }
    void gc(uint8_t index, uint8_t value) {
        ports.out(0x3CE, index);
        ports.out(0x3CF, value);
    }
    // Accesses at A000 pass through the register logic, and a read also loads the four latches;
    // plane() instead touches a plane's bytes directly.
    uint8_t cpu_read(uint16_t offset) { return memory.read8(0xA000, offset); }
    void cpu_write(uint16_t offset, uint8_t value) { memory.write8(0xA000, offset, value); }
    uint8_t& plane(int p, uint16_t offset) { return video.ega().plane(p)[offset]; }
    void set_planes(uint16_t offset, std::array<uint8_t, 4> values) {
        for (int p = 0; p < 4; ++p) plane(p, offset) = values[p];
    }
    std::array<uint8_t, 4> planes_at(uint16_t offset) {
        return {plane(0, offset), plane(1, offset), plane(2, offset), plane(3, offset)};
    }
    Memory memory;
    VideoAdapter video{memory};
    Ports ports;
};

TEST_F(EgaTest, MapMaskChoosesThePlanesAWriteReaches) {
    // Map mask 0x05 enables planes 0 and 2 only.
    seq(2, 0x05);
    cpu_write(100, 0xA5);
    EXPECT_EQ(planes_at(100), (std::array<uint8_t, 4>{0xA5, 0x00, 0xA5, 0x00}));
    // With no plane enabled, a write changes nothing.
    seq(2, 0x00);
    cpu_write(100, 0xFF);
    EXPECT_EQ(planes_at(100), (std::array<uint8_t, 4>{0xA5, 0x00, 0xA5, 0x00}));
}

TEST_F(EgaTest, ReadMapSelectPicksThePlaneThatReadsBack) {
    set_planes(7, {0x11, 0x22, 0x33, 0x44});
    for (uint8_t p = 0; p < 4; ++p) {
        // Index 4 is read map select; plane p holds 0x11*(p+1), so reading back 0x11 to 0x44 shows
        // which plane was chosen.
        gc(4, p);
        EXPECT_EQ(cpu_read(7), 0x11 * (p + 1));
    }
}

// The sprite routines: write mode 0 with each function select, the old byte
// in the latches from a read just before the write.
TEST_F(EgaTest, FunctionSelectCombinesTheByteWithTheLatches) {
    struct Case {
        uint8_t function_select, expected;
    };
    // Bits 3-4 of index 3 pick the function: 0x00 replaces (AA), 0x08 ANDs (AA&CC=88), 0x10 ORs
    // (EE), 0x18 XORs (66); only plane 1 is enabled, so the others keep CC.
    for (const Case& c : {Case{0x00, 0xAA}, Case{0x08, 0x88}, Case{0x10, 0xEE}, Case{0x18, 0x66}}) {
        set_planes(50, {0xCC, 0xCC, 0xCC, 0xCC});
        gc(5, 0);
        gc(3, c.function_select);
        gc(8, 0xFF);
        seq(2, 0x02);
        (void)cpu_read(50);
        // The read just before loaded CC into the latches, which the function combines with the
        // written byte.
        cpu_write(50, 0xAA);
        EXPECT_EQ(planes_at(50), (std::array<uint8_t, 4>{0xCC, c.expected, 0xCC, 0xCC})) << int(c.function_select);
    }
    // Writing the same bytes twice by XOR restores the planes.
    gc(3, 0x18);
    seq(2, 0x0F);
    set_planes(60, {0x12, 0x34, 0x56, 0x78});
    for (int i = 0; i < 2; ++i) {
        (void)cpu_read(60);
        cpu_write(60, 0x5A);
    }
    // (x ^ 5A) ^ 5A = x on every plane.
    EXPECT_EQ(planes_at(60), (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
}

// The glyph renderer's per-pixel step: bit mask on one pixel, clear it in
// all planes, then set (or flip) it in the planes of the colour.
TEST_F(EgaTest, BitMaskKeepsTheLatchedBitsSoOnePixelChanges) {
    // Mode 0x10 has 80 bytes per row, so this is row 3, byte 2.
    const uint16_t at = 3 * 80 + 2;
    // Planes 0 and 2 set give colour 1 + 4 = 5.
    set_planes(at, {0xFF, 0x00, 0xFF, 0x00});  // every pixel colour 5
    gc(5, 0);
    gc(3, 0x00);
    gc(8, 0x10);  // the fourth pixel from the left
    seq(2, 0x0F);
    (void)cpu_read(at);
    // With all planes enabled and replace, writing 0 clears only the masked pixel; the other seven
    // come back from the latches.
    cpu_write(at, 0x00);
    // pixel() takes a bit number with bit 7 the leftmost pixel, so bit 4 is the pixel that mask
    // 0x10 selects.
    EXPECT_EQ(video.ega().pixel(at, 4), 0);
    seq(2, 0x0A);
    (void)cpu_read(at);
    // Only planes 1 and 3 get the set bit, so the pixel becomes 2 + 8 = 0x0A while its neighbours
    // keep colour 5 from the latches.
    cpu_write(at, 0xFF);
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(video.ega().pixel(at, bit), bit == 4 ? 0x0A : 0x05) << bit;

    gc(3, 0x18);  // exclusive-or style: the colour's planes flip
    seq(2, 0x06);
    (void)cpu_read(at);
    cpu_write(at, 0xFF);
    // XOR on planes 1 and 2 (0x06): 0x0A ^ 0x06 = 0x0C, while bit 3 stays 5 under the same bit
    // mask.
    EXPECT_EQ(video.ega().pixel(at, 4), 0x0C);
    EXPECT_EQ(video.ega().pixel(at, 3), 0x05);
}

TEST_F(EgaTest, SetResetWriteModesAndRotation) {
    // Enable set/reset replaces the CPU byte with the set/reset colour.
    set_planes(10, {0x0F, 0x0F, 0x0F, 0x0F});
    // Enable set/reset on all four planes with colour 0x09 (planes 0 and 3); the CPU byte 0x00 is
    // then ignored.
    gc(1, 0x0F);
    gc(0, 0x09);
    gc(8, 0xF0);
    (void)cpu_read(10);
    cpu_write(10, 0x00);
    // The top nibble (bit mask 0xF0) becomes ones in planes 0 and 3 and zeros in planes 1 and 2;
    // the low nibble keeps 0x0F from the latches.
    EXPECT_EQ(planes_at(10), (std::array<uint8_t, 4>{0xFF, 0x0F, 0x0F, 0xFF}));
    // Turned off again so the later writes use the CPU byte.
    gc(1, 0);

    // Write mode 2: the byte is a colour for the pixels of the bit mask.
    set_planes(11, {0x00, 0xFF, 0x00, 0x00});  // colour 2
    gc(5, 2);
    gc(8, 0x81);
    (void)cpu_read(11);
    // The low four bits of 0x0C are the colour; mask bits 0 and 7 take it, and the rest keep
    // colour 2.
    cpu_write(11, 0x0C);
    for (int bit = 0; bit < 8; ++bit) EXPECT_EQ(video.ega().pixel(11, bit), bit == 0 || bit == 7 ? 0x0C : 0x02);

    // Write mode 1 stores the latches: a four-plane copy in one read and
    // one write.
    set_planes(12, {1, 2, 3, 4});
    gc(5, 1);
    (void)cpu_read(12);
    // The byte written is ignored: offset 13 receives the latches filled from offset 12.
    cpu_write(13, 0x00);
    EXPECT_EQ(planes_at(13), (std::array<uint8_t, 4>{1, 2, 3, 4}));

    // Data rotate turns the CPU byte right before it is used.
    gc(5, 0);
    gc(8, 0xFF);
    // Rotate count 2 with replace turns 0x03 into 0xC0 in plane 0; no latch read is needed because
    // the bit mask is 0xFF.
    gc(3, 0x02);
    seq(2, 0x01);
    cpu_write(14, 0x03);
    EXPECT_EQ(plane(0, 14), 0xC0);
}

TEST_F(EgaTest, ReadMode1ComparesColoursOnThePlanesThatCount) {
    // Pixels of colours 0-7 from the left.
    set_planes(20, {0x55, 0x33, 0x0F, 0x00});
    // 0x08 selects read mode 1; index 2 holds the colour to compare (5) and index 7 the planes
    // that count.
    gc(5, 0x08);
    gc(2, 0x05);
    gc(7, 0x0F);
    EXPECT_EQ(cpu_read(20), 0x04);  // only colour 5 (the sixth pixel)
    gc(7, 0x05);                    // planes 1 and 3 do not count
    EXPECT_EQ(cpu_read(20), 0x05);  // colours 5 and 7
    gc(7, 0x00);
    // With no plane counting, every pixel matches.
    EXPECT_EQ(cpu_read(20), 0xFF);
}

TEST_F(EgaTest, BiosPixelsWorkWhateverTheRegistersHoldAndResetThem) {
    // Mode 0x0D is 320x200 with 40 bytes a row.
    video.set_mode(0x0D);
    // The registers are left in a state that would spoil a plain write: no planes enabled, OR, an
    // empty bit mask and write mode 1.
    seq(2, 0x00);
    gc(3, 0x10);
    gc(8, 0x00);
    gc(5, 0x01);
    video.write_pixel(17, 3, 0x0C);
    // x 17 is byte 17/8 = 2 of the row, bit 7 - 1 = 6, and row 3 starts at 3*40.
    EXPECT_EQ(video.ega().pixel(3 * 40 + 2, 6), 0x0C);
    EXPECT_EQ(video.read_pixel(17, 3), 0x0C);
    // Colour bit 7 XORs: 0x0C ^ 0x05 = 0x09.
    video.write_pixel(17, 3, 0x85);
    EXPECT_EQ(video.read_pixel(17, 3), 0x09);
    EXPECT_EQ(video.read_pixel(16, 3), 0);
    // After the BIOS call the registers hold the defaults, not what the program left.
    EXPECT_EQ(video.ega().sequencer(Ega::kMapMask), 0x0F);
    EXPECT_EQ(video.ega().graphics(Ega::kFunctionSelect), 0x00);
    EXPECT_EQ(video.ega().graphics(Ega::kBitMask), 0xFF);
    EXPECT_EQ(video.ega().graphics(Ega::kMode), 0x00);

    const std::vector<uint8_t> before = video.dump_memory();
    // Both points lie just past the 320x200 screen, so neither write may change display memory,
    // and the read gives 0.
    video.write_pixel(320, 0, 15);
    video.write_pixel(0, 200, 15);
    EXPECT_EQ(video.dump_memory(), before);
    EXPECT_EQ(video.read_pixel(320, 0), 0);

    video.set_mode(0x10);
    video.write_pixel(639, 349, 0x0F);
    // The last pixel of 640x350 is byte 349*80 + 79, bit 0.
    EXPECT_EQ(video.ega().pixel(349 * 80 + 79, 0), 0x0F);
}

TEST_F(EgaTest, CharactersUseTheCardFontInTheirCellHeight) {
    for (uint8_t mode : {0x0D, 0x10}) {
        video.set_mode(mode);
        const int height = mode == 0x10 ? 14 : 8;
        // card_font(height) holds height bytes per character, so 'A' starts at 'A' * height.
        const uint8_t* a = card_font(height) + 'A' * height;
        // Colour 9 painted under and around the cell shows which pixels the character writes.
        for (int y = 0; y < 2 * height; ++y)
            for (int x = 0; x < 32; ++x) video.write_pixel(uint16_t(x), uint16_t(y), 9);
        // Page 0, row 1, column 2: the cell starts at x 16 and y height.
        video.set_cursor(0, 1, 2);
        video.write_char_attr('A', 0x0E, 0, 1);
        auto check = [&](uint8_t on, uint8_t off) {
            for (int line = 0; line < height; ++line)
                for (int bit = 0; bit < 8; ++bit)
                    ASSERT_EQ(video.read_pixel(uint16_t(16 + bit), uint16_t(height + line)),
                              (a[line] << bit) & 0x80 ? on : off);
        };
        // The cell's background becomes 0, not the 9 painted before, while pixels beside and above
        // the cell keep 9.
        check(0x0E, 0);
        EXPECT_EQ(video.read_pixel(15, uint16_t(height)), 9);
        EXPECT_EQ(video.read_pixel(16, uint16_t(height - 1)), 9);
        // Attribute bit 7 XORs: glyph pixels become 0x0E ^ 0x03 = 0x0D, and the background 0 stays
        // 0.
        video.write_char_attr('A', 0x83, 0, 1);
        check(0x0D, 0);
        video.set_cursor(0, 1, 2);
        // read_char_attr recognises the character from the pixels in the cell.
        EXPECT_EQ(video.read_char_attr(0), 'A');
    }
}

TEST_F(EgaTest, ScrollingMovesTextLinesOnEveryPlane) {
    video.set_mode(0x0E);
    video.set_cursor(0, 1, 0);
    // Character 219 in colour 0x0B sits in row 1; scrolling the whole 25x80 window up one line
    // moves it to row 0.
    video.write_char_attr(219, 0x0B, 0, 1);
    video.scroll_up(1, 0x04, 0, 0, 24, 79);
    EXPECT_EQ(video.read_pixel(0, 0), 0x0B);
    EXPECT_EQ(video.read_pixel(7, 7), 0x0B);
    EXPECT_EQ(video.read_pixel(0, 199), 0x04);  // the freed line in the fill colour
    // Row 1 now holds what was row 2, which was empty.
    EXPECT_EQ(video.read_pixel(0, 8), 0);
}

TEST_F(EgaTest, ModeSetRecordsTheModeAndClearsThePlanes) {
    struct Case {
        uint8_t mode, columns, char_height;
        uint16_t page_size;
        uint8_t pages;
        int width, height;
    };
    for (const Case& c : {Case{4, 40, 8, 0x4000, 1, 320, 200}, Case{6, 80, 8, 0x4000, 1, 640, 200},
                          Case{0x0D, 40, 8, 0x2000, 8, 320, 200}, Case{0x0E, 80, 8, 0x4000, 4, 640, 200},
                          Case{0x0F, 80, 14, 0x8000, 2, 640, 350}, Case{0x10, 80, 14, 0x8000, 2, 640, 350}}) {
        // A byte planted in plane 3 and an XOR function select show whether each mode set clears
        // both the planes and the registers.
        plane(3, 0x1234) = 0x77;
        gc(3, 0x18);
        video.set_mode(c.mode);
        EXPECT_EQ(video.columns(), c.columns);
        EXPECT_EQ(memory.read8(bda::kSegment, bda::kCharHeight), c.char_height);
        // The BIOS data area holds 24, the row count minus one, in every mode listed.
        EXPECT_EQ(memory.read8(bda::kSegment, bda::kRows), 24);
        EXPECT_EQ(video.page_size(), c.page_size);
        EXPECT_EQ(video.page_count(), c.pages);
        EXPECT_EQ(video.width_pixels(), c.width);
        EXPECT_EQ(video.height_pixels(), c.height);
        EXPECT_EQ(video.ega().graphics(Ega::kFunctionSelect), 0);
        // Only the planar modes use the planes, so the clearing is checked only there.
        if (video.is_ega_mode()) {
            EXPECT_EQ(plane(3, 0x1234), 0) << int(c.mode);
        }
    }
    video.set_mode(0x0D);
    video.write_pixel(0, 0, 5);
    video.set_mode(0x8D);  // bit 7: keep display memory
    // The recorded mode drops bit 7, and the pixel drawn before survives.
    EXPECT_EQ(video.mode(), 0x0D);
    EXPECT_EQ(video.read_pixel(0, 0), 5);
}

TEST_F(EgaTest, DumpHoldsTheFourPlanesInEgaModesAndB800Otherwise) {
    video.set_mode(0x0E);
    for (int p = 0; p < 4; ++p) plane(p, 5) = uint8_t(p + 1);
    const std::vector<uint8_t> dump = video.dump_memory();
    // Four 64 KiB planes lie back to back, plane p at p * 65536.
    ASSERT_EQ(dump.size(), 4u * 65536u);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(dump[size_t(p) * 65536 + 5], p + 1);
    video.set_mode(4);
    // Mode 4 dumps 16 KiB instead.
    EXPECT_EQ(video.dump_memory().size(), 16384u);
}

TEST_F(EgaTest, StatusPortTogglesAndAttributePortSetsPalettes) {
    bool seen_retrace = false, seen_active = false;
    for (int i = 0; i < 16; ++i) {
        // Bit 3 (vertical retrace) must change between reads, so 16 reads see both states and a
        // program waiting on it can finish.
        const uint8_t status = ports.in(0x3DA);
        (status & 0x08 ? seen_retrace : seen_active) = true;
    }
    EXPECT_TRUE(seen_retrace && seen_active);

    (void)ports.in(0x3DA);  // start with an index
    // Port 0x3C0 alternates index and data: register 1 takes 0x3F, then index 0x11 (the border)
    // takes 2.
    ports.out(0x3C0, 0x01);
    ports.out(0x3C0, 0x3F);
    ports.out(0x3C0, 0x11);
    ports.out(0x3C0, 0x02);
    EXPECT_EQ(video.palette_register(1), 0x3F);
    EXPECT_EQ(video.border(), 0x02);
    // This write lands as an index; without the reset below, 0x12 would become data for register
    // 5, so register 5 reading 0x05 shows the reset worked.
    ports.out(0x3C0, 0x05);
    (void)ports.in(0x3DA);  // resets the index/data order
    // Index 0x12 is colour plane enable.
    ports.out(0x3C0, 0x12);
    ports.out(0x3C0, 0x01);
    EXPECT_EQ(video.colour_plane_enable(), 0x01);
    EXPECT_EQ(video.palette_register(5), 0x05);
}

TEST(EgaMachineTest, TheMachineWiresPortsWindowAndRomFont) {
    MachineConfig config;
    // A fixed start tick count, a fixed date and virtual time keep the machine's clock independent
    // of the host.
    config.start_ticks = 0;
    config.date = Date{1990, 1, 1};
    config.virtual_time = true;
    Machine machine(config);
    std::array<uint8_t, kRomFontBytes> rom{};
    // F000:FA6E is where the BIOS keeps its 8x8 font, and Machine must fill it with the card's
    // 8-line font.
    machine.memory.read_block(0xF000, 0xFA6E, rom.data(), kRomFontBytes);
    EXPECT_TRUE(std::equal(rom.begin(), rom.end(), card_font(8)));

    machine.video.set_mode(0x0D);
    machine.ports.out(0x3C4, 2);
    // Map mask plane 3 only, set through the machine's ports, so 0x80 written at A000:0 makes the
    // leftmost pixel colour 8.
    machine.ports.out(0x3C5, 0x08);
    machine.memory.write8(0xA000, 0, 0x80);
    EXPECT_EQ(machine.video.read_pixel(0, 0), 0x08);
}

}  // namespace
}  // namespace lectern
