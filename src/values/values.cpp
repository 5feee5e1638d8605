/*
 * Implements the value model on the interpreter's data segment, where variables live in a fixed
 * table, numbers are 4-byte floats in the number store and text lives in the string space.
 * find_variable reads a name at in.scan, finds or creates its table entry and pushes a reference
 * onto the operand stack, and parse_subscript can swap that reference for a substring or an array
 * element. Temporary numbers and formatted strings are taken upward from the temp_number_next and
 * temp_string_next marks, which reset_temporaries rewinds in one step. pop_number and pop_string
 * turn any operand into the kind the caller wants.
 */
#include "values/values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "values/evaluator.h"

namespace lectern {

namespace {

// find_variable checks this before it searches, and the first two slots are always %b and %a.
constexpr int kMaxVariables = 219;
constexpr int kOperandEntries = 21;
// take_number_cell keeps permanent cells at least this far below number_end, and reset_temporaries
// starts temporaries this far above number_next.
constexpr uint16_t kTemporaryGap = 40;  // ten cells between variables and temporaries

inline bool is_letter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

// Hands out a zeroed entry at operand_top and advances it. On overflow it reports and returns
// null, and every caller passes that on as false.
OperandEntry* push_entry(Interpreter& in) {
    if (in.operand_top >= kOperandEntries) {
        // Deep nesting can outgrow the 21 entries; refuse instead of
        // writing past the stack.
        report_error(in, ErrorCode::expression);
        return nullptr;
    }
    OperandEntry* e = &in.operand(in.operand_top++);
    *e = OperandEntry{};
    return e;
}

// Writes the in-text reference over a name of `length` characters that
// starts at `position` in the LineBuffer.
void write_variable_marker(Interpreter& in, const uint8_t* position, int length, int index) {
    if (in.no_write_back || length < 2) return;
    uint32_t at = uint32_t(in.current_line) + uint32_t(position - in.line_buffer());
    uint8_t* text = in.program_text();
    if (at + length > in.program_length) return;
    ++in.write_backs;
    text[at] = 0xFA;
    text[at + 1] = uint8_t(index + 32);
    for (int i = 2; i < length; ++i) text[at + i] = 0xFB;
}

// Takes a permanent 4-byte cell at number_next and zeroes it. With number_next 1000 and number_end
// 1044, after is 1004 and the remaining 40 bytes are not more than the gap, so it reports rspace.
bool take_number_cell(Interpreter& in, uint16_t* cell) {
    uint16_t after = uint16_t(in.number_next + 4);
    if (in.number_end - after <= kTemporaryGap) {
        report_error(in, ErrorCode::rspace);
        return false;
    }
    *cell = in.number_next;
    in.number_next = after;
    in.set_number_at(*cell, 0.0f);
    return true;
}

}  // namespace

// %b is a 256-byte string over the answer buffer and %a takes the first number-store cell.
// Permanent cells start after %a, and find_variable's name search starts at index 2.
void create_system_variables(Interpreter& in) {
    VariableEntry& b = in.variable(0);
    b = VariableEntry{};
    std::memcpy(b.var_name, "%b", 3);
    b.var_kind = kString;
    b.var_cell = ds::kAnswerBuffer;
    b.var_text = ds::kAnswerBuffer;
    b.var_capacity = 256;
    VariableEntry& a = in.variable(1);
    a = VariableEntry{};
    std::memcpy(a.var_name, "%a", 3);
    a.var_kind = kNumeric;
    a.var_cell = in.number_store;
    in.set_number_at(in.number_store, 0.0f);
    in.number_next = uint16_t(in.number_store + 4);
    in.variable_next = 2;
}

int16_t wide_to_int(double value) {
    if (!(value == value)) return 0;  // NaN
    double t = std::trunc(value);
    // Beyond 32 bits the value wraps as the low bits of a 64-bit integer.
    int64_t wide = (t >= 9.2e18 || t <= -9.2e18) ? 0 : int64_t(t);
    return int16_t(uint16_t(uint64_t(wide) & 0xFFFF));
}

// Room in the number store is checked before the entry is pushed, and the cell is only consumed
// after push_entry succeeds. A failure therefore leaves both the stack and temp_number_next
// unchanged.
bool push_number(Interpreter& in, double value) {
    uint16_t cell = in.temp_number_next;
    if (uint32_t(cell) + 4 >= in.number_end) {
        report_error(in, ErrorCode::rspace);
        return false;
    }
    OperandEntry* e = push_entry(in);
    if (!e) return false;
    in.temp_number_next = uint16_t(cell + 4);
    in.set_number_at(cell, float(value));
    e->op_kind = kOperandNumber;
    e->op_number = cell;
    return true;
}

bool push_string(Interpreter& in, uint16_t text, uint16_t length) {
    OperandEntry* e = push_entry(in);
    if (!e) return false;
    e->op_kind = kOperandString;
    e->op_text = text;
    e->op_length = length;
    return true;
}

// op_variable is the entry's data-segment offset, and the pop functions turn it back into a
// pointer through in.ds.
bool push_reference(Interpreter& in, int variable_index) {
    OperandEntry* e = push_entry(in);
    if (!e) return false;
    e->op_kind = kOperandVariable;
    e->op_variable = uint16_t(in.variable_table + variable_index * sizeof(VariableEntry));
    return true;
}

// Drops every operand and every temporary number and string at once, so any StringRef or cell
// taken from them is stale afterwards.
void reset_temporaries(Interpreter& in) {
    in.operand_top = 0;
    in.temp_number_next = uint16_t(in.number_next + kTemporaryGap);
    in.temp_string_next = in.string_space;
}

// Far blocks return their paragraphs through DOS using var_text, and anything else returns
// var_cell to the pool. The variable then reads as 0.
void release_variable_storage(Interpreter& in, VariableEntry& v) {
    if (v.var_kind == kFarBlock)
        in.machine.dos.free_paragraphs(v.var_text);
    else
        in.pool.release(v.var_cell);
    v.var_kind = kNumeric;
    v.var_capacity = 0;
    v.var_text = 0;
    v.var_cell = in.number_end;
    in.set_number_at(v.var_cell, 0.0f);
}

uint16_t string_variable_length(Interpreter& in, const VariableEntry& v) {
    const uint8_t* text = in.at(v.var_text);
    // A negative capacity counts as 0, so the scan stops at the NUL or at capacity, whichever
    // comes first.
    uint32_t limit = v.var_capacity < 0 ? 0 : uint32_t(v.var_capacity);
    uint32_t n = 0;
    while (n < limit && text[n]) ++n;
    return uint16_t(n);
}

// Skips leading non-digits, then backs up over a '.' or '-' just before the first digit. For
// "x-3.5" the first digit is at 2, the '-' at 1 is taken, and the result is -3.5. For "-.5" it
// backs up to 0 and gives -0.5.
float text_to_number(Interpreter& in, const uint8_t* text, uint32_t length) {
    uint32_t i = 0;
    while (i < length && text[i] && !is_digit(text[i])) ++i;
    // The error flag is set only when the length runs out with no digit, so "abc" with length 3
    // sets it.
    if (i >= length) {
        in.error_flag = true;
        return 0.0f;
    }
    if (!text[i]) return 0.0f;  // stopped at a NUL: no digit, but no error either
    if (i > 0 && (text[i - 1] == '.' || text[i - 1] == '-')) {
        --i;
        if (i > 0 && text[i - 1] == '-' && text[i] != '-') --i;
    }
    bool negative = false;
    if (text[i] == '-') {
        negative = true;
        ++i;
    }
    float value = 0.0f;
    while (i < length && is_digit(text[i])) value = float(double(text[i++] - '0') + 10.0 * double(value));
    if (i < length && text[i] == '.') {
        ++i;
        float scale = 1.0f;
        while (i < length && is_digit(text[i])) {
            value = float(double(text[i++] - '0') + 10.0 * double(value));
            scale = float(double(scale) * 10.0);
        }
        value = float(double(value) / double(scale));
    }
    if (negative) value = float(0.0 - double(value));
    return value;
}

float scan_number(const uint8_t*& p) {
    // Below 2^24 every whole value is exact in single precision, so the
    // digit-by-digit rounding can be left out until the value grows past it.
    constexpr uint32_t kExact = 1u << 24;
    // The whole part builds up exactly in an integer while one more digit still stays below 2^24.
    // Signs are not read here, and p is left on the first character that was not used.
    uint32_t whole = 0;
    while (is_digit(*p) && whole * 10 + 9 < kExact) whole = whole * 10 + uint32_t(*p++ - '0');
    float value = float(whole);
    while (is_digit(*p)) value = float(double(*p++ - '0') + 10.0 * double(value));
    if (*p == '.') {
        ++p;
        float scale = 1.0f;
        while (is_digit(*p)) {
            value = float(double(*p++ - '0') + 10.0 * double(value));
            scale = float(double(scale) * 10.0);
        }
        value = float(double(value) / double(scale));
    }
    return value;
}

// Returns false without moving scan when no digit or '.' is present, and also when push_number has
// reported an error. A lone "." reads as 0.
bool read_number_literal(Interpreter& in) {
    uint8_t c = *in.scan;
    if (!is_digit(c) && c != '.') return false;
    const uint8_t* p = in.scan;
    float value = scan_number(p);
    in.scan = const_cast<uint8_t*>(p);
    return push_number(in, value);
}

namespace {
// The C library of the original machine writes three exponent digits.
void widen_exponent(char* text) {
    char* e = std::strchr(text, 'e');
    if (!e || (e[1] != '+' && e[1] != '-')) return;
    char* digits = e + 2;
    size_t n = std::strlen(digits);
    if (n >= 3) return;
    std::memmove(digits + (3 - n), digits, n + 1);
    std::memset(digits, '0', 3 - n);
}
}  // namespace

// -42 takes the fast path and gives "-42". 1e6 falls through to %g, which gives "1e+06", widened
// to "1e+006". Output from %g is cut to 15 characters so it fits the 16-byte buffer the caller
// must provide.
int format_number(float value, char* out) {
    // A whole number of up to six digits prints as its digits under %g;
    // most values typed are such (counters, scores), and this is what
    // they cost most to print. (-0 keeps its sign under %g: not here.)
    if (value > -1e6f && value < 1e6f && value == float(int32_t(value)) && !(value == 0.0f && std::signbit(value))) {
        int32_t whole = int32_t(value);
        char digits[8];
        int n = 0;
        uint32_t magnitude = whole < 0 ? uint32_t(-whole) : uint32_t(whole);
        do {
            digits[n++] = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude);
        int length = 0;
        if (whole < 0) out[length++] = '-';
        while (n) out[length++] = digits[--n];
        out[length] = 0;
        return length;
    }
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%g", double(value));
    widen_exponent(buffer);
    size_t length = std::strlen(buffer);
    if (length > 15) length = 15;
    std::memcpy(out, buffer, length);
    out[length] = 0;
    return int(length);
}

int format_exponent(float value, char* out, size_t size) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%e", double(value));
    widen_exponent(buffer);
    size_t length = std::strlen(buffer);
    // size must be at least 1, because the length is clipped to size - 1 to leave room for the
    // NUL.
    if (length >= size) length = size - 1;
    std::memcpy(out, buffer, length);
    out[length] = 0;
    return int(length);
}

