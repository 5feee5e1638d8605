#include "core/compiled_lines.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/statement_loop.h"
#include "core/trace.h"
#include "screen/keyboard.h"
#include "values/functions.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr int kSlots = 2048;
constexpr int kSpanMax = 96;      // bytes of a cached line with its line end
constexpr int kCodeMax = 48;      // instructions of one line
constexpr int kModifiersMax = 8;
constexpr int kAssignmentsMax = 6;
constexpr int kGuardsMax = 12;
constexpr int kStackMax = 21;     // the operand stack's entries
constexpr int kTemporaryGap = 40;

enum class Op : uint8_t { constant, variable, add, sub, mul, div, mod, eq, lt, gt, ne, le, ge, both, either, neg, not_ };

// Where a binary operator finds its right operand: on the stack, or folded
// into the instruction when it is a plain number or variable.
enum class Right : uint8_t { stack, constant, variable };

struct Instruction {
    Op op = Op::constant;
    Right right = Right::stack;
    uint8_t variable = 0;
    float value = 0;
};

using Evaluator = float (*)(Interpreter& in, const Instruction* code, int count);

struct Code {
    uint8_t start = 0, count = 0;
    uint8_t pushes = 0;  // temporary cells the ordinary path takes
    Evaluator evaluate = nullptr;  // chosen for the code's shape (choose_evaluator)
};

struct Assignment {
    uint8_t target = 0;
    Code code;
};

enum class Kind : uint8_t { empty, uncachable, nothing, compute, jump };

// Fields in the order a run reads them, so that a cached line's run
// touches few cache lines; the copy of the text comes last.
struct CompiledLine {
    Kind kind = Kind::empty;
    bool has_label = false;         // "*name": entered into the table on its first run
    bool marks_label_line = false;  // "*" alone: the target of J:*
    bool has_condition = false;
    uint8_t modifier_count = 0;
    uint8_t assignment_count = 0;
    uint8_t label_slot = 0;
    uint8_t guard_count = 0;
    uint16_t segment = 0, offset = 0;
    uint16_t span = 0;  // bytes from the line's start to the next line
    uint16_t line_length = 0;
    uint16_t next_line = 0;
    uint8_t most_pushes = 0;
    uint8_t code_count = 0;
    // The memory generation at which the program text last held `text`:
    // until the next write through the memory interface it still does (the
    // interpreter's own write-backs touch only the line being run, which the
    // cache then decodes afresh).
    uint64_t checked_generation = ~uint64_t(0);
    // The count of ordinary-path statements when the variables and the
    // number store were last found fit for this line: only those statements
    // change a variable's kind or take number cells.
    uint64_t checked_turn = ~uint64_t(0);
    Code condition;
    uint8_t modifiers[kModifiersMax] = {};
    Assignment assignments[kAssignmentsMax];
    Instruction code[kCodeMax];
    uint8_t guards[kGuardsMax] = {};
    uint8_t text[kSpanMax] = {};
};

inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool is_letter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

