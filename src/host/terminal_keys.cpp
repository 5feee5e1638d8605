#include "host/terminal_keys.h"

#include <array>
#include <cstdlib>

#include "host/cp437.h"
#include "host/key_script.h"

namespace lectern {

namespace {

constexpr char kEsc = '\x1B';
constexpr uint16_t kEscKey = 0x011B;
constexpr uint16_t kEnterKey = 0x1C0D;
constexpr uint16_t kBackspaceKey = 0x0E08;
constexpr uint16_t kShiftTabKey = 0x0F00;

struct KeyScans {
    uint8_t plain, shift, ctrl, alt;
};

// PC scan codes of each key alone and with Shift, Ctrl and Alt. The
// combinations that only the 101-key keyboard's BIOS reports (F11, F12,
// Ctrl-Up, Alt-arrows, ...) have the codes it gives them.
constexpr std::array<KeyScans, 22> kScans = {{
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x48, 0x48, 0x8D, 0x98},  // Up
    {0x50, 0x50, 0x91, 0xA0},  // Down
    {0x4B, 0x4B, 0x73, 0x9B},  // Left
    {0x4D, 0x4D, 0x74, 0x9D},  // Right
    {0x47, 0x47, 0x77, 0x97},  // Home
    {0x4F, 0x4F, 0x75, 0x9F},  // End
    {0x49, 0x49, 0x84, 0x99},  // PgUp
    {0x51, 0x51, 0x76, 0xA1},  // PgDn
    {0x52, 0x52, 0x92, 0xA2},  // Ins
    {0x53, 0x53, 0x93, 0xA3},  // Del
}};

// The number in "CSI n ~" sequences (xterm, VT220, Linux console).
std::optional<TermKey> tilde_key(int n) {
    switch (n) {
        case 1: case 7: return TermKey::Home;
        case 2: return TermKey::Ins;
        case 3: return TermKey::Del;
        case 4: case 8: return TermKey::End;
        case 5: return TermKey::PgUp;
        case 6: return TermKey::PgDn;
        case 11: return TermKey::F1;
        case 12: return TermKey::F2;
        case 13: return TermKey::F3;
        case 14: return TermKey::F4;
        case 15: return TermKey::F5;
        case 17: return TermKey::F6;
        case 18: return TermKey::F7;
        case 19: return TermKey::F8;
        case 20: return TermKey::F9;
        case 21: return TermKey::F10;
        case 23: return TermKey::F11;
        case 24: return TermKey::F12;
        default: return std::nullopt;
    }
}

// The final letter of "CSI 1;m X" and "SS3 X" sequences.
std::optional<TermKey> letter_key(char c) {
    switch (c) {
        case 'A': return TermKey::Up;
        case 'B': return TermKey::Down;
        case 'C': return TermKey::Right;
        case 'D': return TermKey::Left;
        case 'H': return TermKey::Home;
        case 'F': return TermKey::End;
        case 'P': return TermKey::F1;
        case 'Q': return TermKey::F2;
        case 'R': return TermKey::F3;
        case 'S': return TermKey::F4;
        default: return std::nullopt;
    }
}

uint16_t control_key_word(uint8_t byte) {
    switch (byte) {
        case 0x7F:  // what the Backspace key sends on most terminals
        case 0x08:
            return kBackspaceKey;
        case 0x0D:
            return kEnterKey;
        default:
            return key_word_for_char(byte);
    }
}

// Length of the UTF-8 character that starts with `lead`; 0 when `lead`
// cannot start one.
size_t utf8_length(uint8_t lead) {
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Splits "1;5" into numbers; missing numbers count as 1, as xterm means.
std::array<int, 2> parameters(const std::string& text) {
    std::array<int, 2> out = {1, 1};
    size_t index = 0, start = 0;
    while (index < out.size() && start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out[index] = std::atoi(text.substr(start, end - start).c_str());
        ++index;
        start = end + 1;
    }
    return out;
}

}  // namespace

uint16_t pc_key_word(TermKey key, int modifier) {
    const KeyScans& scans = kScans[size_t(key)];
    const int bits = modifier > 1 ? modifier - 1 : 0;  // 1 Shift, 2 Alt, 4 Ctrl
    // The BIOS looks at Alt first, then Ctrl, then Shift.
    uint8_t scan = scans.plain;
    if (bits & 2) {
        scan = scans.alt;
    } else if (bits & 4) {
        scan = scans.ctrl;
    } else if (bits & 1) {
        scan = scans.shift;
    }
    return uint16_t(scan << 8);
}

uint16_t alt_key_word(uint8_t character) {
    if (character >= '1' && character <= '9') return uint16_t((0x78 + character - '1') << 8);
    if (character == '0') return 0x8100;
    if (character == '-') return 0x8200;
    if (character == '=') return 0x8300;
    if (character < 0x21 || character > 0x7E) return 0;
    // Letters and the other printable keys keep their own scan code.
    return uint16_t(key_word_for_char(character) & 0xFF00);
}

bool TerminalKeyDecoder::decode_one(std::vector<uint16_t>& keys, bool flush) {
    const auto byte = static_cast<uint8_t>(pending_[0]);
    if (byte != uint8_t(kEsc)) {
        if (byte < 0x80) {
            keys.push_back(control_key_word(byte));
            pending_.erase(0, 1);
            return true;
        }
        const size_t length = utf8_length(byte);
        if (length == 0) {  // a stray continuation byte
            pending_.erase(0, 1);
            return true;
        }
        if (pending_.size() < length) {
            if (!flush) return false;
            pending_.erase(0, 1);
            return true;
        }
        char32_t code_point = byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) code_point = (code_point << 6) | (uint8_t(pending_[k]) & 0x3F);
        pending_.erase(0, length);
        if (auto code = unicode_to_cp437(code_point)) keys.push_back(key_word_for_char(*code));
        return true;
    }