// Strings, whether operands or string variables, go through text_to_number, so popping text can
// set error_flag.
float pop_number(Interpreter& in) {
    if (in.operand_top <= 0) return 0.0f;  // never below the stack's base
    OperandEntry e = in.operand(--in.operand_top);
    switch (e.op_kind) {
        case kOperandNumber:
            return in.number_at(e.op_number);
        case kOperandVariable: {
            VariableEntry& v = *reinterpret_cast<VariableEntry*>(in.ds + e.op_variable);
            if (v.var_kind == kString) return text_to_number(in, in.at(v.var_text), string_variable_length(in, v));
            if (v.var_kind == kFarBlock) return 0.0f;  // a far block holds no number
            return in.number_at(v.var_cell);
        }
        default:
            return text_to_number(in, in.at(e.op_text), e.op_length);
    }
}

// Text operands come back in place. Numbers are formatted into the string space at
// temp_string_next, followed by a NUL, and that mark moves past the text.
StringRef pop_string(Interpreter& in) {
    if (in.operand_top <= 0) return StringRef{in.string_space, 0};
    OperandEntry e = in.operand(--in.operand_top);
    float value;
    switch (e.op_kind) {
        case kOperandString:
            return StringRef{e.op_text, e.op_length};
        case kOperandVariable: {
            VariableEntry& v = *reinterpret_cast<VariableEntry*>(in.ds + e.op_variable);
            if (v.var_kind == kString) return StringRef{v.var_text, string_variable_length(in, v)};
            value = v.var_kind == kFarBlock ? 0.0f : in.number_at(v.var_cell);
            break;
        }
        default:
            value = in.number_at(e.op_number);
            break;
    }
    // Formatting is not checked against the limit; the 16 bytes of slack
    // behind the string space hold one number, and past that we wrap to the
    // start rather than write outside the area.
    if (in.temp_string_next + 16 > in.string_space_end + 16) in.temp_string_next = in.string_space;
    char* out = reinterpret_cast<char*>(in.at(in.temp_string_next));
    int length = format_number(value, out);
    StringRef ref{in.temp_string_next, uint16_t(length)};
    in.temp_string_next = uint16_t(in.temp_string_next + length + 1);
    return ref;
}

