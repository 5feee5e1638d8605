// Decodes the lines the cache runs: C:, J: and U: lines of numbers, array
// elements and plain texts, plain E:, M: of plain alternatives, and lines
// that hold only a label.
#include <cstring>

#include "core/compiled_line.h"
#include "core/op_codes.h"
#include "values/functions.h"
#include "values/values.h"

namespace lectern {

namespace {

inline bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }
inline bool is_letter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline uint8_t lower(uint8_t c) { return (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c; }

// Decodes the subset of expressions the cache runs: numbers, plain numeric
// variables, array elements, texts and the operators, mirroring the
// evaluator's grammar so that a line decodes here only when the evaluator
// reads it the same way.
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
    // The value of a text assignment; `code` gets only the cells it takes.
    bool expression_of_text(Code& code) {
        pushes_ = 0;
        depth_ = 0;
        max_depth_ = 0;
        if (!text_sum()) return false;
        code.pushes = uint8_t(pushes_);
        return true;
    }

    // A variable the cache may name: an in-text reference or a one-letter
    // name (longer names are replaced by references on their first run).
    bool variable(uint8_t* index) {
        const int found = variable_named();
        if (found < 0 || in_.variable(found).var_kind != kNumeric) return false;
        *index = uint8_t(found);
        return guard(out_.guards, out_.guard_count, kGuardsMax, *index);
    }

    // Whether a name here names an array (nothing is read).
    bool names_array() {
        const uint8_t* start = p_;
        const int found = variable_named();
        p_ = start;
        return found >= 0 && in_.variable(found).var_kind == kArray;
    }

    // An element of an array, as find_variable and parse_subscript read it:
    // the array's name, then its index in parentheses (an index with a
    // count after a comma is left to the ordinary path). On the operand
    // stack, the array's reference and then the index, which the element
    // takes the place of.
    bool element() {
        uint8_t array;
        if (!array_named(&array)) return false;
        push(false);
        skip_blanks();
        if (*p_ != '(') return false;
        ++p_;
        if (!logical() || *p_ != ')') return false;
        ++p_;
        depth_ -= 2;
        push(false);
        out_.has_elements = true;
        if (!emit(Op::element, array)) return false;
        skip_blanks();
        return true;
    }

    // An element as the target of an assignment: the array, and its index
    // as the code `index` (the reference below it on the operand stack).
    bool element_target(Assignment& a) {
        if (!array_named(&a.target)) return false;
        skip_blanks();
        if (*p_ != '(') return false;
        ++p_;
        if (!expression(a.index) || max_depth_ + 1 > kOperandStackMax || *p_ != ')') return false;
        ++p_;
        a.element = true;
        out_.has_elements = true;
        return true;
    }

  private:
    // The variable a name here names, read past, or -1.
    int variable_named() {
        int found = -1;
        if (*p_ == '%' && lower(p_[1]) == 'a') {
            p_ += 2;
            found = 1;
        } else if (*p_ == 0xFA) {
            found = marker_reference();
        } else if (is_letter(*p_) && !is_letter(p_[1]) && !is_digit(p_[1]) && p_[1] != '$') {
            char name[7] = {char(lower(*p_)), 0, 0, 0, 0, 0, 0};
            found = in_.variable_index.find(VariableIndex::key(name));
            if (found < 2 || found >= in_.variable_next || std::memcmp(in_.variable(found).var_name, name, 7) != 0)
                return -1;
            ++p_;
        } else {
            return -1;
        }
        return found;
    }

    // A reference written over a variable's name (0xFA, its number, 0xFB
    // filling the rest of the name), read past: the variable of one of the
    // program's own (not %a or %b), or -1.
    int marker_reference() {
        const int found = p_[1] - 32;
        p_ += 2;
        while (*p_ == 0xFB) ++p_;
        return found < 2 || found >= in_.variable_next ? -1 : found;
    }

    bool array_named(uint8_t* index) {
        const int found = variable_named();
        if (found < 0 || in_.variable(found).var_kind != kArray) return false;
        *index = uint8_t(found);
        return guard(out_.array_guards, out_.array_guard_count, kArraysMax, *index);
    }

    // Enters `index` among the `count` variables of `guards` (at most
    // `most`) whose kind the line relies on; false when there is no room.
    static bool guard(uint8_t* guards, uint8_t& count, int most, uint8_t index) {
        for (int i = 0; i < count; ++i)
            if (guards[i] == index) return true;
        if (count >= most) return false;
        guards[count++] = index;
        return true;
    }

  public:
    // A string variable already replaced by a reference, or the answer %b.
    bool text_variable(uint8_t* index) {
        int found;
        if (*p_ == '%' && lower(p_[1]) == 'b') {
            p_ += 2;
            found = 0;
        } else if (*p_ == 0xFA) {
            found = marker_reference();
            if (found < 0) return false;
        } else {
            return false;
        }
        if (in_.variable(found).var_kind != kString) return false;
        *index = uint8_t(found);
        return guard(out_.text_guards, out_.text_guard_count, kPiecesMax, *index);
    }

    // Whether the primary here is a text: a literal or a string variable.
    bool text_starts() {
        skip_blanks();
        if (*p_ == '"') return true;
        if (*p_ == '%') return lower(p_[1]) == 'b';
        return *p_ == 0xFA && p_[1] >= 34 && p_[1] - 32 < in_.variable_next &&
               in_.variable(p_[1] - 32).var_kind == kString;
    }

    // One text primary, as the evaluator's primary reads it: a literal, or
    // a string variable with an optional subscript of constant bounds.
    bool text_piece(uint8_t* piece) {
        skip_blanks();
        if (out_.piece_count >= kPiecesMax) return false;
        TextPiece t;
        if (*p_ == '"') {
            const uint8_t* start = ++p_;
            while (*p_ && *p_ != '"') ++p_;
            if (*p_ != '"') return false;  // an open quote is an error
            t.kind = PieceKind::literal;
            t.literal_at = uint8_t(start - line_start_);
            t.literal_length = uint8_t(p_ - start);
            ++p_;
        } else {
            if (!text_variable(&t.variable)) return false;
            t.kind = PieceKind::variable;
            const uint8_t* before = p_;
            skip_blanks();
            if (*p_ == '(') {
                ++p_;
                if (!subscript_bound(&t.start, &t.start_variable)) return false;
                t.start -= 1;
                t.count = 1;
                if (*p_ == ',') {
                    ++p_;
                    if (!subscript_bound(&t.count, &t.count_variable)) return false;
                }
                if (*p_ != ')') return false;
                ++p_;
                t.kind = PieceKind::substring;
            } else {
                p_ = before;
            }
        }
        push(false);
        skip_blanks();
        *piece = out_.piece_count;
        out_.pieces[out_.piece_count++] = t;
        return true;
    }

    // Text "!!" text ...: the value of a text assignment.
    bool text_sum() {
        uint8_t piece;
        if (!text_starts() || !text_piece(&piece)) return false;
        for (;;) {
            skip_blanks();
            if (!(*p_ == '!' && p_[1] == '!')) return true;
            p_ += 2;
            if (!text_starts() || !text_piece(&piece)) return false;
            depth_ -= 2;
            push(false);
        }
    }

    void set_line_start(const uint8_t* start) { line_start_ = start; }

  private:
    // A bound of a substring, as evaluate reads it: a number alone (its
    // value in `bound`), or a numeric variable alone (in `variable`).
    bool subscript_bound(int32_t* bound, uint8_t* variable) {
        skip_blanks();
        if (is_digit(*p_) || *p_ == '.') {
            *bound = to_int(scan_number(p_));
            push(true);
        } else {
            if (!this->variable(variable)) return false;
            push(false);
        }
        --depth_;
        skip_blanks();
        return true;
    }

    bool emit(Op op, uint8_t variable = 0, float value = 0) {
        if (out_.code_count >= kCodeMax) return false;
        out_.code[out_.code_count++] = Instruction{op, Right::stack, variable, 0, value};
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
        } else if (names_array()) {
            return element();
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
    // Text relation text: the left operand alone decides that the
    // comparison is of texts; the right must be a text too, and neither
    // may go on into arithmetic or a concatenation.
    bool text_comparison() {
        uint8_t left, right;
        if (!text_piece(&left)) return false;
        Op op;
        if (!relation(&op)) return false;
        if (!text_starts() || !text_piece(&right)) return false;
        skip_blanks();
        const uint8_t c = *p_;
        if (c == '*' || c == '/' || c == '%' || c == '+' || c == '-' || (c == '!' && p_[1] == '!'))
            return false;
        depth_ -= 2;
        push(true);
        if (out_.code_count >= kCodeMax) return false;
        Instruction& ins = out_.code[out_.code_count++];
        ins = Instruction{};
        ins.op = Op(int(Op::text_eq) + (int(op) - int(Op::eq)));
        ins.variable = left;
        ins.cell = right;
        return true;
    }

    // A relation operator; false (nothing read) when there is none.
    bool relation(Op* op) {
        skip_blanks();
        if (*p_ == '=') {
            *op = Op::eq, p_ += 1;
        } else if (*p_ == '<') {
            if (p_[1] == '>') {
                *op = Op::ne, p_ += 2;
            } else if (p_[1] == '=') {
                *op = Op::le, p_ += 2;
            } else {
                *op = Op::lt, p_ += 1;
            }
        } else if (*p_ == '>') {
            if (p_[1] == '=') {
                *op = Op::ge, p_ += 2;
            } else {
                *op = Op::gt, p_ += 1;
            }
        } else {
            return false;
        }
        return true;
    }

    bool comparison() {
        if (text_starts()) {
            if (!text_comparison()) return false;
        } else if (!sum()) {
            return false;
        }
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
    const uint8_t* line_start_ = nullptr;
    int pushes_ = 0, depth_ = 0, max_depth_ = 0;
};

// An M: pattern of plain alternatives (see match_terms): each at least a
// character, none holding a wildcard, & or @; not inverted, and with no
// blank at its end (M: would cut it off in the line buffer).
bool match_pattern(CompiledLine& line, const uint8_t* text, const uint8_t* p) {
    if (*p == 0 || *p == '^') return false;
    const uint8_t* start = p;
    for (;; ++p) {
        const uint8_t c = *p;
        if (c == '*' || c == '%' || c == '&' || c == '@') return false;
        if (c != '!' && c != 0) continue;
        if (p == start || line.piece_count >= kPiecesMax) return false;
        TextPiece& term = line.pieces[line.piece_count++];
        term.kind = PieceKind::literal;
        term.literal_at = uint8_t(start - text);
        term.literal_length = uint8_t(p - start);
        if (c == 0) break;
        start = p + 1;
    }
    if (p[-1] == ' ') return false;
    line.kind = Kind::match;
    return true;
}

}  // namespace

bool decode(Interpreter& in, CompiledLine& line, const uint8_t* text) {
    Decoder d(in, line, text);
    d.set_line_start(text);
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
    if (op != 'c' && op != 'j' && op != 'm' && op != 'u' && op != 'e') return false;
    ++p;
    for (;;) {
        uint8_t m = lower(*p);
        if (!is_modifier(m)) break;
        // These change what M: does (a tolerant match, a skip, an expression).
        if (op == 'm' && (m == 's' || m == 'j' || m == 'x')) return false;
        if (line.modifier_count >= kModifiersMax) return false;
        line.modifiers[line.modifier_count++] = m;
        ++p;
    }
    d.set_position(p);
    int pushes_before = 0;
    if (*p == '(') {
        line.has_condition = true;
        if (!d.expression(line.condition) || d.max_depth() > kOperandStackMax) return false;
        pushes_before = line.condition.pushes;
        line.most_pushes = line.condition.pushes;
    }
    if (*d.position() != ':') return false;
    d.set_position(d.position() + 1);
    d.skip_blanks();
    if (op == 'm') return match_pattern(line, text, d.position());
    if (op == 'e') {
        // A plain return; one that jumps on is left to the ordinary path.
        line.kind = Kind::end;
        return *d.position() == 0;
    }
    if (op == 'j' || op == 'u') {
        p = d.position();
        if (*p == '*' && p[1] > ' ') ++p;  // "*name" names the label as "name" does
        line.kind = op == 'j' ? Kind::jump : Kind::use;
        if (*p == 0xFD) {
            line.label_slot = uint8_t(p[1] - 32);
            return true;
        }
        if (!is_letter(*p) && !is_digit(*p)) return false;
        line.jump_by_name = true;
        line.label_name_position = uint8_t(p - text);
        for (int n = 0; n < 8 && (is_letter(*p) || is_digit(*p)); ++n) line.label_name[n] = lower(*p++);
        return true;
    }
    if (d.text_starts()) {
        // A text assignment: one, alone on its line and unconditional, so
        // that its value can be made before the line runs.
        if (line.has_condition || !d.text_variable(&line.text_target)) return false;
        d.skip_blanks();
        if (*d.position() != '=') return false;
        d.set_position(d.position() + 1);
        Code value;
        if (!d.expression_of_text(value) || d.max_depth() + 1 > kOperandStackMax) return false;
        line.most_pushes = value.pushes;
        d.skip_blanks();
        if (*d.position() != 0) return false;
        line.assigns_text = true;
        line.kind = Kind::compute;
        return true;
    }
    for (;;) {
        d.skip_blanks();
        if (line.assignment_count >= kAssignmentsMax) return false;
        Assignment& a = line.assignments[line.assignment_count++];
        if (d.names_array() ? !d.element_target(a) : !d.variable(&a.target)) return false;
        d.skip_blanks();
        if (*d.position() != '=') return false;  // a subscript or a missing "="
        d.set_position(d.position() + 1);
        if (!d.expression(a.code) || d.max_depth() + 1 > kOperandStackMax) return false;
        int pushes = a.code.pushes + a.index.pushes + pushes_before;
        if (pushes > line.most_pushes) line.most_pushes = uint8_t(pushes);
        pushes_before = 0;
        d.skip_blanks();
        if (*d.position() != ';') break;
        d.set_position(d.position() + 1);
    }
    // A line that reads or assigns elements does one thing, so that it can
    // be left to the ordinary path midway (compiled_line.h).
    if (line.has_elements && line.assignment_count > 1) return false;
    line.kind = Kind::compute;
    return true;
}

}  // namespace lectern
