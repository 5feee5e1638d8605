// One line of the decoded-line cache (core/compiled_lines.h): what the
// decoder makes of a C:, J:, U:, E: or M: line of numbers, array elements
// and plain texts, or of a line holding only a label, and the evaluators
// that run its expressions.
#pragma once
#include <cstdint>

#include "core/interpreter.h"

namespace lectern {

constexpr int kCodeMax = 48;  // instructions of one line
constexpr int kSpanMax = 96;  // bytes of a cached line with its line end
constexpr int kModifiersMax = 8;
constexpr int kAssignmentsMax = 6;
constexpr int kGuardsMax = 12;
constexpr int kOperandStackMax = 21;  // the operand stack's entries
constexpr int kPiecesMax = 8;         // texts named by one line
constexpr int kTextValueMax = 512;    // bytes of a text a cached line assigns
constexpr int kArraysMax = 4;         // arrays named by one line

// The text_ comparisons compare pieces `variable` and `cell` of the line;
// `element` reads element (the value on top) of the array `variable`.
// clang-format off
enum class Op : uint8_t {
    constant, variable, add, sub, mul, div, mod, eq, lt, gt, ne, le, ge, both, either, neg, not_,
    text_eq, text_lt, text_gt, text_ne, text_le, text_ge, element
};
// clang-format on

// Where a binary operator finds its right operand: on the stack, or folded
// into the instruction when it is a plain number or variable.
enum class Right : uint8_t { stack, constant, variable };

struct Instruction {
    Op op = Op::constant;
    Right right = Right::stack;
    uint8_t variable = 0;  // index into the VariableTable
    uint16_t cell = 0;     // that variable's number cell (resolve_cells)
    float value = 0;
};

struct CompiledLine;
using Evaluator = float (*)(Interpreter& in, const CompiledLine& line, const Instruction* code, int count);

// A text as the ordinary path's pop_string finds it: a string variable
// whole, a substring of one (its bounds as parse_subscript reads them,
// before it clamps them: constants, or numeric variables read when the
// line runs), or a literal among the line's bytes.
enum class PieceKind : uint8_t { variable, substring, literal };
constexpr uint8_t kConstantBound = 0xFF;
struct TextPiece {
    PieceKind kind = PieceKind::variable;
    uint8_t variable = 0;
    uint8_t literal_at = 0, literal_length = 0;  // into CompiledLine::text
    int32_t start = 0, count = 1;
    uint8_t start_variable = kConstantBound, count_variable = kConstantBound;
};

// The shapes that loops are made of (n+1, i<100), run where the line runs
// without a call; every other code calls its evaluator.
enum class Form : uint8_t { call, variable_add, variable_sub, variable_lt, variable_le, variable_gt, variable_ge };

struct Code {
    uint8_t start = 0, count = 0;
    uint8_t pushes = 0;            // temporary cells the ordinary path takes
    Form form = Form::call;        // a variable and a constant, or a call (choose_form)
    bool reads_elements = false;   // holds Op::element: run by run_elements alone
    Evaluator evaluate = nullptr;  // chosen for the code's shape (choose_evaluator)
};

struct Assignment {
    uint8_t target = 0;
    uint16_t cell = 0;  // the target's number cell (resolve_cells)
    bool element = false;  // the target is an element of the array `target`, at `index`
    Code code;
    Code index;
};

// `use` is U: to a label, a call; `end` a plain E:, its return.
enum class Kind : uint8_t { empty, uncachable, nothing, compute, jump, match, use, end };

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
    uint16_t jump_target = 0;  // the line `jump_line` was looked up for
    // A jump to a label by name (one that no marker replaces: a one-letter
    // name, or one past the markers' reach): the name as parse_label reads
    // it, where it starts in the line, and where the table last sent it.
    bool jump_by_name = false;
    uint8_t label_name_position = 0;
    uint16_t named_target = 0;
    uint8_t label_name[9] = {};
    uint8_t most_pushes = 0;
    uint8_t code_count = 0;
    StatementHead head;  // as the ordinary path leaves it before the modifiers
    // The slots of the line after this one and of the jump's last target:
    // where the run looks next, without hashing.
    CompiledLine* successor = nullptr;
    CompiledLine* jump_line = nullptr;
    // The stretch of a cached run in which the line last passed every check
    // (compiled_lines.cpp, fits); 0 for never.
    uint64_t ready_epoch = 0;
    // The memory generation at which the program text last held `text`:
    // until the next write through the memory interface it still does (the
    // interpreter's own write-backs touch only the line being run, which the
    // cache then decodes afresh).
    uint64_t checked_generation = ~uint64_t(0);
    // The count of ordinary-path statements when the variables and the
    // number store were last found fit for this line and its cells resolved:
    // only those statements change a variable's kind or cell, or take cells.
    uint64_t checked_turn = ~uint64_t(0);
    // The memory generation and count of write-backs at which compile_line
    // last found the program text holding `text`.
    uint64_t decoded_generation = ~uint64_t(0);
    uint64_t decoded_write_backs = ~uint64_t(0);
    Code condition;
    uint8_t modifiers[kModifiersMax] = {};
    Assignment assignments[kAssignmentsMax];
    Instruction code[kCodeMax];
    uint8_t guards[kGuardsMax] = {};
    // The string variables the line names (they must still be strings) and
    // its texts; a line that assigns a text does only that, the
    // concatenation of pieces [0, piece_count) to `text_target`. The pieces
    // of an M: line are its alternatives.
    // The arrays the line reads or assigns to (they must still be arrays).
    // Such a line has one assignment at most, so that an element outside
    // its array, found while the line runs, leaves nothing done: the line is
    // then left to the ordinary path, which reports it.
    bool has_elements = false;
    uint8_t array_guard_count = 0;
    uint8_t array_guards[kArraysMax] = {};
    uint8_t text_guard_count = 0;
    uint8_t text_guards[kPiecesMax] = {};
    uint8_t piece_count = 0;
    bool assigns_text = false;
    uint8_t text_target = 0;
    TextPiece pieces[kPiecesMax];
    uint8_t text[kSpanMax] = {};
};

