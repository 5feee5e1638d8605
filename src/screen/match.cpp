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
        const void* end = std::memchr(answer, 0, kAnswerSize);
        length = end ? int(static_cast<const uint8_t*>(end) - answer) : kAnswerSize;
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

// The length of a term whose characters all match only themselves, or -1
// when it holds a wildcard ("*" or "%").
int literal_length(const uint8_t* term) {
    int n = 0;
    for (; !ends_term(term[n]); ++n)
        if (term[n] == '*' || term[n] == '%') return -1;
    return n;
}

// Where compare_term, tried at `position` and on, first accepts a literal
// term of `n` (> 0) characters with no mismatch allowed: the first place
// that holds it whole, or -1.
int find_literal(const uint8_t* term, int n, const Answer& answer, int position) {
    const uint8_t* text = answer.text;
    for (int last = answer.length - n; position <= last; ++position) {
        const void* first = std::memchr(text + position, term[0], size_t(last - position + 1));
        if (first == nullptr) return -1;
        position = int(static_cast<const uint8_t*>(first) - text);
        if (std::memcmp(text + position + 1, term + 1, size_t(n - 1)) == 0) return position;
    }
    return -1;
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

void match_terms(Interpreter& in, const MatchTerm* terms, int count) {
    const Answer answer(in.at(ds::kAnswerBuffer));
    in.match_number = 0;
    for (int i = 0; i < count; ++i) {
        ++in.match_number;
        in.match_flag = false;
        if (answer.length == 0) continue;
        const int position = find_literal(terms[i].text, terms[i].length, answer, 0);
        if (position < 0) continue;
        in.match_flag = true;
        in.match_start = int16_t(position + 1);
        in.match_length = int16_t(terms[i].length);
        return;
    }
    set_no_match(in, false);
}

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
            TermResult r;
            const int literal = tolerant ? -1 : literal_length(term);
            if (literal > 0) {
                // Only a place that holds the term whole accepts it: look
                // for that place instead of trying every position.
                position = find_literal(term, literal, answer, position);
                if (position < 0) break;
                r.accepted = true;
                r.end = position + literal;
                r.stop = term + literal;
            } else {
                r = compare_term(term, answer, position, tolerance, tolerant);
                if (!r.accepted) {
                    ++position;
                    continue;
                }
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
