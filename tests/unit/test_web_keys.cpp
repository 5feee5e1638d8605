#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/web_keys.h"

namespace lectern {
namespace {

TEST(WebKeysTest, KeyDownEventsAsPcKeyWords) {
    struct Case {
        const char* key;
        const char* code;
        unsigned modifiers;
        std::optional<uint16_t> key_word;
    };
    const Case cases[] = {
        // characters, in code page 437 (the layout has already chosen them)
        {"a", "KeyA", 0, 0x1E61},
        {"A", "KeyA", kWebShift, 0x1E41},
        {"7", "Digit7", 0, 0x0837},
        {"\xC3\xA9", "Digit2", 0, 0x0082},  // é on a French keyboard: a character without a key of its own
        {"@", "KeyQ", kWebCtrl | kWebAlt, 0x0340},  // AltGr types a character
        {"\xE2\x82\xAC", "KeyE", 0, std::nullopt},  // the euro sign is not in code page 437
        // keys that type no text
        {"Enter", "Enter", 0, 0x1C0D},
        {"Enter", "NumpadEnter", kWebCtrl, 0x1C0A},
        {"Escape", "Escape", 0, 0x011B},
        {"Backspace", "Backspace", 0, 0x0E08},
        {"Tab", "Tab", 0, 0x0F09},
        {"Tab", "Tab", kWebShift, 0x0F00},
        {"ArrowUp", "ArrowUp", 0, 0x4800},
        {"ArrowLeft", "ArrowLeft", kWebCtrl, 0x7300},
        {"Home", "Home", 0, 0x4700},
        {"End", "End", 0, 0x4F00},
        {"PageUp", "PageUp", 0, 0x4900},
        {"PageDown", "PageDown", 0, 0x5100},
        {"Insert", "Insert", 0, 0x5200},
        {"Delete", "Delete", 0, 0x5300},
        {"F1", "F1", 0, 0x3B00},
        {"F10", "F10", kWebShift, 0x5D00},
        {"F2", "F2", kWebCtrl, 0x5F00},
        {"F3", "F3", kWebAlt, 0x6A00},
        // Ctrl and Alt combinations, named by the key whatever the layout
        {"c", "KeyC", kWebCtrl, 0x2E03},
        {"x", "KeyX", kWebAlt, 0x2D00},
        {"\xE2\x89\x88", "KeyX", kWebAlt, 0x2D00},  // Option-X on a Mac types a sign
        {"1", "Digit1", kWebAlt, 0x7800},
        // the browser's own
        {"r", "KeyR", kWebCtrl, std::nullopt},
        {"t", "KeyT", kWebCtrl, std::nullopt},
        {"w", "KeyW", kWebCtrl, std::nullopt},
        {"+", "Equal", kWebCtrl, std::nullopt},
        {"C", "KeyC", kWebCtrl | kWebShift, std::nullopt},
        {"c", "KeyC", kWebMeta, std::nullopt},
        {"F11", "F11", 0, std::nullopt},
        {"F12", "F12", 0, std::nullopt},
        {"ArrowLeft", "ArrowLeft", kWebAlt, std::nullopt},
        // no PC key
        {"Shift", "ShiftLeft", kWebShift, std::nullopt},
        {"Unidentified", "", 0, std::nullopt},
        {"Dead", "BracketLeft", 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(web_key_word(c.key, c.code, c.modifiers), c.key_word)
            << c.key << " " << c.code << " modifiers " << c.modifiers;
}

}  // namespace
}  // namespace lectern
