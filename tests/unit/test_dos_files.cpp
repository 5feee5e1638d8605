/*
 * Checks the Dos file services against a real temporary folder mapped as drive C. It covers
 * opening in create and append modes, refusing a write that would pass the file-size limit, and
 * running commands through COMSPEC. Each test gets a fresh folder from SetUp and loses it in
 * TearDown. The helpers read files back through the host file system, so the checks see exactly
 * what reached disk.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos.h"

namespace lectern {
namespace {

namespace fs = std::filesystem;

class DosFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "lectern-files-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place and returns null on failure, so the pattern string
        // itself becomes the folder's name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        // Every DOS name in these tests resolves against this folder; without the mapping an open
        // would have nowhere to land.
        ASSERT_TRUE(dos.disk().set_drive('C', dir.string()));
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
    std::string contents(const char* name) const {
        std::ifstream file(dir / name, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    uint32_t write(int handle, const std::string& text) {
        // Returns the count Dos reports as written, which the tests compare with the string's
        // length.
        return dos.write_bytes(handle, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    }

    fs::path dir;
    Memory memory;
    // The two segments bound the paragraph arena, as the arena tests show; the file tests never
    // allocate from it.
    Dos dos{memory, 0x1200, 0x2000};
};

TEST_F(DosFilesTest, ReadWriteCreateMakesAMissingFileAndKeepsAnExistingOne) {
    std::ofstream(dir / "data.dat") << "ABCDEF";
    // An existing file opens without truncation: seeking to 2 and writing one byte turns ABCDEF
    // into ABxDEF.
    int handle = dos.open("DATA.DAT", OpenMode::read_write_create);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos.seek(handle, 2, 0), 2);
    EXPECT_EQ(write(handle, "x"), 1u);
    dos.close(handle);
    EXPECT_EQ(contents("data.dat"), "ABxDEF");

    handle = dos.open("NEW.DAT", OpenMode::read_write_create);
    ASSERT_GE(handle, 0);
    dos.close(handle);
    // A new name keeps the case it was written in, hence NEW.DAT on disk.
    EXPECT_TRUE(fs::exists(dir / "NEW.DAT"));
    EXPECT_LT(dos.open("C:\\", OpenMode::read_write_create), 0);  // a directory
}

TEST_F(DosFilesTest, AppendAddsAtTheEndEvenAfterASeek) {
    std::ofstream(dir / "k.rec") << "one\r\n";
    const int handle = dos.open("k.rec", OpenMode::append);
    ASSERT_GE(handle, 0);
    // Seeking to 0 must not move where the write goes: append mode puts every write at the end.
    dos.seek(handle, 0, 0);
    EXPECT_EQ(write(handle, "two\r\n"), 5u);
    dos.close(handle);
    EXPECT_EQ(contents("k.rec"), "one\r\ntwo\r\n");
}

// A write that does not fit under the file-size limit (a full disk) leaves
// the file exactly as it was: no half record at its end.
TEST_F(DosFilesTest, AnAppendThatDoesNotFitLeavesTheFileAsItWas) {
    const std::string first(40, 'a');
    {
        std::ofstream(dir / "k.rec", std::ios::binary) << first;
    }
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit limited = saved;
    // 40 existing bytes plus 20 reaches 60, under the 64-byte cap; another 10 would reach 70, so
    // that write must be refused whole and report 0.
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const int handle = dos.open("k.rec", OpenMode::append);
    const uint32_t fits = handle >= 0 ? write(handle, std::string(20, 'b')) : 0;
    const uint32_t too_long = handle >= 0 ? write(handle, std::string(10, 'c')) : 0;
    if (handle >= 0) dos.close(handle);
    // The limit is restored before any ASSERT, so a failed check cannot leave the rest of the
    // process under the 64-byte cap.
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(fits, 20u);
    EXPECT_EQ(too_long, 0u);
    EXPECT_EQ(contents("k.rec"), first + std::string(20, 'b'));
}

TEST_F(DosFilesTest, RunCommandWaitsForTheCommandAndUsesComspecWithSlashC) {
    const char* saved = std::getenv("COMSPEC");
    const std::string saved_value = saved ? saved : "";
    // The first half runs with COMSPEC unset; the second half points it at a script to see the
    // arguments.
    unsetenv("COMSPEC");
    // Commands are refused until allow_commands is called, and a refused command must not run at
    // all, so no file appears.
    EXPECT_FALSE(dos.run_command("printf made > '" + path("made.txt") + "'"));  // not allowed yet
    EXPECT_FALSE(fs::exists(dir / "made.txt"));
    dos.allow_commands();
    EXPECT_TRUE(dos.run_command("printf made > '" + path("made.txt") + "'"));
    EXPECT_EQ(contents("made.txt"), "made");  // done by the time it returns

    // The command processor gets "/c" and the command line as it is.
    const std::string script = path("comspec.sh");
    // The script writes its first two arguments joined by a bar, so the file shows exactly what
    // the command processor was handed.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > '" << path("args.txt") << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    setenv("COMSPEC", script.c_str(), 1);
    EXPECT_TRUE(dos.run_command("DIR *.PIX"));
    EXPECT_EQ(contents("args.txt"), "/c|DIR *.PIX");
    setenv("COMSPEC", (dir / "missing").c_str(), 1);
    // A COMSPEC that names no file makes run_command report failure.
    EXPECT_FALSE(dos.run_command("DIR"));
    // The environment is process-wide, so the caller's COMSPEC is put back for the tests that
    // follow.
    if (saved)
        setenv("COMSPEC", saved_value.c_str(), 1);
    else
        unsetenv("COMSPEC");
}

}  // namespace
}  // namespace lectern
