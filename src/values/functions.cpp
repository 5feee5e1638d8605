/*
 * Implements the built-in three-letter functions. primary asks function_index whether the scan
 * position spells a name from kNames. call_function then reads the parenthesised arguments onto
 * the operand stack and records how many arrived. run pops them, computes the value and pushes one
 * result. String results are built at temp_string_next. Longer builders check the room first and
 * report sspace; short ones go through unchecked_area, which starts over at the beginning of the
 * string space instead.
 */
#include "values/functions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/loading.h"
#include "core/statement_loop.h"
#include "screen/keyboard.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

// The names are in enum order, three letters each: function f is spelled by kNames[3f] through
// kNames[3f + 2]. The static_assert keeps the string and the enum the same size.
constexpr char kNames[] =
    "abskeyrndchrasclenstrfloint"
    "fixcaprspmemsinpekauxcosatn"
    "loglneexpsqrsgninptimclkxcr"
    "ycrxpxypxmodspcsflvfnvstseg"
    "offfiztsppntlwrdecwrdbwaswpins";

enum Function {
    ABS, KEY, RND, CHR, ASC, LEN, STR, FLO, INT, FIX, CAP, RSP, MEM, SIN, PEK, AUX, COS, ATN, LOG, LNE, EXP,
    SQR, SGN, INP, TIM, CLK, XCR, YCR, XPX, YPX, MOD, SPC, SFL, VFN, VST, SEG, OFF, FIZ, TSP, PNT, LWR, DEC,
    WRD, BWA, SWP, INS, kFunctionCount
};
static_assert(sizeof(kNames) - 1 == 3 * kFunctionCount);

inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

// Results written without a room check (short ones) still stay inside the
// string space and its 16 bytes of slack: past that they start over at the
// beginning of the space.
uint16_t unchecked_area(Interpreter& in, uint32_t size) {
    if (uint32_t(in.temp_string_next) + size > uint32_t(in.string_space_end) + 16) return in.string_space;
    return in.temp_string_next;
}

bool push_built(Interpreter& in, uint16_t start, uint16_t length, uint16_t advance) {
    // advance is how far temp_string_next moves past start, and it may differ from the length
    // shown, as it does for tsp.
    in.temp_string_next = uint16_t(start + advance);
    return push_string(in, start, length);
}

bool push_char(Interpreter& in, uint8_t code) {
    uint16_t at = unchecked_area(in, 1);
    in.ds[at] = code;
    return push_built(in, at, 1, 1);
}

// Builders that check the room first: the argument's length plus 1 must be
// less than what is left.
bool room_for(Interpreter& in, uint32_t length) {
    if (length + 1 < string_room(in)) return true;
    report_error(in, ErrorCode::sspace);
    return false;
}

float next_random(Interpreter& in, float x) {
    // One linear congruential step. A seed that reaches zero, or an argument of -1, restarts from
    // a fixed seed, so the same sequence follows.
    in.random_seed = in.random_seed * 1103515245u + 12345u;
    if (in.random_seed == 0 || x == -1.0f) in.random_seed = 1103515245u;
    // Bits 16 to 30 give 0 to 32767, which is scaled to 0.0 through 1.0; taking the fraction turns
    // 1.0 into 0.
    uint32_t r = (in.random_seed >> 16) & 0x7FFF;
    float f = float(double(r) / 32767.0);
    f = float(double(f) - std::trunc(double(f)));
    // A positive argument asks for a whole number: x = 6 with a fraction of 0.5 gives to_int(3.0)
    // = 3. Zero or a negative argument returns the fraction itself.
    if (x > 0.0f) return float(to_int(double(x) * double(f)));
    return f;
}

bool argument(Interpreter& in) {
    if (evaluate(in)) return true;
    report_error(in, ErrorCode::expression);
    return false;
}

