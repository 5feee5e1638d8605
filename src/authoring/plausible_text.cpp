#include "authoring/plausible_text.h"

#include <cstring>

#include "core/op_codes.h"

namespace lectern {

namespace {

constexpr uint8_t kTab = 9, kLineFeed = 10, kFormFeed = 12, kReturn = 13, kEndOfFile = 26;
// From this length on a program has line ends, at least one for every
// kBytesPerLineEnd bytes (in practice one every few dozen).
constexpr uint32_t kLongText = 256;
constexpr uint32_t kBytesPerLineEnd = 1024;
constexpr uint32_t kShortText = 16;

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

}  // namespace

bool looks_like_program(const uint8_t* text, uint32_t length) {
    // Padding after the text (to the end of a disk sector or a transfer
    // record) is no sign of a wrong key: what counts is the text before it.
    while (length > 0 && (text[length - 1] == 0 || text[length - 1] == kEndOfFile)) --length;
    if (length < 2) return true;  // too short to be scrambled at all
    uint32_t stray = 0, high = 0, returns = 0, line_feeds = 0, pairs = 0;
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t c = text[i];
        if (c >= 128) ++high;
        if (c >= 32) continue;
        if (!is_harmless_control(c)) ++stray;
        if (c == kReturn) {
            ++returns;
            if (i + 1 < length && text[i + 1] == kLineFeed) ++pairs;
        }
        if (c == kLineFeed) ++line_feeds;
    }
    if (stray >= 3 && uint64_t(stray) * 20 > length) return false;
    if (length >= kLongText) {
        // Lines hold at most 257 characters; a long program has line ends
        // throughout, CR LF or (saved on another system) LF alone.
        uint32_t wanted = 1 + length / kBytesPerLineEnd;
        bool dos_text = pairs >= wanted;
        bool line_feed_text = returns == 0 && stray == 0 && line_feeds >= wanted;
        if (!dos_text && !line_feed_text) return false;
    }
    // A text without any line end that is mostly codes above 127.
    if (length >= kShortText && returns == 0 && line_feeds == 0 && uint64_t(high) * 2 > length) return false;
    return true;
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

}  // namespace lectern
