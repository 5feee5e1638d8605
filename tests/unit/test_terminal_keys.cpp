#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal_keys.h"

namespace lectern {
namespace {

std::vector<uint16_t> decode(const std::string& bytes) {
    TerminalKeyDecoder decoder;
    std::vector<uint16_t> keys;
    decoder.feed(bytes.data(), bytes.size(), 0, keys);
    EXPECT_FALSE(decoder.deadline_ms()) << "left pending: " << bytes;
    return keys;
}

TEST(TerminalKeysTest, SequencesOfCommonTerminalsGivePcKeyWords) {
    struct Case {
        const char* bytes;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {"aZ 1", {0x1E61, 0x2C5A, 0x3920, 0x0231}},
        {"\r\x7f\x08\t\n", {0x1C0D, 0x0E08, 0x0E08, 0x0F09, 0x1C0A}},
        {"\x03\x01\x1a", {0x2E03, 0x1E01, 0x2C1A}},
        // cursor keys, normal and application mode
        {"\x1b[A\x1b[B\x1b[D\x1b[C\x1bOA\x1bOD", {0x4800, 0x5000, 0x4B00, 0x4D00, 0x4800, 0x4B00}},
        // Home, End, PgUp, PgDn, Ins, Del in their xterm, VT220 and rxvt forms
        {"\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1bOH",
         {0x4700, 0x4F00, 0x4700, 0x4F00, 0x4700, 0x4F00, 0x4700}},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0x4900, 0x5100, 0x5200, 0x5300}},
        // F1-F12: SS3 P-S, CSI n ~, and the Linux console's CSI [ A-E
        {"\x1bOP\x1bOS\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
         {0x3B00, 0x3E00, 0x3F00, 0x4000, 0x4400, 0x8500, 0x8600}},
        {"\x1b[[A\x1b[[E\x1b[11~", {0x3B00, 0x3F00, 0x3B00}},
        // Shift-, Ctrl- and Alt-function keys, and modified cursor keys
        {"\x1b[1;2P\x1bO2Q\x1b[15;2~\x1b[21;2~", {0x5400, 0x5500, 0x5800, 0x5D00}},
        {"\x1b[1;5P\x1b[21;3~\x1b[1;5D\x1b[1;5C\x1b[5;5~\x1b[1;2A", {0x5E00, 0x7100, 0x7300, 0x7400, 0x8400, 0x4800}},
        {"\x1b[Z", {0x0F00}},
        // Alt-letters and digits: scan code, character 0
        {"\x1b" "a\x1bX\x1b" "1\x1b" "0\x1b-", {0x1E00, 0x2D00, 0x7800, 0x8100, 0x8200}},
        // UTF-8 back to code page 437; characters it lacks are dropped
        {"é░€ü", {0x0082, 0x00B0, 0x0081}},
        // replies and reports that are no key
        {"\x1b[?1;2c\x1b[I" "b", {0x3062}},
    };
    for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << "bytes: " << c.bytes + 1;
}

TEST(TerminalKeysTest, LoneEscIsTheEscKeyOnlyOnceItsTimeIsUp) {
    TerminalKeyDecoder decoder;
    std::vector<uint16_t> keys;
    decoder.feed("\x1b", 1, 100, keys);
    EXPECT_TRUE(keys.empty());
    ASSERT_TRUE(decoder.deadline_ms());
    EXPECT_EQ(*decoder.deadline_ms(), 100 + kEscTimeoutMs);
    decoder.expire(100 + kEscTimeoutMs - 1, keys);
    EXPECT_TRUE(keys.empty());
    decoder.expire(100 + kEscTimeoutMs, keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{0x011B});
    EXPECT_FALSE(decoder.deadline_ms());

    // A sequence cut short becomes Esc and the bytes as typed.
    keys.clear();
    decoder.feed("\x1b[", 2, 200, keys);
    decoder.expire(300, keys);
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x011B, 0x1A5B}));

    // Two Escs: the first is certain at once, the second waits.
    keys.clear();
    decoder.feed("\x1b\x1b", 2, 400, keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{0x011B});
    decoder.expire(500, keys);
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x011B, 0x011B}));
}

TEST(TerminalKeysTest, KeysSplitAcrossReadsAreJoined) {
    TerminalKeyDecoder decoder;
    std::vector<uint16_t> keys;
    decoder.feed("\x1b[1", 3, 0, keys);
    decoder.feed(";2P\xc3", 4, 5, keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{0x5400});
    decoder.feed("\xa9", 1, 6, keys);
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x5400, 0x0082}));
}

}  // namespace
}  // namespace lectern