// Looks for %a and %b first, then a marker byte, then a typed name. Names take up to six letters
// or digits, lowercased, plus a '$' only if fewer than six were read, so any further characters
// stay at scan.
bool find_variable(Interpreter& in, bool with_subscript) {
    uint8_t c = *in.scan;
    if (c == '%') {
        uint8_t which = lower(in.scan[1]);
        if (which == 'a' || which == 'b') {
            in.scan += 2;
            if (!push_reference(in, which == 'a' ? 1 : 0)) return false;
            // %b always looks for a subscript, whatever with_subscript says.
            if (which == 'b') parse_subscript(in);
            return true;
        }
    }
    if (c == 0xFA) {
        int index = in.scan[1] - 32;
        in.scan += 2;
        while (*in.scan == 0xFB) ++in.scan;
        if (index < 0 || index >= in.variable_next) index = 1;  // a stale marker cannot index past the table
        if (!push_reference(in, index)) return false;
        if (with_subscript && in.variable(index).var_kind != kNumeric) parse_subscript(in);
        return true;
    }
    if (!is_letter(c)) return false;
    if (in.variable_next >= kMaxVariables) {
        report_error(in, ErrorCode::vspace);
        return false;
    }
    uint8_t* start = in.scan;
    char name[7] = {};
    int n = 0;
    while (n < 6 && (is_letter(*in.scan) || is_digit(*in.scan))) name[n++] = char(lower(*in.scan++));
    if (n < 6 && *in.scan == '$') {
        name[n++] = '$';
        ++in.scan;
    }
    // A hit in the index is used only if the table entry at that index has the same name.
    // Otherwise the linear search from index 2 still finds the name.
    uint64_t key = VariableIndex::key(name);
    int known = in.variable_index.find(key);
    int first = 2;
    if (known >= 2 && known < in.variable_next && std::memcmp(in.variable(known).var_name, name, 7) == 0)
        first = known;
    for (int i = first; i < in.variable_next; ++i) {
        VariableEntry& v = in.variable(i);
        if (std::memcmp(v.var_name, name, 7) == 0) {
            if (!push_reference(in, i)) return false;
            write_variable_marker(in, start, n, i);
            if (with_subscript && v.var_kind != kNumeric) parse_subscript(in);
            return true;
        }
    }
    // A new name becomes a numeric variable whose cell reads 0. No marker is written the first
    // time, only when a later lookup finds the name.
    uint16_t cell;
    if (!take_number_cell(in, &cell)) return false;
    VariableEntry& v = in.variable(in.variable_next);
    v = VariableEntry{};
    std::memcpy(v.var_name, name, 7);
    v.var_kind = kNumeric;
    v.var_cell = cell;
    if (!push_reference(in, in.variable_next)) return false;
    in.variable_index.insert(key, in.variable_next);
    ++in.variable_next;
    return true;
}

