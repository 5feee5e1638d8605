/*
 * Turns SDL key events into PC key words for the window host. window_control picks out the keys
 * the window keeps for itself (F11 and Alt+Enter toggle full screen, F12 saves a screenshot, Pause
 * holds the lesson), and the host checks it before anything else. window_key_word then makes words
 * for cursor, keypad and function keys, for Enter, Escape, Backspace and Tab, and for Alt or Ctrl
 * combinations, leaving plain characters to text input. text_key_words decodes the UTF-8 of a
 * text-input event into words through code page 437. is_combination tells the host to drop the
 * text event that follows a key-down already given a word.
 */
#if LECTERN_HAVE_SDL2
#include "host/window_keys.h"

#include "host/cp437.h"
#include "host/key_script.h"
#include "host/terminal_keys.h"

namespace lectern {

namespace {

// Left Alt always counts; right Alt counts only when SDL does not report the Mode modifier with
// it.
bool alt_held(uint16_t modifiers) {
    // Right Alt is AltGr on many layouts, which types characters.
    return (modifiers & KMOD_LALT) || ((modifiers & KMOD_RALT) && !(modifiers & KMOD_MODE));
}

std::optional<TermKey> special_key(SDL_Scancode scancode) {
    // F1 to F12 are consecutive scancodes, so F5 maps to the TermKey four past F1.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return TermKey(int(TermKey::F1) + (scancode - SDL_SCANCODE_F1));
    // Keypad keys map by their navigation meaning, so keypad 8 is Up; window_key_word decides when
    // Num Lock makes them type digits instead.
    switch (scancode) {
        case SDL_SCANCODE_UP: case SDL_SCANCODE_KP_8: return TermKey::Up;
        case SDL_SCANCODE_DOWN: case SDL_SCANCODE_KP_2: return TermKey::Down;
        case SDL_SCANCODE_LEFT: case SDL_SCANCODE_KP_4: return TermKey::Left;
        case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_KP_6: return TermKey::Right;
        case SDL_SCANCODE_HOME: case SDL_SCANCODE_KP_7: return TermKey::Home;
        case SDL_SCANCODE_END: case SDL_SCANCODE_KP_1: return TermKey::End;
        case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_KP_9: return TermKey::PgUp;
        case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_KP_3: return TermKey::PgDn;
        case SDL_SCANCODE_INSERT: case SDL_SCANCODE_KP_0: return TermKey::Ins;
        case SDL_SCANCODE_DELETE: case SDL_SCANCODE_KP_PERIOD: return TermKey::Del;
        default: return std::nullopt;
    }
}

// SDL orders the keypad scancodes 1 through 9 and then 0, so this range covers all ten digits; the
// period is the keypad's Delete.
bool is_keypad_digit(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_0) || scancode == SDL_SCANCODE_KP_PERIOD;
}

// Ctrl with a key that has a control character on a PC.
std::optional<uint16_t> ctrl_key_word(SDL_Keycode sym) {
    // Ctrl+A gives character 1, and Ctrl+Z gives character 26.
    if (sym >= SDLK_a && sym <= SDLK_z) return key_word_for_char(uint8_t(sym - SDLK_a + 1));
    switch (sym) {
        case SDLK_2: return uint16_t(0x0300);
        case SDLK_6: return key_word_for_char(0x1E);
        case SDLK_MINUS: return key_word_for_char(0x1F);
        case SDLK_LEFTBRACKET: return uint16_t(0x1A1B);
        case SDLK_RIGHTBRACKET: return key_word_for_char(0x1D);
        case SDLK_BACKSLASH: return key_word_for_char(0x1C);
        default: return std::nullopt;
    }
}

}  // namespace

WindowControl window_control(SDL_Scancode scancode, uint16_t modifiers) {
    switch (scancode) {
        case SDL_SCANCODE_F11:
            return WindowControl::toggle_fullscreen;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return alt_held(modifiers) ? WindowControl::toggle_fullscreen : WindowControl::none;
        case SDL_SCANCODE_F12:
            return WindowControl::screenshot;
        case SDL_SCANCODE_PAUSE:
            return WindowControl::pause;
        default:
            return WindowControl::none;
    }
}

bool is_combination(uint16_t modifiers) { return alt_held(modifiers) || (modifiers & KMOD_CTRL); }

std::optional<uint16_t> window_key_word(SDL_Scancode scancode, SDL_Keycode sym, uint16_t modifiers) {
    const bool alt = alt_held(modifiers), ctrl = modifiers & KMOD_CTRL, shift = modifiers & KMOD_SHIFT;
    if (auto key = special_key(scancode)) {
        // With Num Lock on the keypad types digits, which come as text.
        if (is_keypad_digit(scancode) && (modifiers & KMOD_NUM) && !alt && !ctrl) return std::nullopt;
        // The variant starts at 1 with no modifier, then adds 1 for Shift, 2 for Alt and 4 for
        // Ctrl, so Ctrl+Shift+Up asks pc_key_word for variant 6.
        return pc_key_word(*key, 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0));
    }
    // These keys get a word whichever modifiers are held, and Alt takes precedence over Ctrl when
    // both are down.
    switch (scancode) {
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
            return uint16_t(alt ? 0x1C00 : ctrl ? 0x1C0A : 0x1C0D);
        case SDL_SCANCODE_ESCAPE:
            return uint16_t(alt ? 0x0100 : 0x011B);
        case SDL_SCANCODE_BACKSPACE:
            return uint16_t(alt ? 0x0E00 : ctrl ? 0x0E7F : 0x0E08);
        case SDL_SCANCODE_TAB:
            return uint16_t(shift ? 0x0F00 : 0x0F09);
        default:
            break;
    }
    // With Alt, only ASCII keycodes are looked up, and a zero from alt_key_word means the key has
    // no Alt word.
    if (alt) {
        if (sym > 0 && sym < 0x80) {
            if (const uint16_t word = alt_key_word(uint8_t(sym))) return word;
        }
        return std::nullopt;
    }
    // Keys pressed alone or with Shift only get nothing here; their characters arrive through
    // text_key_words.
    if (ctrl) return ctrl_key_word(sym);
    return std::nullopt;
}

std::vector<uint16_t> text_key_words(const char* utf8) {
    std::vector<uint16_t> words;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        char32_t code_point = *p;
        size_t length = 1;
        // The lead byte gives the sequence length and its own payload bits, and each continuation
        // byte adds six more.
        if ((*p & 0xE0) == 0xC0) { code_point = *p & 0x1F; length = 2; }
        else if ((*p & 0xF0) == 0xE0) { code_point = *p & 0x0F; length = 3; }
        else if ((*p & 0xF8) == 0xF0) { code_point = *p & 0x07; length = 4; }
        size_t k = 1;
        for (; k < length && (p[k] & 0xC0) == 0x80; ++k) code_point = (code_point << 6) | (p[k] & 0x3F);
        p += k;
        // A sequence cut short is skipped only up to the byte that broke it, so that byte starts
        // the next character and reading never passes the terminator.
        if (k < length) continue;  // broken text
        // Characters with no code page 437 equivalent are dropped.
        if (auto code = unicode_to_cp437(code_point)) words.push_back(key_word_for_char(*code));
    }
    return words;
}

}  // namespace lectern
#endif
