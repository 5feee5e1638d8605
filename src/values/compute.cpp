/*
 * Carries out the C: and D: statements. compute_statement reads a target with find_variable, plus
 * parse_subscript when a '(' follows. It then evaluates the right side and calls assign, which
 * takes the value off the top of the operand stack and leaves the target entry where it is.
 * dimension_statement gives a named variable new pool storage. A name containing '$' gets an empty
 * string buffer; any other name gets a numeric array with every cell zeroed.
 */
#include "values/compute.h"

#include <cstring>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {
// A numeric array may use at most 4 * n = 39200 bytes, so the largest bound accepted is 9800.
constexpr int kMaxArrayBytes = 39200;
}

void assign(Interpreter& in) {
    if (in.operand_top < 2) return;  // the target or value went missing after an error
    OperandEntry target = in.operand(0);
    if (target.op_kind == kOperandVariable) {
        VariableEntry& v = *reinterpret_cast<VariableEntry*>(in.ds + target.op_variable);
        if (v.var_kind == kString) {
            StringRef value = pop_string(in);
            uint8_t* out = in.at(v.var_text);
            const uint8_t* from = in.at(value.text);
            // At most the variable's capacity is copied, and the copy stops early at a zero byte;
            // a negative capacity counts as zero. For example, a capacity of 5 and the value
            // "HELLO WORLD" store "HELLO" and set len_value to 5.
            int n = 0;
            int capacity = v.var_capacity < 0 ? 0 : v.var_capacity;
            while (n < value.length && n < capacity && from[n]) ++n;
            // memmove copes with a value whose text overlaps the target's buffer.
            std::memmove(out, from, size_t(n));
            out[n] = 0;
            in.len_value = int16_t(n);
            return;
        }
        float value = pop_number(in);
        if (v.var_kind == kFarBlock) return;  // a far block has no number cell
        in.set_number_at(v.var_cell, value);
        return;
    }
    if (target.op_kind == kOperandNumber) {
        in.set_number_at(target.op_number, pop_number(in));
        return;
    }
    // A substring: overwritten in place over its whole length.
    StringRef value = pop_string(in);
    uint8_t* out = in.at(target.op_text);
    const uint8_t* from = in.at(value.text);
    // Shorter values are padded with blanks and longer ones are cut, so the substring keeps its
    // length: assigning "AB" to a 4-character substring leaves "AB  ".
    for (int i = 0; i < target.op_length; ++i) out[i] = i < value.length ? from[i] : ' ';
    in.len_value = int16_t(target.op_length);
}

// C: target = expression { ; target = expression }
void compute_statement(Interpreter& in) {
    for (;;) {
        skip_blanks(in);
        // pad_target is set only while the target and its subscript are read, and it is cleared on
        // every path out.
        in.pad_target = true;
        if (!find_variable(in, true)) {
            in.pad_target = false;
            report_error(in, ErrorCode::variable);
            return;
        }
        skip_blanks(in);
        if (*in.scan == '(' && !parse_subscript(in)) {
            in.pad_target = false;
            return;
        }
        in.pad_target = false;
        skip_blanks(in);
        if (*in.scan != '=') {
            report_error(in, ErrorCode::syntax);
            return;
        }
        ++in.scan;
        if (!evaluate(in)) {
            report_error(in, ErrorCode::syntax);
            return;
        }
        assign(in);
        skip_blanks(in);
        // Without a ';' the statement ends. After one, the finished assignment's temporaries are
        // reset before the next target is read.
        if (*in.scan != ';') return;
        ++in.scan;
        reset_temporaries(in);
    }
}

// D: name (bound) { [,] [;] name (bound) }
void dimension_statement(Interpreter& in) {
    while (*in.scan) {
        skip_blanks(in);
        if (!find_variable(in, false)) {
            report_error(in, ErrorCode::variable);
            return;
        }
        // find_variable pushed an operand for the name; it is popped at once because only the
        // table entry is needed.
        OperandEntry ref = in.operand(--in.operand_top);
        VariableEntry& v = *reinterpret_cast<VariableEntry*>(in.ds + ref.op_variable);
        // The entry's position in the variable table.
        int index = (ref.op_variable - in.variable_table) / int(sizeof(VariableEntry));
        if (index < 2) {
            // The system variables own storage the pool never gave out.
            report_error(in, ErrorCode::variable);
            return;
        }
        if (v.var_kind != kNumeric) release_variable_storage(in, v);
        skip_blanks(in);
        uint8_t c = *in.scan;
        // The scan steps past the character only when it is not the line's terminating zero.
        if (c) ++in.scan;
        if (c != '(') {
            report_error(in, ErrorCode::parenthesis);
            return;
        }
        if (!evaluate(in)) {
            report_error(in, ErrorCode::syntax);
            return;
        }
        int n = to_int(pop_number(in));
        c = *in.scan;
        if (c) ++in.scan;
        if (c != ')') {
            report_error(in, ErrorCode::parenthesis);
            return;
        }
        if (n < 0) {
            report_error(in, ErrorCode::xspace);
            return;
        }
        bool is_string = std::strchr(v.var_name, '$') != nullptr;
        if (is_string) {
            // With the x flag, 16 extra bytes let the text start on a 16-byte boundary: a block at
            // 0x1003 puts the text at 0x1010. var_cell keeps the block's start.
            uint16_t block = in.pool.allocate(uint32_t(n) + (in.head.x_flag ? 18 : 2));
            if (block == 0) {
                report_error(in, ErrorCode::xspace);
                return;
            }
            v.var_cell = block;
            v.var_text = in.head.x_flag ? uint16_t((block + 15) & ~15) : block;
            in.ds[v.var_text] = 0;
            v.var_capacity = int16_t(n);
            v.var_kind = kString;
        } else {
            if (4 * n > kMaxArrayBytes) {
                report_error(in, ErrorCode::xspace);
                return;
            }
            // The block holds 4 bytes per cell for indices 0 through n: n = 10 takes 48 bytes and
            // zeroes 11 cells.
            uint16_t block = in.pool.allocate(uint32_t(4 * n + 8));
            if (block == 0) {
                report_error(in, ErrorCode::xspace);
                return;
            }
            v.var_capacity = int16_t(n);
            v.var_cell = block;
            v.var_kind = kArray;
            for (int i = 0; i <= n; ++i) in.set_number_at(uint16_t(block + 4 * i), 0.0f);
        }
        skip_blanks(in);
        // A ',' and then a ';' are each skipped when present, so both separators are optional.
        if (*in.scan == ',') ++in.scan;
        if (*in.scan == ';') ++in.scan;
        skip_blanks(in);
    }
}

}  // namespace lectern
