/*
 * Built only when LECTERN_HAVE_SDL2 is set, these tests check how SDL key events become PC key
 * words whose low byte is the character, as 0x61 in 0x1E61 for 'a'. window_key_word handles keys
 * that type no text, and text_key_words turns typed text into words. is_combination tells which
 * modifiers make a key a combination, and window_control picks out the keys the window keeps for
 * itself.
 */
#if LECTERN_HAVE_SDL2
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "host/window_keys.h"

namespace lectern {
namespace {

TEST(WindowKeysTest, KeyDownEventsThatTypeNoText) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        uint16_t modifiers;
        std::optional<uint16_t> key_word;
    };
    // A nullopt result means the key gives no word here. Its character arrives as text instead, as
    // for plain letters, keypad digits under Num Lock and AltGr.
    const Case cases[] = {
        {SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, 0x3B00},
        {SDL_SCANCODE_F10, SDLK_F10, KMOD_LSHIFT, 0x5D00},
        {SDL_SCANCODE_F2, SDLK_F2, KMOD_LCTRL, 0x5F00},
        {SDL_SCANCODE_F3, SDLK_F3, KMOD_LALT, 0x6A00},
        {SDL_SCANCODE_F12, SDLK_F12, KMOD_NONE, 0x8600},
        {SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, 0x7300},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, 0x5100},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, 0x5300},
        // the keypad: cursor keys without Num Lock, digits (as text) with it
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, 0x4800},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, std::nullopt},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NONE, 0x1C0D},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, 0x011B},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, 0x0E08},
        {SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, 0x0F00},
        // Ctrl and Alt combinations, by the layout's key (sym)
        {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, 0x2E03},
        {SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL, 0x2C1A},
        {SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 0x2D00},
        {SDL_SCANCODE_1, SDLK_1, KMOD_LALT, 0x7800},
        // AltGr types characters: those come as text
        {SDL_SCANCODE_Q, SDLK_q, uint16_t(KMOD_RALT | KMOD_MODE), std::nullopt},
        // plain characters come as text
        {SDL_SCANCODE_A, SDLK_a, KMOD_NONE, std::nullopt},
        {SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(window_key_word(c.scancode, c.sym, c.modifiers), c.key_word) << SDL_GetScancodeName(c.scancode);
    // Alt or Ctrl makes a combination. Shift does not, nor does right Alt with KMOD_MODE, the
    // AltGr that types characters.
    EXPECT_TRUE(is_combination(KMOD_LALT));
    EXPECT_TRUE(is_combination(KMOD_LCTRL));
    EXPECT_FALSE(is_combination(KMOD_LSHIFT));
    EXPECT_FALSE(is_combination(uint16_t(KMOD_RALT | KMOD_MODE)));
}

TEST(WindowKeysTest, TextInputInCodePage437) {
    // Each character gets its key's word: 'Z' is 0x2C5A, with the same high byte as Ctrl-Z's
    // 0x2C1A.
    EXPECT_EQ(text_key_words("aZ 1"), (std::vector<uint16_t>{0x1E61, 0x2C5A, 0x3920, 0x0231}));
    // Four characters give three words. é, £ and ñ become 0x82, 0x9C and 0xA4 in code page 437
    // with a zero high byte, and the euro sign, which code page 437 lacks, is dropped.
    EXPECT_EQ(text_key_words("é£€ñ"), (std::vector<uint16_t>{0x0082, 0x009C, 0x00A4}));
    EXPECT_EQ(text_key_words(""), std::vector<uint16_t>{});
}

}  // namespace
}  // namespace lectern

namespace lectern {
namespace {

// The window's own keys; Enter without Alt and F10 stay the lesson's.
TEST(WindowKeysTest, WindowControlsAreTheEmulatorsKeys) {
    struct Case {
        SDL_Scancode scancode;
        uint16_t modifiers;
        WindowControl control;
    };
    // Alt+Enter works from the main and the keypad Enter alike, while Ctrl with Enter does not.
    for (const Case& c : {Case{SDL_SCANCODE_F11, 0, WindowControl::toggle_fullscreen},
                          Case{SDL_SCANCODE_RETURN, KMOD_LALT, WindowControl::toggle_fullscreen},
                          Case{SDL_SCANCODE_KP_ENTER, KMOD_LALT, WindowControl::toggle_fullscreen},
                          Case{SDL_SCANCODE_F12, 0, WindowControl::screenshot},
                          Case{SDL_SCANCODE_PAUSE, 0, WindowControl::pause},
                          Case{SDL_SCANCODE_RETURN, 0, WindowControl::none},
                          Case{SDL_SCANCODE_RETURN, KMOD_LCTRL, WindowControl::none},
                          Case{SDL_SCANCODE_F10, 0, WindowControl::none}})
        EXPECT_EQ(window_control(c.scancode, c.modifiers), c.control) << int(c.scancode) << " " << c.modifiers;
}

}  // namespace
}  // namespace lectern
#endif