// Arguments: "(" expression [further] ")"
bool read_arguments(Interpreter& in, int f) {
    skip_blanks(in);
    uint8_t c = *in.scan;
    if (c) ++in.scan;
    if (c != '(') {
        report_error(in, ErrorCode::parenthesis);
        return false;
    }
    if (!argument(in)) return false;
    // dec, wrd and bwa take two arguments with an optional comma between them. swp takes an
    // optional second argument, and ins an optional second and third. Every other function takes
    // one.
    if (f == DEC || f == WRD || f == BWA) {
        if (*in.scan == ',') ++in.scan;
        if (!argument(in)) return false;
    } else if (f == SWP) {
        if (*in.scan == ',') {
            ++in.scan;
            if (!argument(in)) return false;
        }
    } else if (f == INS) {
        if (*in.scan == ',') {
            ++in.scan;
            if (!argument(in)) return false;
            if (*in.scan == ',') ++in.scan;
            if (!argument(in)) return false;
        }
    }
    c = *in.scan;
    if (c) ++in.scan;
    if (c != ')') {
        report_error(in, ErrorCode::parenthesis);
        return false;
    }
    return true;
}

bool far_block_argument(Interpreter& in, uint16_t* segment) {
    if (in.operand_top <= 0) return false;
    const OperandEntry& e = in.operand(in.operand_top - 1);
    if (e.op_kind != kOperandVariable) return false;
    const VariableEntry& v = *reinterpret_cast<const VariableEntry*>(in.ds + e.op_variable);
    if (v.var_kind != kFarBlock) return false;
    *segment = v.var_text;
    return true;
}

bool key_function(Interpreter& in) {
    float x = pop_number(in);
    Machine& m = in.machine;
    if (m.keyboard.empty()) m.host->offer_key(m);
    if (!key_ready(in)) return push_number(in, 0.0);
    uint8_t code = read_key_no_cursor(in);
    // A nonzero argument only peeks, and the key is put back for the next read.
    if (x != 0.0f) unread_key(in);
    if (code == 3) stop_program(in);
    return push_number(in, code);
}

bool clock_function(Interpreter& in) {
    double n = std::trunc(double(pop_number(in)));
    Date date = in.machine.clock.date();
    // 0 gives the tick count divided by 18.2 ticks per second. 1 to 3 give the year, month and
    // day, and any other value gives 0.
    if (n == 0) return push_number(in, double(in.machine.read_ticks()) / 18.2);
    if (n == 1) return push_number(in, date.year);
    if (n == 2) return push_number(in, date.month);
    if (n == 3) return push_number(in, date.day);
    return push_number(in, 0.0);
}

// A value exactly halfway between two results of `places` digits (62.5 to
// none, 0.125 to two) rounds away from zero, as a lesson's reader rounds,
// rather than to the even digit the host's formatting picks: the value is
// moved by one step of a double, far below any digit shown.
double halfway_away_from_zero(double x, int places) {
    long double scaled = x;  // exact: a float's 24 bits times at most 30 bits of 10^9
    for (int i = 0; i < places; ++i) scaled *= 10;
    long double magnitude = std::fabs(scaled);
    // Values that are not exactly halfway are returned unchanged, so only ties are nudged outward.
    if (magnitude - std::floor(magnitude) != 0.5L) return x;
    return std::nextafter(x, x < 0 ? -HUGE_VAL : HUGE_VAL);
}

bool decimal_function(Interpreter& in) {
    int d = to_int(pop_number(in));
    float x = pop_number(in);
    char text[400];
    int n;
    if (d == -1) {
        n = format_exponent(x, text, sizeof text);
    } else {
        // The low four bits give the number of places, so 18 gives 2, and 10 to 15 are capped at
        // 9.
        int places = d & 15;
        if (places > 9) places = 9;  // the format's digit would not be a digit
        n = std::snprintf(text, sizeof text, "%.*f", places, halfway_away_from_zero(x, places));
    }
    if (n < 0) n = 0;
    if (n > int(sizeof text) - 1) n = int(sizeof text) - 1;
    // The zero byte is written after the text, but temp_string_next advances only by n.
    uint16_t at = unchecked_area(in, uint32_t(n) + 1);
    std::memcpy(in.at(at), text, size_t(n));
    in.ds[at + n] = 0;
    return push_built(in, at, uint16_t(n), uint16_t(n));
}

