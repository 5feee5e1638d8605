/*
 * Tests how Dos turns DOS names into host paths and what it does with them. The areas covered are
 * case-insensitive matching against existing entries, a sandbox that keeps every name inside its
 * drive's folder, drive letters, moving bytes between handles and emulated memory, device names,
 * and the paragraph arena. The DosTest fixture builds a small mixed-case tree (quiz.pix and
 * Lessons/Part1.Pil) in a temporary folder mapped as drive C. The arena tests build their own Dos
 * with chosen bounds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos.h"

namespace lectern {
namespace {

namespace fs = std::filesystem;

class DosTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lectern-dos-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Mixed-case names on disk let the tests tell a case-insensitive match, which returns the
        // spelling on disk, from a new name kept as written.
        fs::create_directory(dir / "Lessons");
        std::ofstream(dir / "quiz.pix") << "quiz";
        std::ofstream(dir / "Lessons" / "Part1.Pil") << "part one";
        ASSERT_TRUE(dos_services.disk().set_drive('C', dir.string()));
    }
    void TearDown() override { fs::remove_all(dir); }
    // A name on drive C:, which is the temporary folder.
    std::string dos(const std::string& rest) const { return "C:\\" + rest; }
    // Builds the expected host path in the on-disk spelling that map_name must return.
    std::string host(const std::string& rest) const { return dir.string() + "/" + rest; }

    fs::path dir;
    Memory memory;
    // Arena from segment 0x1200 to 0x2000; these tests use only the file services.
    Dos dos_services{memory, 0x1200, 0x2000};
};

TEST_F(DosTest, MapsNamesIgnoringCaseAndKeepsNewNamesAsWritten) {
    struct Case {
        const char* dos_name;
        const char* host_rest;
    };
    // Existing components take their on-disk spelling whatever case was asked for; once a
    // component is missing (NEW.DAT, NODIR), it and all after it keep the spelling written.
    // Forward slashes separate components too.
    for (const Case& c :
         {Case{"QUIZ.PIX", "quiz.pix"}, Case{"quiz.pix", "quiz.pix"},
          Case{"LESSONS\\PART1.PIL", "Lessons/Part1.Pil"}, Case{"lessons/part1.pil", "Lessons/Part1.Pil"},
          Case{"LESSONS\\NEW.DAT", "Lessons/NEW.DAT"}, Case{"NODIR\\QUIZ.PIX", "NODIR/QUIZ.PIX"},
          Case{"New.Dat", "New.Dat"}}) {
        EXPECT_EQ(dos_services.map_name(dos(c.dos_name)), host(c.host_rest)) << c.dos_name;
    }
    EXPECT_TRUE(dos_services.exists(dos("Quiz.Pix")));
    EXPECT_FALSE(dos_services.exists(dos("LESSONS")));  // directories are not files
    EXPECT_FALSE(dos_services.exists(dos("MISSING.PIX")));
}

// Whatever a lesson names stays inside its drive's folder: ".." stops at
// the root, absolute host paths are names on the drive, and a symbolic link
// that leads out is a missing file, for reading and for creating alike.
TEST_F(DosTest, NamesStayInsideTheDrivesFolder) {
    std::string pattern = (fs::temp_directory_path() / "lectern-outside-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path outside = pattern;
    std::ofstream(outside / "secret.txt") << "secret";
    // link.txt leads to a file outside and away to the outside folder itself; the checks expect
    // both to act as missing files.
    fs::create_symlink(outside / "secret.txt", dir / "link.txt");
    fs::create_symlink(outside, dir / "away");
    // dangling.txt points at a file not yet made, so creating through it would make
    // outside/new.txt, which the check after the loop looks for.
    fs::create_symlink(outside / "new.txt", dir / "dangling.txt");
    fs::create_symlink(dir / "quiz.pix", dir / "inside.pix");

    // Each name tries a different way out: .. climbing from C:\, .. from the current folder, an
    // absolute host path, a link to a file, a path through a linked folder, and a dangling link.
    for (const std::string& name :
         {std::string("C:\\..\\..\\") + (outside / "secret.txt").relative_path().string(),
          std::string("..\\..\\..\\..\\..\\..\\..\\") + (outside / "secret.txt").relative_path().string(),
          (outside / "secret.txt").string(), std::string("LINK.TXT"), std::string("away\\secret.txt"),
          std::string("DANGLING.TXT")}) {
        EXPECT_FALSE(dos_services.exists(name)) << name;
        EXPECT_EQ(dos_services.open(name, OpenMode::read), -1) << name;
        // Creating is attempted too; any handle it returns is closed so handles are not leaked,
        // and the check after the loop is that nothing appears outside.
        const int created = dos_services.create(name);
        if (created >= 0) dos_services.close(created);
    }
    EXPECT_FALSE(fs::exists(outside / "new.txt"));  // not made through the dangling link
    std::ifstream secret_file(outside / "secret.txt");
    // The outside file still reads "secret", so no open or create through a link changed it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret_file), {}), "secret");
    // ".." at the root stays there: this is C:\QUIZ.PIX.
    EXPECT_EQ(dos_services.map_name("..\\..\\QUIZ.PIX"), host("quiz.pix"));
    // LESSONS\.. returns to the root and the second .. stays there, so this is still QUIZ.PIX.
    EXPECT_TRUE(dos_services.exists("LESSONS\\..\\..\\QUIZ.PIX"));
    EXPECT_TRUE(dos_services.exists("INSIDE.PIX"));  // a link that stays inside works
    // The user's own paths open as they are, for reading only.
    const std::string secret = (outside / "secret.txt").string();
    // allow_user_path admits one host path as it stands; the lines after show it opens for reading
    // while every writing mode returns -1.
    dos_services.disk().allow_user_path(secret);
    EXPECT_TRUE(dos_services.exists(secret));
    const int reading = dos_services.open(secret, OpenMode::read);
    // Handles 0 to 4 are the standard DOS device handles, so a file handle is at least 5.
    EXPECT_GE(reading, 5);
    dos_services.close(reading);
    EXPECT_EQ(dos_services.open(secret, OpenMode::read_write_create), -1);
    EXPECT_EQ(dos_services.open(secret, OpenMode::append), -1);
    EXPECT_EQ(dos_services.create(secret), -1);
    // The outside folder is not under dir, so TearDown would not remove it.
    fs::remove_all(outside);
}

TEST_F(DosTest, DriveLettersAreFoldersAndUnsetOnesAreDriveC) {
    // A lowercase drive letter is accepted.
    ASSERT_TRUE(dos_services.disk().set_drive('d', (dir / "Lessons").string()));
    // "D:" with no backslash names a file in D's folder.
    EXPECT_EQ(dos_services.map_name("D:PART1.PIL"), host("Lessons/Part1.Pil"));
    EXPECT_EQ(dos_services.map_name("d:\\..\\part1.pil"), host("Lessons/Part1.Pil"));
    // Drive A was never set, so it falls back to drive C's folder.
    EXPECT_EQ(dos_services.map_name("A:\\QUIZ.PIX"), host("quiz.pix"));
    EXPECT_FALSE(dos_services.disk().set_drive('E', (dir / "quiz.pix").string()));  // not a folder
    // Only letters name drives.
    EXPECT_FALSE(dos_services.disk().set_drive('1', dir.string()));
    // A search folder of the user's keeps a lesson's name inside it too.
    EXPECT_EQ(DosDisk::resolve_inside((dir / "Lessons").string(), "PART1.PIL"), host("Lessons/Part1.Pil"));
    // ".." at the folder's root stays there, so the name lands in Lessons and keeps its written
    // case, as no such file exists.
    EXPECT_EQ(DosDisk::resolve_inside((dir / "Lessons").string(), "..\\QUIZ.PIX"), host("Lessons/QUIZ.PIX"));
}

TEST_F(DosTest, ExactNameWinsOverACaseInsensitiveMatch) {
    // Both QUIZ.PIX and quiz.pix now exist; each request takes the exact spelling before any
    // case-insensitive match.
    std::ofstream(dir / "QUIZ.PIX") << "upper";
    EXPECT_EQ(dos_services.map_name(dos("QUIZ.PIX")), host("QUIZ.PIX"));
    EXPECT_EQ(dos_services.map_name(dos("quiz.pix")), host("quiz.pix"));
}

TEST_F(DosTest, FilesMoveBytesBetweenHandlesAndVirtualMemory) {
    const int out = dos_services.create(dos("Data.Txt"));
    ASSERT_GE(out, 5);
    // A block that runs past the top of the address space wraps to 0000:0000.
    const char text[] = "hello, world";
    // 0xFFFF:000A is linear 0xFFFFA, so 6 bytes fill up to 0xFFFFF and the other 6 land from
    // 0x00000; write must gather them in the same wrapped order.
    memory.write_block(0xFFFF, 0x000A, reinterpret_cast<const uint8_t*>(text), 12);
    // write takes its bytes from emulated memory at a segment and offset, where write_bytes takes
    // a host buffer.
    EXPECT_EQ(dos_services.write(out, 0xFFFF, 0x000A, 12), 12u);
    dos_services.close(out);

    const int in = dos_services.open(dos("DATA.TXT"), OpenMode::read);
    ASSERT_GE(in, 5);
    EXPECT_EQ(dos_services.size(in), 12);
    // Whence 0 counts from the start; a 100-byte read from position 7 of a 12-byte file stops at
    // the end and returns 5 bytes, "world".
    EXPECT_EQ(dos_services.seek(in, 7, 0), 7);
    EXPECT_EQ(dos_services.read(in, 0x3000, 0, 100), 5u);
    EXPECT_EQ(memory.read8(0x3000, 0), 'w');
    EXPECT_EQ(memory.read8(0x3000, 4), 'd');
    // Whence 2 counts from the end: 12 - 3 = 9, leaving "rld".
    EXPECT_EQ(dos_services.seek(in, -3, 2), 9);
    EXPECT_EQ(dos_services.read(in, 0x3000, 0, 100), 3u);
    EXPECT_EQ(memory.read8(0x3000, 0), 'r');
    dos_services.close(in);

    EXPECT_EQ(dos_services.open(dos("absent.txt"), OpenMode::read), -1);
    EXPECT_EQ(dos_services.open(dos("Lessons"), OpenMode::read), -1);
    // in was closed above, so the read moves nothing and returns 0.
    EXPECT_EQ(dos_services.read(in, 0x3000, 0, 1), 0u);  // closed handle
}

TEST_F(DosTest, DeviceNamesAreDevicesWhateverTheirDirectoryOrExtension) {
    // A device is found after dropping any drive, directory and extension, so LPT1.DAT inside a
    // folder is still LPT1.
    for (const char* name :
         {"PRN", "prn", "LPT1", "PRN.TXT", "C:\\TMP\\LPT1.DAT", "NUL", "nul.x", "AUX", "COM1"})
        EXPECT_TRUE(Dos::is_device(name)) << name;
    // The base name must be a device name exactly: a longer name, LPT or COM without a number, and
    // NULL are ordinary names.
    for (const char* name : {"PRNT", "LPT", "NULL.TXT", "COM", "XPRN"})
        EXPECT_FALSE(Dos::is_device(name)) << name;

    std::FILE* printer = std::tmpfile();
    dos_services.set_printer(printer);
    // prn.out has the base name PRN, so this create opens the printer, and writes go to the stream
    // given to set_printer.
    const int handle = dos_services.create(dos("prn.out"));
    ASSERT_GE(handle, 5);
    EXPECT_EQ(dos_services.write_bytes(handle, reinterpret_cast<const uint8_t*>("AB"), 2), 2u);
    // printer_output adds its byte to the same stream, after the two written through the handle.
    dos_services.printer_output('C');
    EXPECT_FALSE(fs::exists(dir / "prn.out"));
    EXPECT_FALSE(dos_services.exists(dos("PRN")));
    std::rewind(printer);
    char got[4] = {};
    EXPECT_EQ(std::fread(got, 1, 3, printer), 3u);
    EXPECT_STREQ(got, "ABC");
    std::fclose(printer);
    // The stream was closed just above, so the pointer is cleared before Dos can use it again.
    dos_services.set_printer(nullptr);

    // NUL accepts any write, reporting every byte written, and reads nothing.
    const int nul = dos_services.open("NUL", OpenMode::read_write);
    EXPECT_EQ(dos_services.write_bytes(nul, reinterpret_cast<const uint8_t*>("xyz"), 3), 3u);
    EXPECT_EQ(dos_services.read(nul, 0x3000, 0, 10), 0u);
}

TEST(DosArenaTest, AllocatesFirstFitWithAHeaderParagraphPerBlock) {
    Memory memory;
    // 0x1100 - 0x1000 = 256 paragraphs; each block has one header paragraph in front, so the
    // largest request that fits is 255.
    Dos dos(memory, 0x1000, 0x1100);  // 256 paragraphs
    EXPECT_EQ(dos.largest_free(), 255);
    const uint16_t a = dos.allocate_paragraphs(16);
    const uint16_t b = dos.allocate_paragraphs(32);
    const uint16_t c = dos.allocate_paragraphs(16);
    // a's header is at 0x1000 and its data runs 0x1001-0x1010; b's header is 0x1011, its data
    // 0x1012-0x1031; c's header is 0x1032, its data 0x1033-0x1042; a header at 0x1043 leaves
    // 0x1044-0x10FF, 188 paragraphs.
    EXPECT_EQ(a, 0x1001);
    EXPECT_EQ(b, 0x1012);
    EXPECT_EQ(c, 0x1033);
    EXPECT_EQ(dos.largest_free(), 0x1100 - 0x1043 - 1);

    dos.free_paragraphs(b);
    dos.free_paragraphs(0x1234);                     // unknown: ignored
    // The 32-paragraph gap at 0x1012 takes 20; a header at 0x1026 then leaves 32 - 20 - 1 = 11
    // paragraphs from 0x1027.
    EXPECT_EQ(dos.allocate_paragraphs(20), b);       // first fit: the freed gap
    EXPECT_EQ(dos.allocate_paragraphs(11), 0x1027);  // the rest of that gap exactly
    // With the gap full, the block goes after c's following header at 0x1043.
    EXPECT_EQ(dos.allocate_paragraphs(1), 0x1044);   // no room left in the gap

    const uint16_t largest = dos.largest_free();
    // A request larger than the largest free block returns 0, not a partial block.
    EXPECT_EQ(dos.allocate_paragraphs(uint16_t(largest + 1)), 0);
    const uint16_t last = dos.allocate_paragraphs(largest);
    EXPECT_NE(last, 0);
    EXPECT_EQ(dos.largest_free(), 0);
    EXPECT_EQ(dos.allocate_paragraphs(1), 0);

    dos.free_paragraphs(a);
    // With a freed, even zero-paragraph requests get distinct non-zero segments.
    const uint16_t empty1 = dos.allocate_paragraphs(0);
    const uint16_t empty2 = dos.allocate_paragraphs(0);
    EXPECT_NE(empty1, 0);
    EXPECT_NE(empty2, 0);
    EXPECT_NE(empty1, empty2);
}

TEST(DosArenaTest, AnEmptyArenaRefusesEverything) {
    Memory memory;
    // An end below the start leaves no paragraphs, so even a zero-paragraph request fails, unlike
    // in the arena above.
    Dos dos(memory, 0x1200, 0x1000);
    EXPECT_EQ(dos.largest_free(), 0);
    EXPECT_EQ(dos.allocate_paragraphs(0), 0);
    EXPECT_EQ(dos.allocate_paragraphs(1), 0);
}

}  // namespace
}  // namespace lectern
