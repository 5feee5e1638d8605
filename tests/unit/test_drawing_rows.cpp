// Boxes and fills written a line at a time against the same drawing pixel
// by pixel through the BIOS services: random command lists in every
// graphics mode, with exclusive-or, colours beyond the mode's, pens off the
// screen, windows and EGA registers left set by a program.
#include <gtest/gtest.h>

#include <random>

#include "../fuzz/drawing_case.h"

namespace lectern {
namespace {

TEST(DrawingRows, RandomCommandListsMatchThePixelByPixelDrawing) {
    std::mt19937 generator(1991);
    for (int n = 0; n < 200; ++n) {
        std::vector<uint8_t> bytes(160);
        for (uint8_t& b : bytes) b = uint8_t(generator());
        drawing_case::Choices choices(bytes.data(), bytes.size());
        const drawing_case::Case k = drawing_case::make_case(choices);
        const std::string difference = drawing_case::compare(k);
        ASSERT_EQ(difference, "") << "case " << n;
    }
}

// The cases that a random list meets only by chance: a fill through the
// whole screen, a box with exclusive-or over a scribbled screen, a sprite
// moved with and without exclusive-or, and all with the registers a
// program left.
TEST(DrawingRows, WholeScreenBoxesAndFillsMatch) {
    for (int mode : {4, 5, 6, 13, 14, 15, 16}) {
        for (bool registers : {false, true}) {
            drawing_case::Case k;
            k.mode = mode;
            k.scribbled = true;
            k.pattern = uint32_t(mode);
            k.registers_set = registers;
            k.sequencer = {0x01, 0x00, 0x05, 0x00, 0x00};
            k.graphics = {0x0A, 0x0F, 0x00, 0x18, 0x01, 0x02, 0x05, 0x0F, 0x3C};
            k.statements = {"c 9;g 0,0;b 640,350",
                            "o 1;c 141;g 3,1;b 630,340;o 0",
                            "c 2;g 100,100;p 4",
                            "c 0;g 0,0;b 700,400;g 5,5;p 131",
                            "c 1;g 320,100;b 1,1;g 0,0;p 3",
                            "s sp$;g 3,7;s 1;d 100,50;o 1;d 300,200;r 45;f 30;o 0;d 600,340;s 0"};
            EXPECT_EQ(drawing_case::compare(k), "") << "mode " << mode;
        }
    }
}

}  // namespace
}  // namespace lectern
