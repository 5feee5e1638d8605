/*
 * Cuts the program text into lines as the line fetch does. A line runs up to its first byte below
 * 32, the byte after that control byte counts as part of the line end, and further control bytes
 * are skipped. Each line keeps at most 257 bytes plus four zero bytes, and it is numbered by the
 * line feeds before it. Notes record cut lines and lost characters, with bare line feeds folded
 * into one note.
 */
#include "authoring/check_lines.h"

#include <cstdio>

namespace lectern {

namespace {

constexpr uint32_t kLineMax = 257;
constexpr uint8_t kTab = 9, kLineFeed = 10, kReturn = 13;
constexpr int kZeroBytes = 4;  // behind each line, for readers that look ahead

std::string shown(uint8_t c) {
    if (c > 32 && c < 127) return std::string("\"") + char(c) + "\"";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", c);
    return hex;
}

std::string end_name(uint8_t c) {
    if (c == kLineFeed) return "a line feed without a carriage return";
    if (c == kReturn) return "a carriage return without a line feed";
    if (c == kTab) return "a tab";
    return "the control byte " + shown(c);
}

}  // namespace

ProgramLines split_lines(const uint8_t* text, uint32_t length) {
    ProgramLines result;
    uint32_t number = 1, counted_to = 0;
    uint32_t bare_line_feeds = 0;
    LineNote first_bare_line_feed;
    for (uint32_t at = 0; at < length;) {
        // Counting resumes where the previous line stopped, so each byte is counted once.
        for (; counted_to < at; ++counted_to)
            if (text[counted_to] == kLineFeed) ++number;
        uint32_t end = at;
        while (end < length && text[end] >= 32) ++end;
        ProgramLine line;
        line.offset = at;
        line.number = number;
        // A 300-byte line keeps 257 bytes, and its note quotes bytes 247 to 256, the last ten
        // kept.
        uint32_t kept = end - at < kLineMax ? end - at : kLineMax;
        line.text.assign(text + at, text + at + kept);
        line.text.resize(kept + kZeroBytes, 0);
        if (end - at > kLineMax)
            result.notes.push_back({number, "the line is longer than 257 characters; what follows \"" +
                                                std::string(text + at + kLineMax - 10, text + at + kLineMax) +
                                                "\" is never read"});
        result.lines.push_back(std::move(line));
        // The line end is the control byte and the byte after it, whatever
        // that is; a character there is lost.
        if (end + 1 < length && text[end + 1] >= 32 &&
            !(text[end] == kReturn && text[end + 1] == kLineFeed)) {
            std::string lost = shown(text[end + 1]) + ", is lost";
            if (text[end] == kLineFeed) {
                if (bare_line_feeds++ == 0)
                    first_bare_line_feed = {number, "the line ends with " + end_name(text[end]) +
                                                        ", so the first character of the next line, " + lost};
            } else {
                result.notes.push_back(
                    {number,
                     end_name(text[end]) + " ends the line here, so the character after it, " + lost});
            }
        }
        // Steps past the control byte and its partner, then any other control bytes, so empty
        // lines yield no entry.
        at = end + 2;
        while (at < length && text[at] < 32) ++at;
    }
    if (bare_line_feeds > 0) {
        // Only the first bare line feed gets a note; when there are more, their count is added to
        // it.
        if (bare_line_feeds > 1)
            first_bare_line_feed.message +=
                "; " + std::to_string(bare_line_feeds) + " lines end so: save the file with CR LF line ends";
        result.notes.push_back(first_bare_line_feed);
    }
    return result;
}

}  // namespace lectern
