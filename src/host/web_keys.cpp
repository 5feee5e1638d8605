#include "host/web_keys.h"

#include <array>
#include <utility>

#include "host/cp437.h"
#include "host/key_script.h"
#include "host/terminal_keys.h"

namespace lectern {

namespace {

std::optional<TermKey> special_key(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, TermKey>, 22> kNames{{
        {"F1", TermKey::F1},          {"F2", TermKey::F2},
        {"F3", TermKey::F3},          {"F4", TermKey::F4},
        {"F5", TermKey::F5},          {"F6", TermKey::F6},
        {"F7", TermKey::F7},          {"F8", TermKey::F8},
        {"F9", TermKey::F9},          {"F10", TermKey::F10},
        {"F11", TermKey::F11},        {"F12", TermKey::F12},
        {"ArrowUp", TermKey::Up},     {"ArrowDown", TermKey::Down},
        {"ArrowLeft", TermKey::Left}, {"ArrowRight", TermKey::Right},
        {"Home", TermKey::Home},      {"End", TermKey::End},
        {"PageUp", TermKey::PgUp},    {"PageDown", TermKey::PgDn},
        {"Insert", TermKey::Ins},     {"Delete", TermKey::Del},
    }};
    for (const auto& [name, term_key] : kNames)
        if (name == key) return term_key;
    return std::nullopt;
}

// Shortcuts a student expects the browser to keep: full screen and the
// developer tools, history with Alt and the arrows, and Ctrl with the keys
// that reload, open or close tabs and windows, find, print and zoom.
bool is_browser_shortcut(std::string_view key, std::string_view code, unsigned modifiers) {
    if (modifiers & kWebMeta) return true;
    if (key == "F11" || key == "F12") return true;
    const bool ctrl = modifiers & kWebCtrl, alt = modifiers & kWebAlt;
    if (alt && !ctrl && (key == "ArrowLeft" || key == "ArrowRight" || key == "Home")) return true;
    if (!ctrl || alt) return false;
    if (modifiers & kWebShift) return true;
    if (key == "Tab" || key == "PageUp" || key == "PageDown" || key == "+" || key == "-" || key == "=" ||
        key == "0")
        return true;
    for (std::string_view reserved : {"KeyR", "KeyL", "KeyT", "KeyW", "KeyN", "KeyQ", "KeyF", "KeyP"})
        if (code == reserved) return true;
    return false;
}

// The ASCII character on a key of the US layout, from its code ("KeyA",
// "Digit1"): Alt and Ctrl combinations are named by the key, since the
// character the layout gives with them may be another one.
char key_letter(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key") return char(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit") return code[5];
    if (code == "Minus") return '-';
    if (code == "Equal") return '=';
    if (code == "BracketLeft") return '[';
    if (code == "BracketRight") return ']';
    if (code == "Backslash") return '\\';
    return 0;
}

std::optional<uint16_t> ctrl_key_word(char letter) {
    if (letter >= 'a' && letter <= 'z') return key_word_for_char(uint8_t(letter - 'a' + 1));
    switch (letter) {
        case '2':
            return uint16_t(0x0300);
        case '6':
            return key_word_for_char(0x1E);
        case '-':
            return key_word_for_char(0x1F);
        case '[':
            return uint16_t(0x1A1B);
        case ']':
            return key_word_for_char(0x1D);
        case '\\':
            return key_word_for_char(0x1C);
        default:
            return std::nullopt;
    }
}

// The one character a printable key types, as a code point; 0 when `key`
// names a key rather than a character.
char32_t single_character(std::string_view key) {
    if (key.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    size_t length = 1;
    char32_t code_point = p[0];
    if ((p[0] & 0xE0) == 0xC0) {
        code_point = p[0] & 0x1F;
        length = 2;
    } else if ((p[0] & 0xF0) == 0xE0) {
        code_point = p[0] & 0x0F;
        length = 3;
    } else if ((p[0] & 0xF8) == 0xF0) {
        code_point = p[0] & 0x07;
        length = 4;
    } else if (p[0] >= 0x80)
        return 0;
    if (key.size() != length) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        code_point = (code_point << 6) | (p[k] & 0x3F);
    }
    return code_point;
}

}  // namespace

std::optional<uint16_t> web_key_word(std::string_view key, std::string_view code, unsigned modifiers) {
    if (is_browser_shortcut(key, code, modifiers)) return std::nullopt;
    const bool shift = modifiers & kWebShift, ctrl = modifiers & kWebCtrl, alt = modifiers & kWebAlt;
    if (auto term_key = special_key(key)) {
        const uint16_t word = pc_key_word(*term_key, 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0));
        if (word == 0) return std::nullopt;
        return word;
    }
    if (key == "Enter") return uint16_t(alt ? 0x1C00 : ctrl ? 0x1C0A : 0x1C0D);
    if (key == "Escape") return uint16_t(alt ? 0x0100 : 0x011B);
    if (key == "Backspace") return uint16_t(alt ? 0x0E00 : ctrl ? 0x0E7F : 0x0E08);
    if (key == "Tab") return uint16_t(shift ? 0x0F00 : 0x0F09);
    // AltGr arrives as Ctrl and Alt together and types a character.
    const bool alt_gr = ctrl && alt;
    if (alt && !alt_gr) {
        const char letter = key_letter(code);
        if (letter == 0) return std::nullopt;
        if (const uint16_t word = alt_key_word(uint8_t(letter))) return word;
        return std::nullopt;
    }
    if (ctrl && !alt_gr) return ctrl_key_word(key_letter(code));
    const char32_t character = single_character(key);
    if (character == 0) return std::nullopt;
    if (auto cp437 = unicode_to_cp437(character)) return key_word_for_char(*cp437);
    return std::nullopt;
}

}  // namespace lectern