// With no '(' the scan is put back and the reference stays as it was. Otherwise it reads
// (start[,count]) with a 1-based start, pops the reference below and pushes the selected part.
bool parse_subscript(Interpreter& in) {
    uint8_t* saved = in.scan;
    skip_blanks(in);
    if (*in.scan != '(') {
        in.scan = saved;
        return true;
    }
    ++in.scan;
    if (!evaluate(in)) {
        report_error(in, ErrorCode::expression);
        return false;
    }
    int start = to_int(pop_number(in)) - 1;
    int count = 1;
    if (*in.scan == ',') {
        ++in.scan;
        if (!evaluate(in)) {
            report_error(in, ErrorCode::expression);
            return false;
        }
        count = to_int(pop_number(in));
    }
    uint8_t close = *in.scan;
    if (close) ++in.scan;
    if (close != ')') {
        report_error(in, ErrorCode::parenthesis);
        return false;
    }
    // The subscript values have already been popped, so the entry now on top is the one being
    // subscripted.
    if (in.operand_top <= 0) return true;
    OperandEntry e = in.operand(--in.operand_top);
    if (count < 0) count = 0;
    if (e.op_kind != kOperandVariable) return true;  // nothing to subscript
    VariableEntry& v = *reinterpret_cast<VariableEntry*>(in.ds + e.op_variable);
    // For "abc" with capacity 10, (2,3) gives start 1 and count 3, which is cut to "bc". With
    // pad_target set, the text is padded to "abc " and the result is "bc ".
    if (v.var_kind == kString) {
        int capacity = v.var_capacity;
        if (start < 0) start = 0;
        if (start > capacity) start = capacity;
        uint8_t* text = in.at(v.var_text);
        int length = string_variable_length(in, v);
        if (in.pad_target && length < start + count) {
            if (start + count > capacity) count = capacity - start;
            for (int i = length; i < start + count; ++i) text[i] = ' ';
            text[start + count] = 0;
            length = start + count;
        }
        if (start + count > length) count = length - start < 0 ? 0 : length - start;
        return push_string(in, uint16_t(v.var_text + start), uint16_t(count));
    }
    // Array elements are indexed from 0 to capacity inclusive. A(3) is the cell at var_cell + 12,
    // and a count other than 1 is rejected.
    int index = start + 1;
    if (index < 0 || index > v.var_capacity || count != 1 || v.var_kind == kFarBlock) {
        report_error(in, ErrorCode::subscript);
        return false;
    }
    OperandEntry* element = push_entry(in);
    if (!element) return false;
    element->op_kind = kOperandNumber;
    element->op_number = uint16_t(v.var_cell + 4 * index);
    return true;
}

}  // namespace lectern
