// Bytes from a terminal turned into PC key words (scan code * 256 +
// character): plain and UTF-8 characters (mapped to code page 437), control
// characters, and the escape sequences that xterm-like terminals and the
// Linux console send for cursor, editing and function keys. A lone Esc is
// told from the start of a sequence by time: if nothing follows within
// kEscTimeoutMs it is the Esc key; Esc followed at once by a letter or digit
// is that key with Alt, as terminals send it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lectern {

constexpr uint64_t kEscTimeoutMs = 40;

class TerminalKeyDecoder {
  public:
    // Bytes read at `now_ms`; complete keys are appended to `keys`.
    void feed(const char* bytes, size_t count, uint64_t now_ms, std::vector<uint16_t>& keys);
    // Time passes with no input: a pending Esc (or a sequence cut short)
    // whose time is up is given as keys.
    void expire(uint64_t now_ms, std::vector<uint16_t>& keys);
    // When expire() should next be called; nullopt when nothing is pending.
    std::optional<uint64_t> deadline_ms() const;

  private:
    // Decodes from the front of pending_; false when more bytes are needed.
    bool decode_one(std::vector<uint16_t>& keys, bool flush);
    std::string pending_;
    uint64_t pending_since_ms_ = 0;
};

// The PC key word of a function key, cursor or editing key named by its
// xterm-style code (below) with the xterm modifier parameter (1 none,
// 2 Shift, 3 Alt, 5 Ctrl, ...); 0 when a PC keyboard has no such key.
enum class TermKey { F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
                     Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del };
uint16_t pc_key_word(TermKey key, int modifier);

// The key word of an Alt+character combination (Alt-A is 0x1E00); 0 when
// the character has no Alt key word on a PC.
uint16_t alt_key_word(uint8_t character);

}  // namespace lectern
