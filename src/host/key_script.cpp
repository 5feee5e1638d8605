/*
 * Parses a --keys script into a list of BIOS key words and waits. parse_key_script walks the text
 * one item at a time: backslash escapes, {named} keys and waits, line ends as Enter, UTF-8
 * characters mapped through code page 437, and plain bytes. Every character goes through
 * key_word_for_char, which puts a scan code beside it. The first bad item stops the parse with
 * nullopt and a message.
 */
#include "host/key_script.h"

#include <array>
#include <cctype>

#include "host/cp437.h"

namespace lectern {

namespace {

// A key word holds the scan code in its high byte and the character in its low byte, as in the
// BIOS keyboard buffer.
constexpr uint16_t kEnter = 0x1C0D;

// Scan codes of the US layout for the printable characters 0x20-0x7E;
// shifted and unshifted characters share a key.
constexpr std::array<uint8_t, 95> kPrintableScan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

struct NamedKey {
    const char* name;
    uint16_t key_word;
};

constexpr NamedKey kNamedKeys[] = {
    {"up", 0x4800},   {"down", 0x5000}, {"left", 0x4B00},   {"right", 0x4D00},
    {"home", 0x4700}, {"end", 0x4F00},  {"pgup", 0x4900},   {"pgdn", 0x5100},
    {"ins", 0x5200},  {"del", 0x5300},  {"ctrl-c", 0x2E03}, {"enter", 0x1C0D},
    {"esc", 0x011B},  {"tab", 0x0F09},  {"backspace", 0x0E08},
};

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Names match case-insensitively; a name that is not a listed key, F1-F10 (plain or shifted) or a
// wait gives nullopt.
std::optional<ScriptItem> named_item(const std::string& raw_name) {
    const std::string name = lower(raw_name);
    for (const NamedKey& key : kNamedKeys)
        if (name == key.name) return ScriptItem{false, key.key_word, 0};
    // F1-F10 are scan codes 0x3B-0x44; with Shift 0x54-0x5D.
    for (const auto& [prefix, first_scan] : {std::pair{"f", 0x3B}, std::pair{"shift-f", 0x54}}) {
        const std::string p = prefix;
        if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) continue;
        const std::string digits = name.substr(p.size());
        // At most two digits and no leading zero, so f01 and f011 are refused before stoi sees
        // them; f11 parses but fails the range check.
        if (digits.size() > 2 || !std::isdigit(static_cast<unsigned char>(digits[0])) ||
            (digits.size() == 2 && !std::isdigit(static_cast<unsigned char>(digits[1]))) || digits[0] == '0')
            continue;
        const int n = std::stoi(digits);
        // Example: shift-f2 leaves digits "2" and gives (0x54 + 2 - 1) << 8 = 0x5500.
        if (n >= 1 && n <= 10) return ScriptItem{false, uint16_t((first_scan + n - 1) << 8), 0};
    }
    if (name.compare(0, 5, "wait ") == 0) {
        const std::string digits = name.substr(5);
        // Twelve digits at most keep stoull in range; the name needs exactly one space after wait,
        // in any case since it was lowered.
        if (digits.empty() || digits.size() > 12) return std::nullopt;
        for (char c : digits)
            if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        return ScriptItem{true, 0, std::stoull(digits)};
    }
    return std::nullopt;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One UTF-8 character starting at text[i]; its code point and length, or
// nullopt when the bytes are not well-formed UTF-8.
std::optional<std::pair<char32_t, size_t>> decode_utf8(const std::string& text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t value = 0;
    // The lead byte fixes the length and its own payload bits; a lone continuation byte, or a lead
    // of 0xF8 and above, gives nullopt.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // The length is checked before any continuation byte is read, so a character cut off at the
    // end of the text fails instead of reading past it.
    if (i + length > text.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // Example: C3 A9 gives 0x03 from the lead, then (0x03 << 6) | 0x29 = 0xE9, with length 2.
        value = (value << 6) | (next & 0x3F);
    }
    return std::pair{value, length};
}

// Returns nullopt_t so that each caller can return it as an empty optional KeyScript; `error` may
// be null.
std::nullopt_t fail(std::string* error, const std::string& message) {
    if (error) *error = "key script: " + message;
    return std::nullopt;
}

}  // namespace

uint16_t key_word_for_char(uint8_t code) {
    auto with_scan = [code](int scan) { return uint16_t(scan << 8 | code); };
    // A printable character takes its key's scan code from the table, indexed from space, and
    // gives scan << 8 | code.
    if (code >= 0x20 && code <= 0x7E) return with_scan(kPrintableScan[code - 0x20]);
    switch (code) {
        case 0x00:
            return 0x0300;  // Ctrl-2 gives character 0 on scan code 3
        case 0x08:
            return 0x0E08;  // Backspace
        case 0x09:
            return 0x0F09;  // Tab
        case 0x0A:
            return 0x1C0A;  // Ctrl-Enter
        case 0x0D:
            return kEnter;
        case 0x1B:
            return 0x011B;  // Esc
        case 0x1C:
            return with_scan(0x2B);  // Ctrl-backslash
        case 0x1D:
            return with_scan(0x1B);  // Ctrl-]
        case 0x1E:
            return with_scan(0x07);  // Ctrl-6
        case 0x1F:
            return with_scan(0x0C);  // Ctrl-minus
        case 0x7F:
            return 0x0E7F;  // Ctrl-Backspace
        default:
            break;
    }
    // Ctrl-A..Ctrl-Z give 1..26 on the letter's key; codes above 127 come
    // only from Alt and the keypad, which reports scan code 0.
    if (code >= 1 && code <= 26) return with_scan(kPrintableScan['a' + code - 1 - 0x20]);
    // Only codes 0x80 and above reach here, and they go in with scan code 0.
    return code;
}

std::optional<KeyScript> parse_key_script(const std::string& text, std::string* error) {
    KeyScript script;
    auto key = [&script](uint16_t key_word) { script.items.push_back(ScriptItem{false, key_word, 0}); };
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\') {
            if (i + 1 >= text.size()) return fail(error, "\\ at the end of the script");
            const char e = text[i + 1];
            i += 2;
            switch (e) {
                case 'r':
                    key(kEnter);
                    break;
                case 'e':
                    key(0x011B);
                    break;
                case 'b':
                    key(0x0E08);
                    break;
                case 't':
                    key(0x0F09);
                    break;
                case '\\':
                    key(key_word_for_char('\\'));
                    break;
                case 'x': {
                    // \x takes exactly the two characters after it as hex digits; a missing or
                    // non-hex digit fails, and the byte then goes through key_word_for_char like
                    // any other character.
                    const int high = i < text.size() ? hex_value(text[i]) : -1;
                    const int low = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
                    if (high < 0 || low < 0) return fail(error, "\\x needs two hex digits");
                    key(key_word_for_char(uint8_t(high * 16 + low)));
                    i += 2;
                    break;
                }
                default:
                    return fail(error, std::string("unknown escape \\") + e);
            }
        } else if (c == '{') {
            // A name runs to the first }, so it can never contain one; an empty {} fails as an
            // unknown key.
            const size_t close = text.find('}', i);
            if (close == std::string::npos) return fail(error, "unterminated {");
            const std::string name = text.substr(i + 1, close - i - 1);
            const auto item = named_item(name);
            if (!item) return fail(error, "unknown key {" + name + "}");
            script.items.push_back(*item);
            i = close + 1;
        } else if (c == '\r' || c == '\n') {
            key(kEnter);
            // CR LF counts as one Enter, while a lone CR or LF is one Enter each.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        } else if (static_cast<unsigned char>(c) >= 0x80) {
            const auto decoded = decode_utf8(text, i);
            if (!decoded) return fail(error, "malformed UTF-8");
            const auto code = unicode_to_cp437(decoded->first);
            if (!code) return fail(error, "a character outside code page 437");
            key(key_word_for_char(*code));
            i += decoded->second;
        } else {
            // ASCII, control characters included, maps byte for byte.
            key(key_word_for_char(uint8_t(c)));
            ++i;
        }
    }
    return script;
}

std::optional<KeyScript> parse_key_file(const std::string& contents, std::string* error) {
    std::string text = contents;
    // Only one final line ending is dropped, so a file's last newline types no extra Enter, while
    // a blank line before it still does.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    else if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return parse_key_script(text, error);
}

}  // namespace lectern