bool word_function(Interpreter& in) {
    int n = to_int(pop_number(in));
    StringRef s = pop_string(in);
    const uint8_t* t = in.at(s.text);
    uint32_t i = 0;
    while (i < s.length && t[i] == ' ') ++i;
    // Results point into the argument's own text rather than a copy. A count below 1 gives an
    // empty text at the first non-blank character.
    if (n < 1) return push_string(in, uint16_t(s.text + i), 0);
    for (int word = 1;; ++word) {
        uint32_t start = i;
        while (i < s.length && t[i] != ' ') ++i;
        // An empty word means the text ran out, so a count past the last word gives an empty
        // result. In "  the cat sat", word 2 is "cat" and word 5 is empty.
        if (word == n || start == i) return push_string(in, uint16_t(s.text + start), uint16_t(i - start));
        while (i < s.length && t[i] == ' ') ++i;
    }
}

bool swap_function(Interpreter& in, bool two) {
    StringRef p = pop_string(in);
    StringRef s;
    if (two) {
        s = pop_string(in);
    } else {
        // The one-argument form works on the zero-terminated answer buffer.
        s.text = ds::kAnswerBuffer;
        s.length = uint16_t(std::strlen(reinterpret_cast<const char*>(in.at(ds::kAnswerBuffer))));
    }
    if (!room_for(in, s.length)) return false;
    uint16_t at = in.temp_string_next;
    const uint8_t* pattern = in.at(p.text);
    // Every occurrence of the pattern's first character becomes its second: "a-b-c" with the
    // pattern "- " gives "a b c".
    for (uint32_t i = 0; i < s.length; ++i) {
        uint8_t c = in.ds[s.text + i];
        // A pattern of fewer than two characters changes nothing.
        in.ds[at + i] = (p.length >= 2 && c == pattern[0]) ? pattern[1] : c;
    }
    return push_built(in, at, s.length, s.length);
}

bool instr_function(Interpreter& in, bool three) {
    if (!three) {
        StringRef c = pop_string(in);
        if (c.length == 0) return push_number(in, 0.0);
        const uint8_t* answer = in.at(ds::kAnswerBuffer);
        // Gives the 1-based position of the argument's first character in the answer buffer,
        // looking at up to 256 bytes or until its zero byte.
        for (int i = 0; i < 256 && answer[i]; ++i)
            if (answer[i] == in.ds[c.text]) return push_number(in, i + 1);
        return push_number(in, 0.0);
    }
    // Arguments come off in reverse order: the start position is on top, then the pattern, then
    // the text.
    int n = to_int(pop_number(in));
    StringRef p = pop_string(in);
    StringRef s = pop_string(in);
    if (n < 1) n = 1;  // the search never starts before the first character
    if (p.length == 0) return push_number(in, 0.0);
    const uint8_t* t = in.at(s.text);
    const uint8_t* q = in.at(p.text);
    // The search stops at a zero byte or once the pattern no longer fits: "an" searched in
    // "banana" from position 3 is found at 4.
    for (uint32_t i = uint32_t(n - 1); i + p.length <= s.length && t[i]; ++i)
        if (std::memcmp(t + i, q, p.length) == 0) return push_number(in, i + 1);
    return push_number(in, 0.0);
}

bool case_function(Interpreter& in, int f) {
    StringRef s = pop_string(in);
    if (!room_for(in, s.length)) return false;
    uint16_t at = in.temp_string_next;
    uint16_t n = 0;
    for (uint32_t i = 0; i < s.length; ++i) {
        uint8_t c = in.ds[s.text + i];
        if (f == CAP && c >= 'a' && c <= 'z') c = uint8_t(c - 32);
        if (f == LWR && c >= 'A' && c <= 'Z') c = uint8_t(c + 32);
        if (f == RSP && c == ' ') continue;
        in.ds[at + n++] = c;
    }
    if (f == TSP)
        while (n > 0 && in.ds[at + n - 1] == ' ') --n;
    // tsp shows the text without trailing blanks but reserves its full length: "ab  " gives length
    // 2 while temp_string_next moves by 4.
    return push_built(in, at, n, f == TSP ? s.length : n);
}