    if (pending_.size() < 2) {
        if (!flush) return false;
        keys.push_back(kEscKey);
        pending_.erase(0, 1);
        return true;
    }
    const char introducer = pending_[1];
    if (introducer == '[' || introducer == 'O') {
        // Parameters, then a final byte in 0x40-0x7E. The Linux console
        // sends F1-F5 as "ESC [ [ A".."ESC [ [ E".
        size_t end = 2;
        if (introducer == '[' && pending_.size() > 2 && pending_[2] == '[') end = 3;
        while (end < pending_.size() && (pending_[end] < 0x40 || pending_[end] > 0x7E)) {
            if (pending_[end] < 0x20 || end > 16) break;  // not a sequence after all
            ++end;
        }
        if (end >= pending_.size()) {
            if (!flush) return false;
            keys.push_back(kEscKey);  // Esc and then the bytes as typed
            pending_.erase(0, 1);
            return true;
        }
        if (pending_[end] < 0x40 || pending_[end] > 0x7E) {
            keys.push_back(kEscKey);
            pending_.erase(0, 1);
            return true;
        }
        const char final_byte = pending_[end];
        const std::string middle = pending_.substr(2, end - 2);
        pending_.erase(0, end + 1);
        if (middle == "[") {
            if (final_byte >= 'A' && final_byte <= 'E')
                keys.push_back(pc_key_word(TermKey(int(TermKey::F1) + final_byte - 'A'), 1));
            return true;
        }
        const auto params = parameters(middle);
        std::optional<TermKey> key;
        int modifier = 1;
        if (introducer == '[' && final_byte == '~') {
            key = tilde_key(params[0]);
            modifier = params[1];
        } else if (introducer == '[' && final_byte == 'Z') {
            keys.push_back(kShiftTabKey);
            return true;
        } else if (introducer == 'O' && final_byte == 'M') {
            keys.push_back(kEnterKey);  // keypad Enter in application mode
            return true;
        } else if (introducer == 'O' && final_byte >= 'j' && final_byte <= 'y') {
            // Keypad keys in application mode: * + , - . / 0-9.
            keys.push_back(key_word_for_char(uint8_t(final_byte - 'j' + '*')));
            return true;
        } else {
            key = letter_key(final_byte);
            // "CSI 1;2P" and the older "SS3 2P" both carry the modifier.
            modifier = middle.find(';') != std::string::npos ? params[1] : params[0];
        }
        if (key) keys.push_back(pc_key_word(*key, modifier));
        return true;  // sequences of no key (focus, mouse, replies) are dropped
    }
    const uint16_t alt = alt_key_word(uint8_t(introducer));
    if (alt != 0) {
        keys.push_back(alt);
        pending_.erase(0, 2);
        return true;
    }
    keys.push_back(kEscKey);
    pending_.erase(0, 1);
    return true;
}

void TerminalKeyDecoder::feed(const char* bytes, size_t count, uint64_t now_ms, std::vector<uint16_t>& keys) {
    if (count == 0) return;
    if (pending_.empty()) pending_since_ms_ = now_ms;
    pending_.append(bytes, count);
    while (!pending_.empty()) {
        const size_t before = pending_.size();
        if (!decode_one(keys, false)) break;
        if (pending_.size() < before) pending_since_ms_ = now_ms;
    }
}

void TerminalKeyDecoder::expire(uint64_t now_ms, std::vector<uint16_t>& keys) {
    if (pending_.empty() || now_ms < pending_since_ms_ + kEscTimeoutMs) return;
    while (!pending_.empty()) decode_one(keys, true);
}

std::optional<uint64_t> TerminalKeyDecoder::deadline_ms() const {
    if (pending_.empty()) return std::nullopt;
    return pending_since_ms_ + kEscTimeoutMs;
}

}  // namespace lectern
