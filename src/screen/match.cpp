#include <cstring>

#include "core/errors.h"
#include "screen/accept.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr int kAnswerSize = 256;

struct Answer {
    explicit Answer(const uint8_t* answer) : text(answer) {
        while (length < kAnswerSize && text[length] != 0) ++length;
    }
    // Every position past the end reads as NUL, also where an assignment
    // to %b of a shorter answer left the bytes of a longer one behind.
    uint8_t at(int i) const { return i >= 0 && i < length ? text[i] : 0; }

    const uint8_t* text;
    int length = 0;
};

inline bool ends_term(uint8_t c) { return c == 0 || c == '!' || c == '&' || c == '@'; }

struct TermResult {
    bool accepted = false;
    int end = 0;          // answer index after the last character covered
    const uint8_t* stop;  // the character that ended the term
};

TermResult compare_term(const uint8_t* term, const Answer& answer, int position, int tolerance, bool swaps) {
    int j = position;
    int mismatches = 0;
    uint8_t folded = 0;
    const uint8_t* p = term;
    for (; !ends_term(*p); ++p) {
        uint8_t c = *p;
        uint8_t a = answer.at(j);
        if (c == '*') {
            if (a == 0) ++mismatches;
            ++j;
        } else if (c == '%') {
            if (j == 0) {
                if (a == ' ') ++j;  // else the empty place before the first character
            } else if (a == 0 || a == ' ') {
                ++j;
            } else {
                ++mismatches;
                folded ^= uint8_t(a ^ ' ');
                ++j;
            }
        } else {
            if (a != c) {
                ++mismatches;
                folded ^= uint8_t(a ^ c);
            }
            ++j;
        }
    }
    TermResult r;
    r.accepted = mismatches <= tolerance || (swaps && mismatches == 2 && folded == 0);
    r.end = j;
    r.stop = p;
    return r;
}

void set_no_match(Interpreter& in, bool invert) {
    in.skip_to_match = in.head.j_flag;
    in.match_flag = false;
    if (invert) {
        in.match_flag = true;
        in.skip_to_match = false;
    }
    in.match_start = in.match_length = in.match_number = 0;
}

}  // namespace

// M: pattern {! pattern} | MX: expression
void match_statement(Interpreter& in) {
    if (in.head.x_flag) {
        if (!evaluate(in)) {
            report_error(in, ErrorCode::expression);
            return;
        }
        in.match_flag = pop_number(in) != 0.0f;
        if (!in.match_flag && in.head.j_flag) in.skip_to_match = true;
        return;
    }
    uint8_t* pattern = in.scan;
    size_t length = std::strlen(reinterpret_cast<char*>(pattern));
    while (length > 0 && pattern[length - 1] == ' ') pattern[--length] = 0;
    Answer answer(in.at(ds::kAnswerBuffer));
    if (length == 0) {
        in.match_flag = answer.at(0) == 0;
        return;
    }
    in.match_number = 0;
    bool invert = *pattern == '^';
    if (invert) ++pattern;
    bool tolerant = in.head.s_flag;
    int tolerance = tolerant ? 1 : 0;

    const uint8_t* alternative = pattern;
    for (;;) {
        ++in.match_number;
        int low = 999, high = 0;
        in.match_flag = false;
        const uint8_t* term = alternative;
        int position = 0;
        bool matched = false;
        while (answer.at(position) != 0) {
            TermResult r = compare_term(term, answer, position, tolerance, tolerant);
            if (!r.accepted) {
                ++position;
                continue;
            }
            if (position + 1 < low) low = position + 1;
            if (r.end > high) high = r.end;
            if (*r.stop == '&' || *r.stop == '@') {
                term = r.stop + 1;
                position = *r.stop == '&' ? r.end : 0;
                continue;
            }
            matched = true;
            break;
        }
        if (matched) {
            if (invert) {
                in.match_flag = false;
                if (in.head.j_flag) in.skip_to_match = true;
            } else {
                in.match_flag = true;
            }
            in.match_start = int16_t(low);
            in.match_length = int16_t(high - low + 1);
            return;
        }
        const uint8_t* next = alternative;
        while (*next && *next != '!') ++next;
        if (*next != '!') break;
        alternative = next + 1;
    }
    set_no_match(in, invert);
}

}  // namespace lectern
