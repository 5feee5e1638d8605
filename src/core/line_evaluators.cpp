// Runs the expressions of cached lines. The ordinary evaluator works on
// doubles and rounds each result to a float; for +, -, * and / that gives
// exactly the float operation's correctly rounded result (a double holds
// more than twice a float's digits), so these evaluators work in floats.
// Texts are compared where they lie, as pop_string would find them.
#include "core/compiled_line.h"
#include "values/values.h"

namespace lectern {

namespace {

// Applies a binary operator to two floats; comparisons and & and ! give 1.0 or 0.0. A zero divisor
// sets error_flag and gives 0. For % both sides go through to_int, a zero divisor counts as 1 and
// a divisor of -1 gives 0; the rest is truncated to int16_t, so -7 % 2 gives -1, the sign of the
// left.
inline float apply(Interpreter& in, Op op, float left, float right) {
    switch (op) {
        case Op::add: return left + right;
        case Op::sub: return left - right;
        case Op::mul: return left * right;
        case Op::div:
            if (right != 0.0f) return left / right;
            in.error_flag = true;
            return 0;
        case Op::mod: {
            int r = to_int(right), l = to_int(left);
            if (r == 0) r = 1;
            return r == -1 ? 0 : int16_t(l % r);
        }
        case Op::eq: return left == right;
        case Op::lt: return left < right;
        case Op::gt: return left > right;
        case Op::ne: return left != right;
        case Op::le: return left <= right;
        case Op::ge: return left >= right;
        case Op::both: return (left != 0.0f) && (right != 0.0f);
        case Op::either: return (left != 0.0f) || (right != 0.0f);
        default: return 0;
    }
}

// Text relation text as the evaluator's compare finds it: the shorter text
// reads as padded with blanks.
float compare_texts(Interpreter& in, const CompiledLine& line, const Instruction& ins) {
    const PieceBytes a = piece_bytes(in, line, line.pieces[ins.variable]);
    const PieceBytes b = piece_bytes(in, line, line.pieces[ins.cell]);
    // Bytes are compared as ints, so difference keeps its sign: "A" against "AB" compares ' ' (32)
    // with 'B' (66), giving -34, which reads as less.
    int difference = 0;
    for (int i = 0; i < a.length || i < b.length; ++i) {
        const int ca = i < a.length ? a.bytes[i] : ' ';
        const int cb = i < b.length ? b.bytes[i] : ' ';
        if (ca != cb) {
            difference = ca - cb;
            break;
        }
    }
    // ins.variable and ins.cell hold the piece indexes of the left and right texts; the default
    // case serves text_ge.
    switch (ins.op) {
        case Op::text_eq:
            return difference == 0;
        case Op::text_lt:
            return difference < 0;
        case Op::text_gt:
            return difference > 0;
        case Op::text_ne:
            return difference != 0;
        case Op::text_le:
            return difference <= 0;
        default:
            return difference >= 0;
    }
}

// A folded operator carries its right operand: a constant in value, or a number read at cell.
inline float right_operand(Interpreter& in, const Instruction& ins) {
    return ins.right == Right::constant ? ins.value : in.number_at(ins.cell);
}

// `ok`, where given, is cleared by an element outside its array, and the
// value is then meaningless.
float run_stack(Interpreter& in, const CompiledLine& line, const Instruction* ins, int count, bool* ok = nullptr) {
    // decode accepts only codes whose depth stays within kOperandStackMax, so this array holds the
    // deepest code with room to spare.
    float stack[kOperandStackMax + 2];
    float* top = stack;  // one past the last value
    for (const Instruction* end = ins + count; ins != end; ++ins) {
        float right;
        // A folded operator takes its left operand from the top of the stack and leaves its result
        // there, with no push or pop.
        if (ins->right != Right::stack) {
            right = right_operand(in, *ins);
        } else {
            switch (ins->op) {
                case Op::constant: *top++ = ins->value; continue;
                case Op::variable: *top++ = in.number_at(ins->cell); continue;
                // Written as 0 - x, so negating 0 gives +0, not -0.
                case Op::neg: top[-1] = 0.0f - top[-1]; continue;
                case Op::not_: top[-1] = top[-1] == 0.0f ? 1.0f : 0.0f; continue;
                case Op::text_eq:
                case Op::text_lt:
                case Op::text_gt:
                case Op::text_ne:
                case Op::text_le:
                case Op::text_ge:
                    *top++ = compare_texts(in, line, *ins);
                    continue;
                // The index is on top and the element's value takes its place. Without `ok` an
                // element cannot be reported, so the run stops with 0; only run_elements passes
                // `ok`.
                case Op::element: {
                    uint16_t cell = 0;
                    if (!ok || !element_cell(in, ins->variable, top[-1], &cell)) {
                        if (ok) *ok = false;
                        return 0;
                    }
                    top[-1] = in.number_at(cell);
                    continue;
                }
                // An unfolded binary operator pops its right operand; its left stays on top for
                // the result.
                default: right = *--top; break;
            }
        }
        top[-1] = apply(in, ins->op, top[-1], right);
    }
    // A complete code leaves exactly one value, at the bottom.
    return stack[0];
}

// Fits run_stack to the Evaluator signature, with no `ok`, so it suits only codes without
// elements.
float run_stack_call(Interpreter& in, const CompiledLine& line, const Instruction* ins, int count) {
    return run_stack(in, line, ins, count);
}

float run_constant(Interpreter&, const CompiledLine&, const Instruction* ins, int) { return ins->value; }
float run_variable(Interpreter& in, const CompiledLine&, const Instruction* ins, int) {
    return in.number_at(ins->cell);
}

// The common loop shapes (n+1, i<100, a*b) as one call with the operator
// fixed at compile time, so a line costs no dispatch inside the expression.
template <Op op, bool left_constant, bool right_constant>
float run_binary(Interpreter& in, const CompiledLine&, const Instruction* ins, int) {
    // ins[0] is the left load and ins[1] the operator with its right operand folded in; the
    // template flags pick value or cell for each side.
    float left = left_constant ? ins[0].value : in.number_at(ins[0].cell);
    float right = right_constant ? ins[1].value : in.number_at(ins[1].cell);
    return apply(in, op, left, right);
}

template <Op op>
Evaluator binary_for(bool left_constant, bool right_constant) {
    // Each of the four flag pairs is a separate instantiation, chosen once when the evaluator is
    // picked.
    if (left_constant) return right_constant ? run_binary<op, true, true> : run_binary<op, true, false>;
    return right_constant ? run_binary<op, false, true> : run_binary<op, false, false>;
}

}  // namespace

PieceBytes piece_bytes(Interpreter& in, const CompiledLine& line, const TextPiece& piece) {
    if (piece.kind == PieceKind::literal) return {line.text + piece.literal_at, piece.literal_length};
    const VariableEntry& v = in.variable(piece.variable);
    const uint8_t* text = in.at(v.var_text);
    const int length = string_variable_length(in, v);
    if (piece.kind == PieceKind::variable) return {text, length};
    // The bounds as parse_subscript reads and clamps them.
    int start = piece.start, count = piece.count;
    // A variable bound is one-based like the constant one, which decode has already lowered by
    // one.
    if (piece.start_variable != kConstantBound)
        start = to_int(in.number_at(in.variable(piece.start_variable).var_cell)) - 1;
    if (piece.count_variable != kConstantBound) count = to_int(in.number_at(in.variable(piece.count_variable).var_cell));
    // Clamping, with length 5 and capacity 10: start bound 4 gives start 3 and count 9, and 3 + 9
    // > 5 cuts count to 2. A start of 7 is within capacity, so it stays, and count becomes 0.
    if (count < 0) count = 0;
    if (start < 0) start = 0;
    if (start > v.var_capacity) start = v.var_capacity;
    if (start + count > length) count = length - start < 0 ? 0 : length - start;
    return {text + start, count};
}

bool element_cell(Interpreter& in, uint8_t variable, float index, uint16_t* cell) {
    const VariableEntry& v = in.variable(variable);
    const int at = to_int(index);
    // Valid indexes run from 0 to var_capacity inclusive; elements lie four apart, so index 3 of
    // an array at cell 100 is at cell 112.
    if (at < 0 || at > v.var_capacity) return false;
    *cell = uint16_t(v.var_cell + 4 * at);
    return true;
}

bool run_elements(Interpreter& in, const CompiledLine& line, const Code& code, float* value) {
    // Codes that read no element cannot fail, so they go through the line's usual evaluator.
    if (!code.reads_elements) {
        *value = run(in, line, code);
        return true;
    }
    bool ok = true;
    *value = run_stack(in, line, line.code + code.start, code.count, &ok);
    return ok;
}

Form choose_form(const Instruction* ins, int count) {
    // Only a variable load followed by an operator that folds a constant gets a form: "n+1" gives
    // variable_add, while "n*2" and "n+m" give call.
    if (count != 2 || ins[0].op != Op::variable || ins[1].right != Right::constant) return Form::call;
    switch (ins[1].op) {
        case Op::add: return Form::variable_add;
        case Op::sub: return Form::variable_sub;
        case Op::lt: return Form::variable_lt;
        case Op::le: return Form::variable_le;
        case Op::gt: return Form::variable_gt;
        case Op::ge: return Form::variable_ge;
        default: return Form::call;
    }
}

Evaluator choose_evaluator(const Instruction* ins, int count) {
    // One load returns its value directly. Two instructions whose second folds a constant or
    // variable get a run_binary instance: "1-n" is a constant, then sub folding variable n, so
    // binary_for<sub>(true, false). Anything else runs on the stack.
    bool load = count >= 1 && (ins->op == Op::constant || ins->op == Op::variable);
    if (count == 1 && load) return ins->op == Op::constant ? run_constant : run_variable;
    if (count != 2 || !load || ins[1].right == Right::stack) return run_stack_call;
    bool lc = ins->op == Op::constant, rc = ins[1].right == Right::constant;
    switch (ins[1].op) {
        case Op::add: return binary_for<Op::add>(lc, rc);
        case Op::sub: return binary_for<Op::sub>(lc, rc);
        case Op::mul: return binary_for<Op::mul>(lc, rc);
        case Op::div: return binary_for<Op::div>(lc, rc);
        case Op::mod: return binary_for<Op::mod>(lc, rc);
        case Op::eq: return binary_for<Op::eq>(lc, rc);
        case Op::lt: return binary_for<Op::lt>(lc, rc);
        case Op::gt: return binary_for<Op::gt>(lc, rc);
        case Op::ne: return binary_for<Op::ne>(lc, rc);
        case Op::le: return binary_for<Op::le>(lc, rc);
        case Op::ge: return binary_for<Op::ge>(lc, rc);
        case Op::both: return binary_for<Op::both>(lc, rc);
        case Op::either: return binary_for<Op::either>(lc, rc);
        default: return run_stack_call;
    }
}

}  // namespace lectern
