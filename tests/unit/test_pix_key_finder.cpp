#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/pix_key.h"
#include "authoring/pix_key_finder.h"
#include "authoring/plausible_text.h"

namespace lectern {
namespace {

// A lesson of some length; `extra` lines make files of different lengths.
std::vector<uint8_t> lesson(int extra) {
    std::string text =
        "R: Capitals of Europe\r\n"
        "TX:#14Capitals#7\r\n"
        "*ask T:What is the capital of France?\r\n"
        "A:\r\n"
        "M:paris!Paris\r\n"
        "TY:Right.\r\n"
        "TN:No, it is Paris.\r\n"
        "C:score=score+%m\r\n"
        "J(%a<3):ask\r\n";
    for (int i = 0; i < extra; ++i) text += "T:Line " + std::to_string(i) + " of the summary.\r\n";
    text += "E:\r\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> scrambled(std::vector<uint8_t> bytes, const PixKey& key) {
    scramble(bytes.data(), uint32_t(bytes.size()), key);
    return bytes;
}

TEST(PixKeyFinderTest, FindsTheKeyOfFilesMadeWithOtherValues) {
    const PixKey keys[] = {{}, {0x1234, 0xABCD}, {0x0FF0, 0x5555}, {0xFFFF, 0x0000}, {0x0000, 0x8001}};
    for (const PixKey& key : keys) {
        for (int extra : {0, 3, 11}) {
            std::vector<uint8_t> file = scrambled(lesson(extra), key);
            KeyGuess guess = find_key(file.data(), uint32_t(file.size()));
            EXPECT_EQ(guess.key, key.key_for_length(uint32_t(file.size())))
                << std::hex << key.mask << ":" << key.constant << " length " << std::dec << file.size();
            EXPECT_TRUE(guess.plausible);
            EXPECT_GT(guess.score, guess.runner_up_score);
        }
    }
}

TEST(PixKeyFinderTest, FindsTheKeyOfShortFilesAndOddLengths) {
    // An odd last byte is stored unscrambled; a key one bit off can still
    // give printable text with a statement head ("S:Geklp shfrf").
    const char* texts[] = {"T:hi\r\n", "T:Hello there\r\n", "T:Guten Tag, wie geht es?\r\n",
                           "A:\r\nM:paris!Paris\r\n"};
    const PixKey keys[] = {{0x1234, 0xABCD}, {0xFFFF, 0x0000}, {0x0001, 0x8000}, {0xAAAA, 0x5555}};
    for (const char* text : texts) {
        for (const PixKey& key : keys) {
            std::string plain = text;
            std::vector<uint8_t> file = scrambled(std::vector<uint8_t>(plain.begin(), plain.end()), key);
            EXPECT_EQ(find_key(file.data(), uint32_t(file.size())).key,
                      key.key_for_length(uint32_t(file.size())))
                << text;
        }
    }
}

TEST(PixKeyFinderTest, SolvesTheMaskAndConstantFromSeveralFiles) {
    const PixKey made_with{0x3C5A, 0x9E17};
    std::vector<KeyEquation> equations;
    for (int extra : {0, 1, 2, 5, 9, 17, 40}) {
        std::vector<uint8_t> file = scrambled(lesson(extra), made_with);
        KeyGuess guess = find_key(file.data(), uint32_t(file.size()));
        equations.push_back({uint32_t(file.size()), guess.key});
    }
    MaskSolution solution = solve_mask(equations);
    ASSERT_TRUE(solution.consistent);
    PixKey found{solution.mask, solution.constant};
    for (const KeyEquation& e : equations) EXPECT_EQ(found.key_for_length(e.length), e.key);
    // Where the lengths differ the mask is settled; elsewhere the smallest
    // mask (bit 0) is taken.
    EXPECT_EQ(solution.mask, made_with.mask & uint16_t(~solution.open_bits));
    EXPECT_NE(solution.open_bits, 0xFFFF);
    EXPECT_EQ(solution.mask & solution.open_bits, 0);
}

TEST(PixKeyFinderTest, OneFileLeavesTheWholeMaskOpen) {
    MaskSolution solution = solve_mask({{1234, 0xBEEF}});
    EXPECT_TRUE(solution.consistent);
    EXPECT_EQ(solution.mask, 0);
    EXPECT_EQ(solution.constant, 0xBEEF);
    EXPECT_EQ(solution.open_bits, 0xFFFF);
}

TEST(PixKeyFinderTest, KeysThatNoMaskAndConstantFitAreNamed) {
    // Equal lengths must have equal keys; bit 0 differs here.
    MaskSolution solution = solve_mask({{100, 0x0001}, {100, 0x0000}});
    EXPECT_FALSE(solution.consistent);
    EXPECT_EQ(solution.conflict_bits, 0x0001);
}

TEST(PlausibleTextTest, TellsProgramsFromTextsUnscrambledWithTheWrongKey) {
    auto looks = [](const std::vector<uint8_t>& b) {
        return looks_like_program(b.data(), uint32_t(b.size()));
    };
    std::vector<uint8_t> dos = lesson(20);
    EXPECT_TRUE(looks(dos));
    std::string unix_text(dos.begin(), dos.end());
    for (size_t at; (at = unix_text.find('\r')) != std::string::npos;) unix_text.erase(at, 1);
    EXPECT_TRUE(looks(std::vector<uint8_t>(unix_text.begin(), unix_text.end())));
    EXPECT_TRUE(looks({'Q'}));
    EXPECT_TRUE(looks({'T', ':', 'h', 'i'}));
    // Copied off old disks and serial links, a lesson may end in a run of
    // NUL or end-of-file bytes up to the next record or sector.
    for (uint8_t pad : {uint8_t(0), uint8_t(26)}) {
        std::vector<uint8_t> padded = lesson(0);
        padded.resize(padded.size() + 511, pad);
        EXPECT_TRUE(looks(padded)) << int(pad);
    }
    const PixKey others[] = {{0x1234, 0xABCD}, {0x0FF0, 0x5555}, {0x0000, 0x0001}, {0x0000, 0x8080}};
    for (const PixKey& other : others) {
        for (int extra : {0, 20}) {
            std::vector<uint8_t> wrong = scrambled(lesson(extra), other);
            unscramble(wrong.data(), uint32_t(wrong.size()), PixKey{});
            EXPECT_FALSE(looks(wrong))
                << std::hex << other.mask << ":" << other.constant << " extra " << extra;
        }
    }
}

// A wrong key takes the statement heads off the starts of lines; nothing
// else counts against a program: not a remark thousands of characters long
// (the interpreter cuts it), not lines of binary data after its end, not a
// leading tab, not text in code page 437.
TEST(PlausibleTextTest, JudgesByStatementHeadsNeverByLineLength) {
    auto looks = [](const std::vector<uint8_t>& b) {
        return looks_like_program(b.data(), uint32_t(b.size()));
    };
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    std::vector<uint8_t> long_remark = text("R:" + std::string(4000, 'x') + "\r\nT:after it\r\n");
    EXPECT_TRUE(looks(long_remark));
    EXPECT_TRUE(looks(text(std::string(3000, 'x'))) == false);  // one line, no head
    std::vector<uint8_t> data = lesson(3);
    for (int line = 0; line < 3; ++line) {
        for (int i = 0; i < 60; ++i)
            data.push_back(uint8_t((line * 61 + i * 37) % 256 == 10 ? 11 : (line * 61 + i * 37) % 256));
        data.push_back('\r');
        data.push_back('\n');
    }
    EXPECT_TRUE(looks(data));
    EXPECT_TRUE(looks(text("\tT:indented\r\n:continued\r\n*label\r\n\x82\xb0 R:\r\nT:\xb0\xb1\xb2\r\n")));
    // Character shapes: one N: head, then rows of dots on lines of their own.
    std::string shapes = "TS:m4\r\n";
    for (char c : {'\x80', '\x81'}) {
        shapes += std::string("N:") + c + " ..////..\r\n";
        for (int row = 0; row < 7; ++row) shapes += "    .//..//.\r\n";
    }
    EXPECT_TRUE(looks(text(shapes + "T:\x80\x81\r\n")));
}

// Scrambled twice with one key, a text comes out nearly plain: most heads
// stay, some CR LF pairs break. It is told from a plain text all the same.
TEST(PlausibleTextTest, TellsATextScrambledTwiceFromAPlainOne) {
    for (int extra : {0, 5, 40}) {
        const std::vector<uint8_t> plain = lesson(extra);
        const std::vector<uint8_t> once = scrambled(plain, PixKey{});
        const std::vector<uint8_t> twice = scrambled(once, PixKey{});
        EXPECT_TRUE(scrambled_twice(twice, PixKey{})) << extra;
        EXPECT_FALSE(scrambled_twice(plain, PixKey{})) << extra;
        EXPECT_FALSE(scrambled_twice(once, PixKey{})) << extra;
    }
}

TEST(DosLineEndsTest, OnlyTextsWithLineFeedsAloneChange) {
    auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const struct {
        const char* text;
        const char* wanted;  // null: left as it is
    } cases[] = {{"T:a\nT:b\n", "T:a\r\nT:b\r\n"},
                 {"T:a\n\nE:", "T:a\r\n\r\nE:"},
                 {"T:a\r\nT:b\n", nullptr},  // a CR anywhere: saved on DOS, kept whole
                 {"T:a", nullptr},
                 {"", nullptr}};
    for (const auto& c : cases) {
        std::vector<uint8_t> text = bytes(c.text);
        EXPECT_EQ(use_dos_line_ends(text), c.wanted != nullptr) << c.text;
        EXPECT_EQ(text, bytes(c.wanted ? c.wanted : c.text)) << c.text;
    }
}

}  // namespace
}  // namespace lectern
