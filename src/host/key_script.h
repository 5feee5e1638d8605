// Scripted keystrokes for headless runs (--keys, --keys-file).
//
// Syntax: plain characters type themselves with their US keyboard scan
// codes (a UTF-8 character types its code page 437 code); \r Enter, \e Esc,
// \b Backspace, \t Tab, \\ a backslash, \xHH any character byte; {F1}..{F10},
// {Shift-F1}..{Shift-F10}, {Up} {Down} {Left} {Right} {Home} {End} {PgUp}
// {PgDn} {Ins} {Del}, {Ctrl-C} (names ignore case); {wait N}: N milliseconds
// of virtual time pass before the next key is typed.
//
// A line break written in the script itself (a keys file of several lines)
// types Enter; CR LF counts once. A keys file's single final line break is
// not a key: editors add one that nobody meant to type.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lectern {

struct ScriptItem {
    bool is_wait = false;
    uint16_t key_word = 0;  // scan code * 256 + character, when a key
    uint64_t wait_ms = 0;   // when a wait
};

struct KeyScript {
    std::vector<ScriptItem> items;
};

// nullopt and a one-line message in *error when the text is malformed.
std::optional<KeyScript> parse_key_script(const std::string& text, std::string* error);
// The contents of a --keys-file: as above, less one trailing line break.
std::optional<KeyScript> parse_key_file(const std::string& contents, std::string* error);

// The key word a US keyboard gives for a character byte: its scan code in
// the high byte, or 0 when no single key produces it.
uint16_t key_word_for_char(uint8_t code);

}  // namespace lectern