// The form of `count` instructions: Form::call unless they are a variable,
// an operator of the forms and a constant.
Form choose_form(const Instruction* code, int count);

// The value of `code`, as its evaluator gives it. The forms work as the
// evaluators' operators do (float results, 1 or 0 for a relation).
inline float run(Interpreter& in, const CompiledLine& line, const Code& code) {
    const Instruction* ins = line.code + code.start;
    // The counter and the loop's test first, without the switch's table.
    if (code.form == Form::variable_add) return in.number_at(ins[0].cell) + ins[1].value;
    if (code.form == Form::variable_lt) return in.number_at(ins[0].cell) < ins[1].value;
    switch (code.form) {
        case Form::variable_sub: return in.number_at(ins[0].cell) - ins[1].value;
        case Form::variable_le: return in.number_at(ins[0].cell) <= ins[1].value;
        case Form::variable_gt: return in.number_at(ins[0].cell) > ins[1].value;
        case Form::variable_ge: return in.number_at(ins[0].cell) >= ins[1].value;
        case Form::variable_add:  // above
        case Form::variable_lt:
        case Form::call: break;
    }
    return code.evaluate(in, line, ins, code.count);
}

// The cell of element `index` (a value, as a subscript reads it) of array
// `variable`, or false when it lies outside the array.
bool element_cell(Interpreter& in, uint8_t variable, float index, uint16_t* cell);

// The value of `code` of a line that reads array elements; false when one
// lies outside its array.
bool run_elements(Interpreter& in, const CompiledLine& line, const Code& code, float* value);

// Fills `line` from the text of one line (ending in a zero byte); false when
// the line is not of a kind the cache runs.
bool decode(Interpreter& in, CompiledLine& line, const uint8_t* text);

// Where the bytes of a text piece lie now, and how many there are.
struct PieceBytes {
    const uint8_t* bytes;
    int length;
};
PieceBytes piece_bytes(Interpreter& in, const CompiledLine& line, const TextPiece& piece);

// The evaluator for `count` instructions: one of the fixed shapes, else the
// general stack machine.
Evaluator choose_evaluator(const Instruction* code, int count);

}  // namespace lectern
