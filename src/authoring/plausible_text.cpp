#include "authoring/plausible_text.h"

#include <cstring>

#include "core/op_codes.h"

namespace lectern {

namespace {

constexpr uint8_t kTab = 9, kLineFeed = 10, kFormFeed = 12, kReturn = 13, kEndOfFile = 26;
// A program may hold lines without a head (data, a line of binary bytes,
// text a statement reads from the lines after it), but a wrong key leaves a
// head in about one line of a hundred: one line in four is a safe margin
// on both sides.
constexpr uint32_t kLinesPerHead = 4;

constexpr int kPrintable = 2;
constexpr int kCommonLetter = 1;  // blanks and the letters most frequent in European languages
constexpr int kHighCode = -1;     // code page 437 letters and box drawing: rarer than ASCII
constexpr int kControl = -10;     // ends a line at run time: never in a working program
constexpr int kLineEnd = 8;       // a CR LF pair
constexpr int kHead = 16;         // a line that begins with a statement head or a label

bool is_harmless_control(uint8_t c) {
    return c == kTab || c == kLineFeed || c == kFormFeed || c == kReturn || c == kEndOfFile;
}

bool is_common_letter(uint8_t c) { return c != 0 && std::strchr(" etaoinsrhldu", c); }

inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }
inline bool is_alnum(uint8_t c) { return (c >= '0' && c <= '9') || (lower(c) >= 'a' && lower(c) <= 'z'); }


// Whether the line at `at` opens with a label or an op code, modifiers and
// then the colon or a condition.
bool opens_with_head(const uint8_t* text, uint32_t at, uint32_t length) {
    while (at < length && text[at] == ' ') ++at;
    if (at >= length) return false;
    uint8_t c = text[at];
    if (c == '*') return at + 1 >= length || text[at + 1] <= ' ' || is_alnum(text[at + 1]);
    if (c >= 128 || !statement_handler(lower(c))) return false;
    ++at;
    for (int n = 0; at < length && n < 8 && is_modifier(text[at]); ++n) ++at;
    return at < length && (text[at] == ':' || text[at] == '(');
}

// A row of a character shape that N: reads from the lines after its own:
// lit and dark dots, nothing else. A wrong key leaves none.
bool is_shape_row(const uint8_t* text, uint32_t at, uint32_t end) {
    bool dots = false;
    for (; at < end; ++at) {
        if (text[at] == '/' || text[at] == '.') dots = true;
        else if (text[at] != ' ' && text[at] != kTab) return false;
    }
    return dots;
}

}  // namespace

bool looks_like_program(const uint8_t* text, uint32_t length) {
    // Padding after the text (to the end of a disk sector or a transfer
    // record) is no sign of a wrong key: what counts is the text before it.
    while (length > 0 && (text[length - 1] == 0 || text[length - 1] == kEndOfFile)) --length;
    if (length < 2) return true;  // too short to be scrambled at all
    // A wrong key leaves a line head in about one line of a hundred; a
    // program has one on nearly every line. Line length, stray bytes and
    // text in other code pages say nothing: the interpreter cuts long
    // lines and runs the rest.
    uint32_t lines = 0, heads = 0;
    uint32_t start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && text[end] != kLineFeed && text[end] != kReturn) ++end;
        uint32_t first = start;
        while (first < end && (text[first] == ' ' || text[first] == kTab || text[first] == kFormFeed))
            ++first;
        if (first < end) {
            ++lines;
            if (opens_with_head(text, first, end) || text[first] == ':' || is_shape_row(text, first, end)) ++heads;
        }
        start = end + 1;
    }
    return lines == 0 || (heads > 0 && uint64_t(heads) * kLinesPerHead >= lines);
}

int64_t program_text_score(const uint8_t* text, uint32_t length) {
    int64_t score = 0;
    if (length > 0 && opens_with_head(text, 0, length)) score += kHead;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        if (c >= 32 && c < 127) {
            score += kPrintable;
            // Keys one bit apart can both give printable text with heads
            // ("T:Hello" and "S:Geklp"); ordinary words tell them apart.
            if (is_common_letter(c)) score += kCommonLetter;
        } else if (c >= 128) {
            score += kHighCode;
        } else if (c == kReturn && i + 1 < length && text[i + 1] == kLineFeed) {
            score += kLineEnd;
            if (opens_with_head(text, i + 2, length)) score += kHead;
        } else if (c < 32 && !is_harmless_control(c)) {
            score += kControl;
        }
    }
    return score;
}

bool scrambled_twice(const std::vector<uint8_t>& stored, const PixKey& key) {
    std::vector<uint8_t> twice = stored;
    const auto length = uint32_t(twice.size());
    unscramble(twice.data(), length, key);
    if (looks_like_program(twice.data(), length)) return false;  // scrambled once
    unscramble(twice.data(), length, key);
    return looks_like_program(twice.data(), length) &&
           program_text_score(twice.data(), length) > program_text_score(stored.data(), length);
}

}  // namespace lectern
