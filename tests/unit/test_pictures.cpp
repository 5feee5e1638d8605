/*
 * Tests the picture command on a temporary folder mapped as drive C:, saving the screen to a file
 * and loading it back, or taking a snapshot into DOS memory when no name is given. The fixture
 * copies the operand into the interpreter's line buffer and sets a fresh statement head before
 * every call, so picture_command sees it as a parsed statement would. Files are checked byte by
 * byte against video memory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics/pictures.h"
#include "graphics_fixture.h"

namespace lectern {
namespace {

namespace fs = std::filesystem;

class PictureTest : public GraphicsTest {
  protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the string's own buffer is passed and then used
        // as the folder's path.
        std::string pattern = (fs::temp_directory_path() / "lectern-pictures-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // With C: mapped to the folder, plain names such as PIC.DAT are created in it.
        ASSERT_TRUE(in.machine.dos.disk().set_drive('C', dir.string()));
    }
    void TearDown() override { fs::remove_all(dir); }
    // Runs G:X (save with S) on `operand` as the statement would see it.
    void picture(const std::string& operand, bool save) {
        uint8_t* line = in.line_buffer();
        // The terminating NUL is copied too, so the scan stops at the operand's end.
        std::memcpy(line, operand.c_str(), operand.size() + 1);
        in.scan = line;
        // A fresh head clears the flags an earlier call in the same test left set.
        in.head = StatementHead{};
        in.head.x_flag = true;
        in.head.s_flag = save;
        picture_command(in);
    }
    std::string path(const char* name) const { return name; }  // on drive C:, the temporary folder
    std::string contents(const char* name) const {
        std::ifstream file(dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
    fs::path dir;
};

TEST_F(PictureTest, Mode4FileIsHeaderMemoryMarkAndFiller) {
    set_mode(4);
    scribble();
    const auto memory = video();
    // Only the first word names the file; the words after it must not make a file called "and".
    picture(path("PIC.DAT") + " and more words", true);
    ASSERT_FALSE(fs::exists(dir / "and"));
    const std::string file = contents("PIC.DAT");
    // 16512 = 7 header bytes + 16384 of video memory + 1 mark byte + 120 filler bytes.
    ASSERT_EQ(file.size(), 16512u);
    EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\x00\x40", 7));
    EXPECT_EQ(file.substr(7, 16384), std::string(memory.begin(), memory.end()));
    EXPECT_EQ(uint8_t(file[16391]), 0x1A);
    // The filler is the first 120 bytes of the last 1 KiB block, which starts at 15 × 1024 =
    // 15360.
    EXPECT_EQ(file.substr(16392), std::string(memory.begin() + 15360, memory.begin() + 15480));

    set_mode(4);
    picture(path("PIC.DAT"), false);
    EXPECT_EQ(video(), memory);
}

// Text modes store whole 1 KiB blocks: 2,048 bytes for 2,000, with the
// same header.
TEST_F(PictureTest, TextModeFileHoldsTwoBlocks) {
    set_mode(1);
    picture(path("TEXT.DAT"), true);
    const std::string file = contents("TEXT.DAT");
    // The same layout with two blocks: 7 + 2048 + 1 + 120 = 2176.
    ASSERT_EQ(file.size(), 2176u);
    EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\x00\x40", 7));
    EXPECT_EQ(uint8_t(file[7 + 2048]), 0x1A);
}

// A file too short fills every block from what the buffer last held.
TEST_F(PictureTest, ShortFileRepeatsTheBufferIntoEveryBlock) {
    set_mode(4);
    scribble();
    picture(path("PIC.DAT"), true);  // leaves the last block in the buffer
    const auto memory = video();
    // The file holds the 7-byte header and nothing else, so every one of the 16 blocks has to come
    // from the buffer.
    std::ofstream(dir / "SHORT.DAT", std::ios::binary) << std::string("\xFD\x00\xB8\x00\x00\x00\x40", 7);
    picture(path("SHORT.DAT"), false);
    const auto loaded = video();
    for (int block = 0; block < 16; ++block) {
        EXPECT_TRUE(std::equal(loaded.begin() + block * 1024, loaded.begin() + (block + 1) * 1024,
                               memory.begin() + 15360))
            << block;
    }
}

TEST_F(PictureTest, EgaSnapshotTakesBothBlocksAndRestoresThePlanes) {
    set_mode(0x10);
    scribble();
    std::vector<uint8_t> before(machine.video.ega().plane(0), machine.video.ega().plane(0) + 4 * 0x10000);
    const uint16_t free_before = machine.dos.largest_free();
    picture("", true);
    EXPECT_NE(in.graphics.snapshot_segment, 0);
    EXPECT_NE(in.graphics.ega_snapshot_segment, 0);
    // The two snapshot blocks take 1024 and 7168 paragraphs, plus one header paragraph for each.
    EXPECT_EQ(free_before - machine.dos.largest_free(), 1024 + 7168 + 2);
    machine.video.set_mode(0x10);  // clears the planes
    picture("", false);
    for (int p = 0; p < 4; ++p) {
        const uint8_t* plane = machine.video.ega().plane(p);
        // 640 × 350 / 8 = 28000 bytes of each plane are compared, the part mode 0x10 shows.
        EXPECT_TRUE(std::equal(plane, plane + 28000, before.begin() + p * 0x10000)) << p;
    }
    // The restore leaves sequencer register 2, the map mask, with all four planes enabled.
    EXPECT_EQ(machine.video.ega().sequencer(2), 0x0F);
}

}  // namespace
}  // namespace lectern