bool shuffle_function(Interpreter& in) {
    StringRef s = pop_string(in);
    if (!room_for(in, s.length)) return false;
    uint16_t at = in.temp_string_next;
    std::memmove(in.at(at), in.at(s.text), s.length);
    for (uint32_t i = 0; i < s.length; ++i) {
        // Each position is swapped with one picked by next_random over the length; a pick outside
        // 0 to length - 1 falls back to 0.
        int j = int(next_random(in, float(s.length)));
        if (j < 0 || j >= s.length) j = 0;
        std::swap(in.ds[at + i], in.ds[at + j]);
    }
    return push_built(in, at, s.length, s.length);
}

bool memory_probe(Interpreter& in) {
    pop_number(in);
    // Finds the largest block the pool can give, trying 47000 bytes and then 1000 fewer each time,
    // and releases it at once. If 31500 bytes can be given but not 32000, the result is 31000. The
    // argument is ignored.
    for (uint32_t size = 47000; size >= 1000; size -= 1000) {
        if (uint16_t block = in.pool.allocate(size)) {
            in.pool.release(block);
            return push_number(in, size);
        }
    }
    return push_number(in, 0.0);
}

bool run(Interpreter& in, int f) {
    switch (f) {
        case ABS: return push_number(in, std::fabs(double(pop_number(in))));
        case KEY: return key_function(in);
        case RND: return push_number(in, next_random(in, pop_number(in)));
        case CHR: return push_char(in, uint8_t(to_int(pop_number(in))));
        case ASC: {
            StringRef s = pop_string(in);
            return push_number(in, s.length ? in.ds[s.text] : 0);
        }
        case LEN: return push_number(in, pop_string(in).length);
        case STR: {
            StringRef s = pop_string(in);
            return push_string(in, s.text, s.length);
        }
        case FLO: {
            // A number argument goes through its text like any other, so
            // flo(1000000) reads the "1" of "1e+006".
            StringRef s = pop_string(in);
            return push_number(in, text_to_number(in, in.at(s.text), s.length));
        }
        case INT:
        case FIX: return push_number(in, to_int(pop_number(in)));
        case CAP:
        case RSP:
        case TSP:
        case LWR: return case_function(in, f);
        case MEM: return memory_probe(in);
        // Angles are in degrees: 0.0174533 is pi / 180, and atn's 57.29578 is 180 / pi.
        case SIN: return push_number(in, std::sin(double(pop_number(in)) * 0.0174533));
        case COS: return push_number(in, std::cos(double(pop_number(in)) * 0.0174533));
        case ATN: return push_number(in, std::atan(double(pop_number(in))) * 57.29578);
        case LOG: return push_number(in, std::log10(double(pop_number(in))));
        case LNE: return push_number(in, std::log(double(pop_number(in))));
        case EXP: return push_number(in, std::exp(double(pop_number(in))));
        case SQR: return push_number(in, std::sqrt(double(pop_number(in))));
        case SGN: {
            float x = pop_number(in);
            return push_number(in, x > 0 ? 1 : x < 0 ? -1 : 0);
        }
        case PEK: {
            uint16_t offset = uint16_t(to_int(pop_number(in)));
            // The segment is the number in variable 1's cell, and the offset is the argument.
            uint16_t segment = uint16_t(to_int(in.number_at(in.variable(1).var_cell)));
            return push_number(in, in.machine.memory.read8(segment, offset));
        }
        case AUX: {
            pop_number(in);
            // Bit 0 of port 0x3FD, the line status of the first serial port, says a byte waits at
            // port 0x3F8; when none waits, a zero byte is pushed.
            uint8_t byte = (in.machine.ports.in(0x3FD) & 1) ? in.machine.ports.in(0x3F8) : 0;
            return push_char(in, byte);
        }
        case INP: return push_number(in, in.machine.ports.in(uint16_t(to_int(pop_number(in)))));
        // response_ticks * 10 / 182 is the tick count divided by 18.2, in seconds.
        case TIM: pop_number(in); return push_number(in, double(in.response_ticks) * 10.0 / 182.0);
        case CLK: return clock_function(in);
        case XCR: pop_number(in); return push_number(in, in.screen.cursor_column);
        case YCR: pop_number(in); return push_number(in, in.screen.cursor_row);
        case XPX: pop_number(in); return push_number(in, in.graphics.pen_x);
        case YPX: pop_number(in); return push_number(in, in.graphics.pen_y);
        case MOD: pop_number(in); return push_number(in, in.screen.video_mode);
        case SPC: {
            int n = to_int(pop_number(in));
            if (n < 0) n = 0;
            // Makes n blanks with no zero byte. A negative count gives an empty text, and a count
            // as large as the room left is refused.
            if (uint32_t(n) >= string_room(in)) {
                report_error(in, ErrorCode::sspace);
                return false;
            }
            uint16_t at = in.temp_string_next;
            std::memset(in.at(at), ' ', size_t(n));
            return push_built(in, at, uint16_t(n), uint16_t(n));
        }
        case SFL: return shuffle_function(in);
        case VFN:
        case VST:
        case PNT: return true;  // the argument's operand is the result
        case SEG:
        case OFF: {
            uint16_t segment;
            if (far_block_argument(in, &segment)) {
                // The far block's operand is dropped directly, and its offset is always 16.
                --in.operand_top;
                return push_number(in, f == SEG ? segment : 16);
            }
            StringRef s = pop_string(in);
            // Any other argument is taken as text, and the result is the data segment or the
            // text's offset within it.
            return push_number(in, f == SEG ? kDataSegment : s.text);
        }
        case FIZ: {
            StringRef s = pop_string(in);
            std::string name(reinterpret_cast<const char*>(in.at(s.text)), s.length);
            name = name.substr(0, name.find('\0'));
            return push_number(in, file_size_query(in, name, false));
        }
        case DEC: return decimal_function(in);
        case WRD: return word_function(in);
        case BWA: {
            StringRef p = pop_string(in);
            StringRef s = pop_string(in);
            // The result is the bitwise and of the two first characters, with an empty text
            // counting as 0.
            uint8_t a = s.length ? in.ds[s.text] : 0;
            uint8_t b = p.length ? in.ds[p.text] : 0;
            return push_char(in, uint8_t(a & b));
        }
        // The two-argument form needs two arguments read and at least two operands on the stack;
        // otherwise swp works on the answer buffer.
        case SWP: return swap_function(in, in.operand_top >= 2 && in.last_argument_count == 2);
        case INS: return instr_function(in, in.last_argument_count == 3);
    }
    return false;
}

}  // namespace

int function_index(const uint8_t* text) {
    uint8_t a = lower(text[0]), b = lower(text[1]), c = lower(text[2]);
    // After folding to lower case each character must be at least 'a', and the fourth character
    // must be a blank or '(', so neither "absx" nor "ab1(" names a function.
    if (a < 'a' || b < 'a' || c < 'a') return -1;
    if (text[3] != ' ' && text[3] != '(') return -1;
    for (int f = 0; f < kFunctionCount; ++f)
        if (kNames[3 * f] == a && kNames[3 * f + 1] == b && kNames[3 * f + 2] == c) return f;
    return -1;
}

bool call_function(Interpreter& in, int index) {
    int before = in.operand_top;
    if (!read_arguments(in, index)) return false;
    // The operands pushed by read_arguments give the count that swp and ins use to pick their
    // form.
    in.last_argument_count = in.operand_top - before;
    return run(in, index);
}

}  // namespace lectern
