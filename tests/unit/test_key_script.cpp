/*
 * Checks the key script language and the headless host that types from it: parse_key_script turns
 * text into BIOS key words and waits or gives a one-line error, parse_key_file does the same for a
 * file's contents, and the headless host hands out keys only when the running program reads or
 * waits for one, moving a virtual clock through the script's waits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless.h"
#include "host/key_script.h"
#include "platform/machine.h"

namespace lectern {
namespace {

// Parses a script that must be valid and flattens it, writing 0xFFFF for each wait so keys and
// waits compare as one list; a failed parse reports its error and gives an empty list.
std::vector<uint16_t> keys_of(const std::string& text) {
    std::string error;
    const auto script = parse_key_script(text, &error);
    EXPECT_TRUE(script) << text << ": " << error;
    std::vector<uint16_t> keys;
    if (script)
        for (const ScriptItem& item : script->items)
            keys.push_back(item.is_wait ? uint16_t(0xFFFF) : item.key_word);
    return keys;
}

TEST(KeyScriptTest, TypesKeyWordsOfAUsKeyboard) {
    struct Case {
        const char* text;
        std::vector<uint16_t> keys;
    };
    // Each key word has the scan code in the high byte and the character in the low one; a
    // character with no key of its own, such as é or ░ from code page 437, gets scan code 0, and
    // each line break, \n or \r\n, becomes one Enter.
    const Case cases[] = {
        {"aA 1!", {0x1E61, 0x1E41, 0x3920, 0x0231, 0x0221}},
        {"zZ/?-_=+", {0x2C7A, 0x2C5A, 0x352F, 0x353F, 0x0C2D, 0x0C5F, 0x0D3D, 0x0D2B}},
        {"\\r\\e\\b\\t\\\\", {0x1C0D, 0x011B, 0x0E08, 0x0F09, 0x2B5C}},
        {"\\x41\\x0d\\x03\\x82\\xff", {0x1E41, 0x1C0D, 0x2E03, 0x0082, 0x00FF}},
        {"{F1}{f10}{Shift-F1}{SHIFT-F10}", {0x3B00, 0x4400, 0x5400, 0x5D00}},
        {"{Up}{Down}{Left}{Right}{Home}{End}", {0x4800, 0x5000, 0x4B00, 0x4D00, 0x4700, 0x4F00}},
        {"{PgUp}{PgDn}{Ins}{Del}{Ctrl-C}", {0x4900, 0x5100, 0x5200, 0x5300, 0x2E03}},
        {"{Enter}{esc}{Tab}{BACKSPACE}", {0x1C0D, 0x011B, 0x0F09, 0x0E08}},
        {"a{wait 250}b", {0x1E61, 0xFFFF, 0x3062}},
        {"é░", {0x0082, 0x00B0}},
        {"a\nb\r\nc", {0x1E61, 0x1C0D, 0x3062, 0x1C0D, 0x2E63}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(keys_of(c.text), c.keys) << c.text;
}

TEST(KeyScriptTest, MalformedScriptsNameTheProblem) {
    struct Case {
        const char* text;
        const char* message_part;
    };
    const Case cases[] = {
        {"{F11}", "unknown key {F11}"},
        {"{F0}", "unknown key"},
        {"{Shift-F}", "unknown key"},
        {"{wait}", "unknown key"},
        {"{wait 1x}", "unknown key"},
        {"ab{Up", "unterminated {"},
        {"\\x4", "two hex digits"},
        {"\\xg0", "two hex digits"},
        {"\\q", "unknown escape \\q"},
        {"abc\\", "end of the script"},
        {"\xff", "UTF-8"},
        {"\xe2\x82", "UTF-8"},
        {"\xe2\x82\xac", "code page 437"},
    };
    // The message may carry more words around the part checked, but never a line break.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_key_script(c.text, &error)) << c.text;
        EXPECT_NE(error.find(c.message_part), std::string::npos) << c.text << " gave " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(KeyScriptTest, AKeysFileLosesOnlyItsFinalLineBreak) {
    for (const char* contents : {"ab\n", "ab\r\n", "ab"}) {
        const auto script = parse_key_file(contents, nullptr);
        ASSERT_TRUE(script);
        EXPECT_EQ(script->items.size(), 2u) << contents;
    }
    // Only the final line break goes: the empty line before it still types one Enter.
    const auto two_lines = parse_key_file("a\n\n", nullptr);
    ASSERT_TRUE(two_lines);
    ASSERT_EQ(two_lines->items.size(), 2u);
    EXPECT_EQ(two_lines->items[1].key_word, 0x1C0D);
}

// Runs a machine on virtual time from tick 0 on a fixed date; use_script builds the headless host
// and points machine.host at it, so each test calls it before touching the keyboard.
class HeadlessKeysTest : public ::testing::Test {
  protected:
    void use_script(const std::string& text) {
        std::string error;
        auto script = parse_key_script(text, &error);
        ASSERT_TRUE(script) << error;
        host = make_headless_host(*script, OutputOptions{});
        machine.host = host.get();
    }
    MachineConfig config() {
        MachineConfig c;
        c.start_ticks = 0;
        c.date = Date{1990, 1, 1};
        c.virtual_time = true;
        return c;
    }
    Machine machine{config()};
    std::unique_ptr<Host> host;
};

TEST_F(HeadlessKeysTest, KeysAreTypedOnlyWhenTheProgramAsks) {
    use_script("ab");
    EXPECT_FALSE(machine.dos_key_ready());  // a status check types nothing
    EXPECT_EQ(machine.bios_read_key(), 0x1E61);
    EXPECT_FALSE(machine.dos_key_ready());
    // offer_key types the next scripted key into the buffer, where dos_key_ready then sees it; no
    // time passes since the script has no waits.
    host->offer_key(machine);
    EXPECT_TRUE(machine.dos_key_ready());
    EXPECT_EQ(machine.bios_read_key(), 0x3062);
    EXPECT_EQ(machine.clock.now_ms(), 0u);
}

TEST_F(HeadlessKeysTest, AWaitDelaysTheNextKeyInVirtualTime) {
    use_script("{wait 1000}a{wait 500}b");
    EXPECT_EQ(machine.bios_read_key(), 0x1E61);
    EXPECT_EQ(machine.clock.now_ms(), 1000u);
    EXPECT_EQ(machine.bios_read_key(), 0x3062);
    EXPECT_EQ(machine.clock.now_ms(), 1500u);
}

TEST_F(HeadlessKeysTest, ADeadlineInsideAWaitFiresFirstAndTheRestCarriesOver) {
    use_script("{wait 1000}x");
    // A deadline reached inside the wait returns false at the deadline and leaves the rest of the
    // wait: the 1000 ms are used as 300, 500 and then 200.
    EXPECT_FALSE(machine.wait_key_until(300));
    EXPECT_EQ(machine.clock.now_ms(), 300u);
    EXPECT_FALSE(machine.wait_key_until(800));
    EXPECT_EQ(machine.clock.now_ms(), 800u);
    EXPECT_TRUE(machine.wait_key_until(5000));
    EXPECT_EQ(machine.clock.now_ms(), 1000u);
    EXPECT_EQ(machine.bios_read_key(), 0x2D78);
    EXPECT_FALSE(machine.wait_key_until(7000));  // script used up: the deadline passes
    EXPECT_EQ(machine.clock.now_ms(), 7000u);
}

TEST_F(HeadlessKeysTest, EmptyKeyPollsLetAMillisecondPassAndEatIntoAWait) {
    use_script("{wait 3}k");
    // Each poll that finds no key due moves the clock 1 ms, so three polls use up the 3 ms wait
    // and the fourth types k at once.
    for (uint64_t ms = 1; ms <= 3; ++ms) {
        host->offer_key(machine);
        EXPECT_TRUE(machine.keyboard.empty());
        EXPECT_EQ(machine.clock.now_ms(), ms);
    }
    host->offer_key(machine);
    EXPECT_FALSE(machine.keyboard.empty());
    EXPECT_EQ(machine.clock.now_ms(), 3u);
}

TEST_F(HeadlessKeysTest, SleepsMoveTheClockWithoutTypingKeys) {
    use_script("a");
    machine.sleep_until(2500);
    EXPECT_EQ(machine.clock.now_ms(), 2500u);
    EXPECT_TRUE(machine.keyboard.empty());
    const uint32_t start = machine.read_ticks();
    // 2500 ms at about 18.2 ticks a second is about 45.5 ticks, read as 45.
    EXPECT_EQ(start, 45u);
    const uint64_t deadline = machine.deadline_after_ticks(start, 18);
    machine.sleep_until(deadline);
    EXPECT_EQ(machine.read_ticks(), start + 18);
    machine.sleep_until(deadline - 1);  // time never runs back
    EXPECT_EQ(machine.clock.now_ms(), deadline);
}

TEST_F(HeadlessKeysTest, UsedUpScriptEndsTheRunWithStatus3) {
    use_script("");
    EXPECT_EXIT(machine.bios_read_key(), ::testing::ExitedWithCode(3), "lectern: no more scripted keys");
}

TEST_F(HeadlessKeysTest, ScriptedCtrlCIsABreakAtTheStatusCheck) {
    use_script("{Ctrl-C}");
    host->offer_key(machine);
    EXPECT_EXIT(machine.dos_key_ready(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace lectern
