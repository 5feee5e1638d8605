/*
 * Evaluates an expression while parsing it, with one function for each level of the grammar below.
 * Each level calls the next tighter level and then folds the top two operands of the interpreter's
 * operand stack into one result. All values pass through push_number, push_string and the matching
 * pops, and in.scan ends just past what was read. A level returns false when an operand cannot be
 * read. Most failures report an error on the way, but primary returns false without one when
 * nothing at the scan position can start an operand.
 */
#include "values/evaluator.h"

#include "core/errors.h"
#include "core/statement_loop.h"
#include "values/functions.h"
#include "values/values.h"

namespace lectern {

// logical    -> comparison { ("&" | "!") comparison }
// comparison -> sum { ("=" | "<" | ">" | "<>" | "<=" | ">=") sum }
// sum        -> product { ("+" | "-" | "!!") product }
// product    -> prefix { ("*" | "/" | "%") prefix }
// prefix     -> [ "-" | "^" | "~" ] primary
// primary    -> "(" logical ")" | number | function | system value | variable | string
namespace {

enum class Relation { eq, lt, gt, ne, le, ge };

inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

bool primary(Interpreter& in);

// Only the kind of the left operand decides between a number and a text
// comparison.
bool left_is_text(Interpreter& in) {
    // The right operand is on top, so the left one sits second from the top.
    if (in.operand_top < 2) return false;
    const OperandEntry& e = in.operand(in.operand_top - 2);
    if (e.op_kind == kOperandString) return true;
    if (e.op_kind == kOperandVariable) {
        const VariableEntry& v = *reinterpret_cast<const VariableEntry*>(in.ds + e.op_variable);
        return v.var_kind == kString;
    }
    return false;
}

bool holds(Relation r, double left, double right) {
    switch (r) {
        case Relation::eq: return left == right;
        case Relation::lt: return left < right;
        case Relation::gt: return left > right;
        case Relation::ne: return left != right;
        case Relation::le: return left <= right;
        case Relation::ge: return left >= right;
    }
    return false;
}

bool compare(Interpreter& in, Relation r) {
    if (left_is_text(in)) {
        StringRef right = pop_string(in);
        StringRef left = pop_string(in);
        const uint8_t* a = in.at(left.text);
        const uint8_t* b = in.at(right.text);
        int difference = 0;
        // The shorter text is padded with blanks, so "AB" equals "AB  ". The first differing byte
        // decides: in "ABC" against "ABD" the difference is 'C' - 'D' = -1, so < holds.
        for (uint32_t i = 0; i < left.length || i < right.length; ++i) {
            int ca = i < left.length ? a[i] : ' ';
            int cb = i < right.length ? b[i] : ' ';
            if (ca != cb) {
                difference = ca - cb;
                break;
            }
        }
        return push_number(in, holds(r, difference, 0) ? 1.0 : 0.0);
    }
    float right = pop_number(in);
    float left = pop_number(in);
    return push_number(in, holds(r, left, right) ? 1.0 : 0.0);
}

bool concatenate(Interpreter& in) {
    StringRef right = pop_string(in);
    StringRef left = pop_string(in);
    // The joined text is built at temp_string_next, and only if its length plus 10 fits in the
    // room left.
    if (uint32_t(left.length) + right.length + 10 > string_room(in)) {
        report_error(in, ErrorCode::sspace);
        return false;
    }
    uint16_t start = in.temp_string_next;
    uint8_t* out = in.at(start);
    std::memmove(out, in.at(left.text), left.length);
    std::memmove(out + left.length, in.at(right.text), right.length);
    out[left.length + right.length] = 0;
    uint16_t length = uint16_t(left.length + right.length);
    // The terminating zero is reserved too: joining "AB" and "CDE" moves temp_string_next from
    // start to start + 6.
    in.temp_string_next = uint16_t(start + length + 1);
    return push_string(in, start, length);
}

bool system_value(Interpreter& in) {
    uint8_t letter = lower(in.scan[1]);
    int16_t value = 0;
    switch (letter) {
        case 'm': value = in.match_start; break;
        case 'n': value = in.match_number; break;
        case 'l': value = in.match_length; break;
        // %e is the return line of the innermost use entry, or 0 when none is open.
        case 'e': value = in.use_depth > 0 ? int16_t(in.use_entry(in.use_depth - 1).return_line) : 0; break;
        // These four letters are accepted but always yield 0.
        case 'x': case 'y': case 'r': case 'c': break;
        // The scan is not advanced here, so primary goes on to try the '%' text as a variable.
        default: return false;
    }
    in.scan += 2;
    // %len yields len_value, which is the length set by the last string assignment, instead of
    // %l's match length.
    if (letter == 'l' && in.scan[0] == 'e' && in.scan[1] == 'n') {
        in.scan += 2;
        value = in.len_value;
    }
    return push_number(in, value);
}

bool string_literal(Interpreter& in) {
    ++in.scan;
    uint8_t* start = in.scan;
    while (*in.scan && *in.scan != '"') ++in.scan;
    uint16_t length = uint16_t(in.scan - start);
    bool closed = *in.scan == '"';
    if (closed) ++in.scan;
    // The literal is not copied: its operand points at its text in the line. An unclosed quote
    // still pushes the text up to the line's end before reporting the error.
    bool pushed = push_string(in, in.ds_offset(start), length);
    if (!closed) report_error(in, ErrorCode::quote);
    return pushed;
}

bool primary(Interpreter& in) {
    skip_blanks(in);
    uint8_t c = *in.scan;
    bool ok;
    if (c == '(') {
        ++in.scan;
        if (!evaluate(in)) {
            report_error(in, ErrorCode::expression);
            return false;
        }
        uint8_t close = *in.scan;
        if (close) ++in.scan;
        if (close != ')') {
            report_error(in, ErrorCode::parenthesis);
            return false;
        }
        return true;
    }
    if (is_digit(c) || c == '.') {
        ok = read_number_literal(in);
    } else if (int index = function_index(in.scan); index >= 0) {
        in.scan += 3;
        ok = call_function(in, index);
    } else if (c == '%' && system_value(in)) {
        ok = true;
    } else if (find_variable(in, true)) {
        ok = true;
    } else if (c == '"') {
        ok = string_literal(in);
    } else {
        // Nothing recognised: false without an error, so the caller reports what fits its context.
        return false;
    }
    skip_blanks(in);
    return ok;
}

bool prefix(Interpreter& in) {
    skip_blanks(in);
    uint8_t op = *in.scan;
    if (op != '-' && op != '^' && op != '~') return primary(in);
    ++in.scan;
    if (!primary(in)) return false;
    float value = pop_number(in);
    // '^' and '~' both mean logical not, giving 1 for zero and 0 for anything else.
    if (op == '-') return push_number(in, 0.0 - double(value));
    return push_number(in, value == 0.0f ? 1.0 : 0.0);
}

bool product(Interpreter& in) {
    if (!prefix(in)) return false;
    for (;;) {
        skip_blanks(in);
        uint8_t op = *in.scan;
        if (op != '*' && op != '/' && op != '%') return true;
        ++in.scan;
        if (!prefix(in)) return false;
        bool ok;
        if (op == '%') {
            int right = to_int(pop_number(in));
            int left = to_int(pop_number(in));
            // The remainder works on whole numbers. A zero divisor counts as 1 and a divisor of -1
            // gives 0, so 7 % 0 = 0, 7 % 3 = 1 and -7 % 3 = -1.
            if (right == 0) right = 1;
            ok = push_number(in, (right == -1) ? 0 : int16_t(left % right));
        } else {
            double right = pop_number(in);
            double left = pop_number(in);
            if (op == '*') {
                ok = push_number(in, left * right);
            } else if (right == 0.0) {
                // Division by zero reports no error; it sets error_flag and yields 0.
                in.error_flag = true;
                ok = push_number(in, 0.0);
            } else {
                ok = push_number(in, left / right);
            }
        }
        if (!ok) return false;
    }
}

bool sum(Interpreter& in) {
    if (!product(in)) return false;
    for (;;) {
        skip_blanks(in);
        uint8_t op = *in.scan;
        // '!!' joins texts at the same level as + and -. A single '!' is left for evaluate, which
        // reads it as logical or.
        bool concat = op == '!' && in.scan[1] == '!';
        if (op != '+' && op != '-' && !concat) return true;
        in.scan += concat ? 2 : 1;
        if (!product(in)) return false;
        bool ok;
        if (concat) {
            ok = concatenate(in);
        } else {
            double right = pop_number(in);
            double left = pop_number(in);
            ok = push_number(in, op == '+' ? left + right : left - right);
        }
        if (!ok) return false;
    }
}

bool comparison(Interpreter& in) {
    if (!sum(in)) return false;
    for (;;) {
        skip_blanks(in);
        Relation r;
        uint8_t c = *in.scan;
        if (c == '=') {
            r = Relation::eq;
            ++in.scan;
        } else if (c == '<') {
            if (in.scan[1] == '>') {
                r = Relation::ne;
                in.scan += 2;
            } else if (in.scan[1] == '=') {
                r = Relation::le;
                in.scan += 2;
            } else {
                r = Relation::lt;
                ++in.scan;
            }
        } else if (c == '>') {
            if (in.scan[1] == '=') {
                r = Relation::ge;
                in.scan += 2;
            } else {
                r = Relation::gt;
                ++in.scan;
            }
        } else {
            return true;
        }
        // Comparisons chain from left to right: 1 < 2 < 0 compares the 1 from 1 < 2 with 0 and
        // gives 0.
        if (!sum(in)) return false;
        if (!compare(in, r)) return false;
    }
}

}  // namespace

bool evaluate(Interpreter& in) {
    if (!comparison(in)) return false;
    for (;;) {
        skip_blanks(in);
        uint8_t op = *in.scan;
        if (op != '&' && !(op == '!' && in.scan[1] != '!')) return true;
        ++in.scan;
        // Both sides are always evaluated, and any nonzero number counts as true.
        if (!comparison(in)) return false;
        bool right = pop_number(in) != 0.0f;
        bool left = pop_number(in) != 0.0f;
        bool result = op == '&' ? (left && right) : (left || right);
        if (!push_number(in, result ? 1.0 : 0.0)) return false;
    }
}

int16_t read_int_argument(Interpreter& in) {
    skip_blanks(in);
    // A leading run of digits is taken as the whole argument without calling evaluate, and it
    // wraps in 16 bits: "40000" gives -25536. Anything else is evaluated, and a failed evaluation
    // returns kNoArgument.
    if (is_digit(*in.scan)) {
        uint16_t value = 0;
        while (is_digit(*in.scan)) value = uint16_t(value * 10 + (*in.scan++ - '0'));
        return int16_t(value);
    }
    if (!evaluate(in)) return kNoArgument;
    return to_int(pop_number(in));
}

}  // namespace lectern