inline uint64_t load8(const uint8_t* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

bool same_bytes(const uint8_t* a, const uint8_t* b, uint32_t n) {
    if (n < 8) {
        for (uint32_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    for (uint32_t i = 0; i + 8 < n; i += 8)
        if (load8(a + i) != load8(b + i)) return false;
    return load8(a + n - 8) == load8(b + n - 8);  // the last eight, overlapping
}

uint32_t slot_of(uint16_t segment, uint16_t offset) {
    return ((uint32_t(offset) * 2654435761u) ^ segment) & (kSlots - 1);
}

// Decodes the subset of expressions the cache runs: numbers, plain numeric
// variables and the numeric operators, mirroring the evaluator's grammar so
// that a line decodes here only when the evaluator reads it the same way.
class Decoder {
  public:
    Decoder(Interpreter& in, CompiledLine& out, const uint8_t* p) : in_(in), out_(out), p_(p) {}

    const uint8_t* position() const { return p_; }
    void set_position(const uint8_t* p) { p_ = p; }
    void skip_blanks() {
        while (*p_ == ' ') ++p_;
    }

    bool expression(Code& code) {
        code.start = out_.code_count;
        pushes_ = 0;
        depth_ = 0;
        max_depth_ = 0;
        if (!logical()) return false;
        code.count = uint8_t(out_.code_count - code.start);
        code.pushes = uint8_t(pushes_);
        return true;
    }
    int max_depth() const { return max_depth_; }

    // A variable the cache may name: an in-text reference or a one-letter
    // name (longer names are replaced by references on their first run).
    bool variable(uint8_t* index) {
        int found = -1;
        if (*p_ == '%' && lower(p_[1]) == 'a') {
            p_ += 2;
            found = 1;
        } else if (*p_ == 0xFA) {
            found = p_[1] - 32;
            p_ += 2;
            while (*p_ == 0xFB) ++p_;
            if (found < 2 || found >= in_.variable_next) return false;
        } else if (is_letter(*p_) && !is_letter(p_[1]) && !is_digit(p_[1]) && p_[1] != '$') {
            char name[7] = {char(lower(*p_)), 0, 0, 0, 0, 0, 0};
            found = in_.variable_index.find(VariableIndex::key(name));
            if (found < 2 || found >= in_.variable_next || std::memcmp(in_.variable(found).var_name, name, 7) != 0)
                return false;
            ++p_;
        } else {
            return false;
        }
        if (in_.variable(found).var_kind != kNumeric) return false;
        *index = uint8_t(found);
        for (int i = 0; i < out_.guard_count; ++i)
            if (out_.guards[i] == *index) return true;
        if (out_.guard_count >= kGuardsMax) return false;
        out_.guards[out_.guard_count++] = *index;
        return true;
    }

  private:
    bool emit(Op op, uint8_t variable = 0, float value = 0) {
        if (out_.code_count >= kCodeMax) return false;
        out_.code[out_.code_count++] = Instruction{op, Right::stack, variable, value};
        return true;
    }
    void push(bool takes_cell) {
        if (takes_cell) ++pushes_;
        if (++depth_ > max_depth_) max_depth_ = depth_;
    }
    bool binary(Op op) {
        depth_ -= 2;
        push(true);
        Instruction& last = out_.code[out_.code_count - 1];
        if (last.op == Op::constant || last.op == Op::variable) {
            // The right operand was a single load: fold it into the operator.
            last.right = last.op == Op::constant ? Right::constant : Right::variable;
            last.op = op;
            return true;
        }
        return emit(op);
    }

    bool primary() {
        skip_blanks();
        uint8_t c = *p_;
        if (c == '(') {
            ++p_;
            if (!logical()) return false;
            if (*p_ != ')') return false;
            ++p_;
            return true;
        }
        if (is_digit(c) || c == '.') {
            float value = scan_number(p_);
            push(true);
            if (!emit(Op::constant, 0, value)) return false;
        } else if (function_index(p_) >= 0) {
            return false;
        } else {
            uint8_t index;
            if (!variable(&index)) return false;
            push(false);
            if (!emit(Op::variable, index)) return false;
        }
        skip_blanks();
        return true;
    }
    bool prefix() {
        skip_blanks();
        uint8_t op = *p_;
        if (op != '-' && op != '^' && op != '~') return primary();
        ++p_;
        if (!primary()) return false;
        --depth_;
        push(true);
        return emit(op == '-' ? Op::neg : Op::not_);
    }
    bool product() {
        if (!prefix()) return false;
        for (;;) {
            skip_blanks();
            uint8_t op = *p_;
            if (op != '*' && op != '/' && op != '%') return true;
            ++p_;
            if (!prefix() || !binary(op == '*' ? Op::mul : op == '/' ? Op::div : Op::mod)) return false;
        }
    }
    bool sum() {
        if (!product()) return false;
        for (;;) {
            skip_blanks();
            uint8_t op = *p_;
            if (op == '!' && p_[1] == '!') return false;  // text
            if (op != '+' && op != '-') return true;
            ++p_;
            if (!product() || !binary(op == '+' ? Op::add : Op::sub)) return false;
        }
    }
    bool comparison() {
        if (!sum()) return false;
        for (;;) {
            skip_blanks();
            Op op;
            if (*p_ == '=') {
                op = Op::eq, p_ += 1;
            } else if (*p_ == '<') {
                if (p_[1] == '>') {
                    op = Op::ne, p_ += 2;
                } else if (p_[1] == '=') {
                    op = Op::le, p_ += 2;
                } else {
                    op = Op::lt, p_ += 1;
                }
            } else if (*p_ == '>') {
                if (p_[1] == '=') {
                    op = Op::ge, p_ += 2;
                } else {
                    op = Op::gt, p_ += 1;
                }
            } else {
                return true;
            }
            if (!sum() || !binary(op)) return false;
        }
    }
    bool logical() {
        if (!comparison()) return false;
        for (;;) {
            skip_blanks();
            uint8_t op = *p_;
            if (op != '&' && !(op == '!' && p_[1] != '!')) return true;
            ++p_;
            if (!comparison() || !binary(op == '&' ? Op::both : Op::either)) return false;
        }
    }

    Interpreter& in_;
    CompiledLine& out_;
    const uint8_t* p_;
    int pushes_ = 0, depth_ = 0, max_depth_ = 0;
};

bool decode(Interpreter& in, CompiledLine& line, const uint8_t* text) {
    Decoder d(in, line, text);
    d.skip_blanks();
    const uint8_t* p = d.position();
    if (*p == '*') {
        ++p;
        if (*p <= ' ') {
            line.marks_label_line = true;
        } else if (*p == 0xFD) {
            line.has_label = true;
            p += 2;
            while (*p == 0xFB) ++p;
        } else if (is_letter(*p) || is_digit(*p)) {
            line.has_label = true;
            for (int n = 0; n < 8 && (is_letter(*p) || is_digit(*p)); ++n) ++p;
        }
        d.set_position(p);
        d.skip_blanks();
        p = d.position();
        if (*p == 0) {
            line.kind = Kind::nothing;
            return true;
        }
    }
    uint8_t op = lower(*p);
    if (op != 'c' && op != 'j') return false;
    ++p;
    for (;;) {
        uint8_t m = lower(*p);
        bool known = m == 'y' || m == 'n' || m == 'c' || m == 'e' || m == 'h' || m == 'j' || m == 's' || m == 'x' ||
                     m == 'p' || m == 'v' || m == 'i' || m == 'o' || m == 'r' || is_digit(m);
        if (!known) break;
        if (line.modifier_count >= kModifiersMax) return false;
        line.modifiers[line.modifier_count++] = m;
        ++p;
    }
    d.set_position(p);
    int pushes_before = 0;
    if (*p == '(') {
        line.has_condition = true;
        if (!d.expression(line.condition) || d.max_depth() > kStackMax) return false;
        pushes_before = line.condition.pushes;
        line.most_pushes = line.condition.pushes;
    }
    if (*d.position() != ':') return false;
    d.set_position(d.position() + 1);
    d.skip_blanks();
    if (op == 'j') {
        p = d.position();
        if (*p != 0xFD) return false;
        line.label_slot = uint8_t(p[1] - 32);
        line.kind = Kind::jump;
        return true;
    }
    for (;;) {
        d.skip_blanks();
        if (line.assignment_count >= kAssignmentsMax) return false;
        Assignment& a = line.assignments[line.assignment_count++];
        if (!d.variable(&a.target)) return false;
        d.skip_blanks();
        if (*d.position() != '=') return false;  // a subscript or a missing "="
        d.set_position(d.position() + 1);
        if (!d.expression(a.code) || d.max_depth() + 1 > kStackMax) return false;
        int pushes = a.code.pushes + pushes_before;
        if (pushes > line.most_pushes) line.most_pushes = uint8_t(pushes);
        pushes_before = 0;
        d.skip_blanks();
        if (*d.position() != ';') break;
        d.set_position(d.position() + 1);
    }
    line.kind = Kind::compute;
    return true;
}

inline double apply(Interpreter& in, Op op, double left, double right) {
    switch (op) {
        case Op::add: return left + right;
        case Op::sub: return left - right;
        case Op::mul: return left * right;
        case Op::div:
            if (right != 0.0) return left / right;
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
        case Op::both: return (left != 0.0) && (right != 0.0);
        case Op::either: return (left != 0.0) || (right != 0.0);
        default: return 0;
    }
}

inline double right_operand(Interpreter& in, const Instruction& ins) {
    return ins.right == Right::constant ? ins.value : in.number_at(in.variable(ins.variable).var_cell);
}

float run_stack(Interpreter& in, const Instruction* ins, int count) {
    float stack[kStackMax + 2];
    float* top = stack;  // one past the last value
    for (const Instruction* end = ins + count; ins != end; ++ins) {
        double right;
        if (ins->right != Right::stack) {
            right = right_operand(in, *ins);
        } else {
            switch (ins->op) {
                case Op::constant: *top++ = ins->value; continue;
                case Op::variable: *top++ = in.number_at(in.variable(ins->variable).var_cell); continue;
                case Op::neg: top[-1] = float(0.0 - double(top[-1])); continue;
                case Op::not_: top[-1] = top[-1] == 0.0f ? 1.0f : 0.0f; continue;
                default: right = *--top; break;
            }
        }
        top[-1] = float(apply(in, ins->op, top[-1], right));
    }
    return stack[0];
}

float run_constant(Interpreter&, const Instruction* ins, int) { return ins->value; }
float run_variable(Interpreter& in, const Instruction* ins, int) {
    return in.number_at(in.variable(ins->variable).var_cell);
}

// The common loop shapes (n+1, i<100, a*b) as one call with the operator
// fixed at compile time, so a line costs no dispatch inside the expression.
template <Op op, bool left_constant, bool right_constant>
float run_binary(Interpreter& in, const Instruction* ins, int) {
    double left = left_constant ? ins[0].value : in.number_at(in.variable(ins[0].variable).var_cell);
    double right = right_constant ? ins[1].value : in.number_at(in.variable(ins[1].variable).var_cell);
    return float(apply(in, op, left, right));
}

template <Op op>
Evaluator binary_for(bool left_constant, bool right_constant) {
    if (left_constant) return right_constant ? run_binary<op, true, true> : run_binary<op, true, false>;
    return right_constant ? run_binary<op, false, true> : run_binary<op, false, false>;
}

Evaluator choose_evaluator(const Instruction* ins, int count) {
    bool load = count >= 1 && (ins->op == Op::constant || ins->op == Op::variable);
    if (count == 1 && load) return ins->op == Op::constant ? run_constant : run_variable;
    if (count != 2 || !load || ins[1].right == Right::stack) return run_stack;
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
        default: return run_stack;
    }
}

inline float run(Interpreter& in, const CompiledLine& line, const Code& code) {
    return code.evaluate(in, line.code + code.start, code.count);
}

// The modifier tests of the statement head, in order; false skips the line.
bool apply_modifiers(Interpreter& in, const CompiledLine& line) {
    for (int i = 0; i < line.modifier_count; ++i) {
        uint8_t m = line.modifiers[i];
        switch (m) {
            case 'y': if (!in.match_flag) return false; break;
            case 'n': if (in.match_flag) return false; break;
            case 'c': if (!in.condition_flag) return false; break;
            case 'e': if (!in.error_flag) return false; break;
            case 'h': in.head.hold_flag = true; break;
            case 'j': in.head.j_flag = true; break;
            case 's': in.head.s_flag = true; break;
            case 'x': in.head.x_flag = true; break;
            case 'p': in.head.p_flag = true; break;
            case 'v': in.head.v_flag = true; break;
            case 'i': in.file_direction = 'i'; break;
            case 'o': in.file_direction = 'o'; break;
            case 'r': break;
            default:
                if (to_int(in.number_at(in.variable(1).var_cell)) != m - '0') return false;
                break;
        }
    }
    return true;
}

}  // namespace

class CompiledLines {
  public:
    std::vector<CompiledLine> slots = std::vector<CompiledLine>(kSlots);
};

void CompiledLinesDeleter::operator()(CompiledLines* p) const { delete p; }
CompiledLines* make_compiled_lines() { return new CompiledLines; }

namespace {

// One cached line at `offset`; false when it must take the ordinary path.
bool run_one(Interpreter& in, uint16_t offset) {
    CompiledLine& line = in.compiled->slots[slot_of(in.program_segment, offset)];
    if (line.kind < Kind::nothing || line.offset != offset || line.segment != in.program_segment) return false;
    uint64_t generation = in.machine.memory.generation();
    if (line.checked_generation != generation) {
        const uint8_t* text = in.program_text() + offset;
        if (uint32_t(offset) + line.span > in.program_length || !same_bytes(text, line.text, line.span))
            return false;
        line.checked_generation = generation;
    }
    // A label line is entered into the label table by the ordinary path.
    if (line.has_label && offset >= in.scanned_to) return false;
    if (line.checked_turn != in.ordinary_turns) {
        for (int i = 0; i < line.guard_count; ++i) {
            uint8_t v = line.guards[i];
            if (v >= in.variable_next || in.variable(v).var_kind != kNumeric) return false;
        }
        if (uint32_t(in.number_next) + kTemporaryGap + 4u * line.most_pushes >= in.number_end) return false;
        line.checked_turn = in.ordinary_turns;
    }

    // From here on the line runs as the statement loop would run it.
    count_statement(in);
    in.current_line = offset;
    // Nothing a cached line does reads the LineBuffer, so its copy is
    // made only when the ordinary path takes over (fill_line_buffer).
    in.line_buffer_pending = line.line_length;
    in.next_line = line.next_line;
    if (offset >= in.scanned_to) in.scanned_to = uint16_t(offset + 1);
    if (line.marks_label_line) in.last_label_line = offset;
    if (line.kind == Kind::nothing) return true;
    in.type_continues = false;
    in.head = StatementHead{};
    in.head.op_code = line.kind == Kind::jump ? 'j' : 'c';
    if (!apply_modifiers(in, line)) return true;
    reset_temporaries(in);
    if (line.has_condition) {
        in.condition_flag = run(in, line, line.condition) != 0.0f;
        if (!in.condition_flag) return true;
    }
    if (in.trace) [[unlikely]] trace_statement(in, line.text, line.line_length);
    if (line.kind == Kind::jump) {
        key_ready(in);
        in.next_line = in.label(uint16_t(in.label_base + line.label_slot * 10)).line;
        return true;
    }
    for (int i = 0; i < line.assignment_count; ++i) {
        const Assignment& a = line.assignments[i];
        float value = run(in, line, a.code);
        in.set_number_at(in.variable(a.target).var_cell, value);
    }
    return true;
}

}  // namespace

void run_compiled_lines(Interpreter& in) {
    if (!in.compiled) return;
    // Only the ordinary path starts searches and skips, so one look suffices.
    if (in.search_mode != SearchMode::none || in.skip_to_problem || in.skip_to_match) return;
    bool ran = false;
    while (in.next_line < in.program_length && run_one(in, in.next_line)) ran = true;
    if (ran) in.scan = in.line_buffer();
}

void fill_line_buffer(Interpreter& in) {
    uint16_t length = in.line_buffer_pending;
    if (length == kNoPendingLine) return;
    in.line_buffer_pending = kNoPendingLine;
    uint8_t* buffer = in.line_buffer();
    std::memcpy(buffer, in.program_text() + in.current_line, length);
    buffer[length] = 0;
    buffer[length + 1] = 0;
}

void compile_line(Interpreter& in, uint16_t offset) {
    if (!in.compiled) return;
    CompiledLine& slot = in.compiled->slots[slot_of(in.program_segment, offset)];
    const uint8_t* text = in.program_text();
    uint32_t length = in.program_length;
    if (offset >= length) return;
    uint32_t end = offset;
    while (end < length && text[end] >= 32) ++end;
    uint32_t next = end + 2;
    while (next < length && text[next] < 32) ++next;
    if (next > length) next = length;
    uint32_t span = next - offset;
    if (span > uint32_t(kSpanMax) || end - offset > 200) return;
    if (slot.kind != Kind::empty && slot.segment == in.program_segment && slot.offset == offset &&
        slot.span == span && same_bytes(slot.text, text + offset, span))
        return;  // already decoded (or known to be uncachable) for these bytes

    slot = CompiledLine{};
    slot.segment = in.program_segment;
    slot.offset = offset;
    slot.span = uint16_t(span);
    slot.line_length = uint16_t(end - offset);
    slot.next_line = uint16_t(next);
    std::memcpy(slot.text, text + offset, span);
    uint8_t line[kSpanMax + 2] = {};
    std::memcpy(line, text + offset, end - offset);
    bool decoded = decode(in, slot, line);
    if (decoded) {
        Code* codes[kAssignmentsMax + 1];
        int n = 0;
        if (slot.has_condition) codes[n++] = &slot.condition;
        for (int i = 0; i < slot.assignment_count; ++i) codes[n++] = &slot.assignments[i].code;
        for (int i = 0; i < n; ++i) codes[i]->evaluate = choose_evaluator(slot.code + codes[i]->start, codes[i]->count);
    }
    if (!decoded) {
        CompiledLine uncachable{};
        uncachable.kind = Kind::uncachable;
        uncachable.segment = slot.segment;
        uncachable.offset = slot.offset;
        uncachable.span = slot.span;
        std::memcpy(uncachable.text, slot.text, span);
        slot = uncachable;
    }
}

}  // namespace lectern
