#include "core/compiled_lines.h"

#include <cstring>

#include "core/compiled_line.h"
#include "core/labels.h"
#include "core/statement_loop.h"
#include "platform/zeroed_block.h"
#include "authoring/trace.h"
#include "screen/accept.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr int kSlots = 2048;
constexpr int kTemporaryGap = 40;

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

}  // namespace

// All bytes zero is an empty slot (Kind::empty, never ready): the table
// comes from the system zeroed, and only the slots a lesson's lines claim
// are ever touched.
static_assert(int(Kind::empty) == 0);

class CompiledLines {
  public:
    CompiledLine* slot(uint16_t segment, uint16_t offset) { return &slots[slot_of(segment, offset)]; }
    // A new stretch of a cached run (RunState::epoch); never 0.
    uint64_t new_epoch() { return ++epoch; }

  private:
    ZeroedBlock<CompiledLine> slots{kSlots};
    uint64_t epoch = 0;
};

void CompiledLinesDeleter::operator()(CompiledLines* p) const { delete p; }
CompiledLines* make_compiled_lines() { return new CompiledLines; }

namespace {

// The modifier tests of the statement head, in order; false skips the line.
bool apply_modifiers(Interpreter& in, const CompiledLine& line) {
    for (int i = 0; i < line.modifier_count; ++i)
        if (apply_modifier(in, line.modifiers[i]) == Modifier::fails) return false;
    return true;
}

// After ordinary statements: whether every variable the line names is still
// a plain number and the number store has room for the temporaries the
// ordinary path would take; if so, the cells of those variables (which only
// ordinary statements move) are looked up afresh.
bool refit(Interpreter& in, CompiledLine& line) {
    for (int i = 0; i < line.guard_count; ++i) {
        uint8_t v = line.guards[i];
        if (v >= in.variable_next || in.variable(v).var_kind != kNumeric) return false;
    }
    for (int i = 0; i < line.text_guard_count; ++i) {
        uint8_t v = line.text_guards[i];
        if (v >= in.variable_next || in.variable(v).var_kind != kString) return false;
    }
    for (int i = 0; i < line.array_guard_count; ++i) {
        uint8_t v = line.array_guards[i];
        if (v >= in.variable_next || in.variable(v).var_kind != kArray) return false;
    }
    if (uint32_t(in.number_next) + kTemporaryGap + 4u * line.most_pushes >= in.number_end) return false;
    for (int i = 0; i < line.code_count; ++i) {
        Instruction& ins = line.code[i];
        if (ins.op == Op::variable || ins.right == Right::variable) ins.cell = in.variable(ins.variable).var_cell;
    }
    for (int i = 0; i < line.assignment_count; ++i)
        line.assignments[i].cell = in.variable(line.assignments[i].target).var_cell;
    line.checked_turn = in.ordinary_turns;
    return true;
}

// A jump by name runs from the cache only where the ordinary path would
// find its label in the table and write no marker over the name.
bool look_up_target(Interpreter& in, CompiledLine& line) {
    const FoundLabel found =
        look_up_label(in, line.label_name, uint32_t(line.offset) + line.label_name_position);
    if (found.line < 0 || found.writes_marker) return false;
    line.named_target = uint16_t(found.line);
    return true;
}

// What stays the same while cached lines run: only the ordinary path
// changes these, except the memory generation, which a look at the keyboard
// may move (the host's pump can write the BIOS data area). `epoch` names
// this stretch of the run: a line that passed every check of fits in it is
// stamped with it, and runs on a single comparison until the next stretch.
// `room` is how many statements the statement budget still allows.
struct RunState {
    uint16_t segment, length;
    uint16_t scanned_to;
    uint64_t generation, ordinary_turns;
    uint64_t epoch;
    uint64_t room;
};

// The value a text assignment is about to store (make_text).
struct TextValue {
    int length = 0;
    uint8_t bytes[kTextValueMax];
};

// The value of a line's text assignment, made before the line runs: the
// concatenations take room among the temporary strings, and where the
// ordinary path would find too little and report it, the line is left to
// that path.
bool make_text(Interpreter& in, const CompiledLine& line, TextValue& value) {
    uint32_t temporary = in.string_space;  // as reset_temporaries leaves it
    int length = 0;
    for (int i = 0; i < line.piece_count; ++i) {
        const PieceBytes piece = piece_bytes(in, line, line.pieces[i]);
        if (i > 0) {
            const uint32_t room = temporary < in.string_space_end ? in.string_space_end - temporary : 0;
            if (uint32_t(length) + uint32_t(piece.length) + 10 > room) return false;
            temporary += uint32_t(length + piece.length + 1);
        }
        if (length + piece.length > kTextValueMax) return false;
        std::memcpy(value.bytes + length, piece.bytes, size_t(piece.length));
        length += piece.length;
    }
    value.length = length;
    return true;
}

// M: with the line's alternatives.
void match(Interpreter& in, const CompiledLine& line) {
    MatchTerm terms[kPiecesMax];
    for (int i = 0; i < line.piece_count; ++i)
        terms[i] = {line.text + line.pieces[i].literal_at, line.pieces[i].literal_length};
    match_terms(in, terms, line.piece_count);
}

// A value as the line's code gives it: for a line that reads array
// elements, false when one lies outside its array.
inline bool evaluate(Interpreter& in, const CompiledLine& line, const Code& code, float* value) {
    if (!line.has_elements) [[likely]] {
        *value = run(in, line, code);
        return true;
    }
    return run_elements(in, line, code, value);
}

// The one assignment of a line that reads or assigns elements, the target's
// index first, as the ordinary path reads them; false, with nothing
// assigned, when an element lies outside its array.
bool assign_with_elements(Interpreter& in, const CompiledLine& line) {
    const Assignment& a = line.assignments[0];
    uint16_t cell = a.cell;
    float index, value;
    if (a.element && (!run_elements(in, line, a.index, &index) || !element_cell(in, a.target, index, &cell)))
        return false;
    if (!run_elements(in, line, a.code, &value)) return false;
    in.set_number_at(cell, value);
    return true;
}

// What the ordinary path's assign does with a text for a string variable.
void assign_text(Interpreter& in, const CompiledLine& line, const TextValue& value) {
    VariableEntry& v = in.variable(line.text_target);
    const int capacity = v.var_capacity < 0 ? 0 : v.var_capacity;
    const int n = value.length < capacity ? value.length : capacity;
    uint8_t* out = in.at(v.var_text);
    std::memcpy(out, value.bytes, size_t(n));
    out[n] = 0;
    in.len_value = int16_t(n);
}

// Whether `line` may run as the line at `offset`: it holds a cachable
// line decoded for that place, the program text still holds the bytes it
// was decoded from, a label on it is already in the table, and the
// variables it names are fit (refit). Lines pass or fail here only now and
// then: after a write to memory or an ordinary statement (only these change
// the program text, the variables and the label table), and a text
// assignment, whose value is made here, every time. A line that passes
// otherwise is stamped with the run's epoch, and until the epoch moves
// (ready) it needs no check but its place.
[[gnu::noinline]] bool fits(Interpreter& in, CompiledLine& line, uint16_t offset, const RunState& run,
                            TextValue& value) {
    if (line.kind < Kind::nothing || line.offset != offset || line.segment != run.segment || offset >= run.length)
        return false;
    // The trace shows a line before it assigns: one left to the ordinary
    // path midway would show twice.
    if (line.has_elements && in.trace) return false;
    const bool moved = line.checked_generation != run.generation || line.checked_turn != run.ordinary_turns;
    if (line.checked_generation != run.generation) {
        if (uint32_t(offset) + line.span > run.length || !same_bytes(in.program_text() + offset, line.text, line.span))
            return false;
        line.checked_generation = run.generation;
    }
    // A label line is entered into the label table by the ordinary path.
    if (line.has_label && offset >= run.scanned_to) return false;
    if (line.checked_turn != run.ordinary_turns)
        if (!refit(in, line)) return false;
    if (moved && line.jump_by_name && !look_up_target(in, line)) {
        line.checked_turn = ~uint64_t(0);  // look again next time
        return false;
    }
    if (line.assigns_text) return make_text(in, line, value);
    line.ready_epoch = run.epoch;
    return true;
}

// A line stamped in this epoch was checked for this place (a slot holds
// one line at a time, so the place is all that can differ).
inline bool ready(const CompiledLine& line, uint16_t offset, const RunState& run) {
    return line.ready_epoch == run.epoch && line.offset == offset;
}

// What a stretch of cached lines has done that the interpreter's state
// does not show yet: it is written back once, when the run leaves the cache,
// or before anything that looks at it (the trace, the budget's end).
struct Progress {
    const CompiledLine* last = nullptr;    // the last line run
    const CompiledLine* headed = nullptr;  // a statement whose head is not yet in.head
    bool statement_ran = false;            // other than a bare label line
    bool evaluated = false;                // past the modifiers: the temporaries are reset
    bool near_budget = false;              // stopped for the watched run to go on
};

// The statement loop's state as the ordinary path leaves it after the last
// line run. Nothing a cached line does reads the LineBuffer, so its copy is
// made only when the ordinary path takes over (fill_line_buffer).
void settle(Interpreter& in, Progress& progress, uint16_t next_line) {
    in.current_line = progress.last->offset;
    in.line_buffer_pending = progress.last->line_length;
    in.next_line = next_line;
    if (progress.headed) in.head = progress.headed->head;
    progress.headed = nullptr;
}

// The host's pump is held back while lines run from the cache (see
// Machine::hold_pumps).
struct PumpsHeld {
    explicit PumpsHeld(Machine& machine) : machine(machine) { machine.hold_pumps(true); }
    ~PumpsHeld() { machine.hold_pumps(false); }
    Machine& machine;
};

// The line a jump goes to, looked up as the ordinary path would: in the
// label table, or where the table last sent a jump by name.
inline uint16_t jump_target(Interpreter& in, const CompiledLine& line) {
    return line.jump_by_name ? line.named_target : in.label(uint16_t(in.label_base + line.label_slot * 10)).line;
}

// The slot of the line at `target`, where `from` goes next: kept in `from`
// while it goes to the same line.
inline CompiledLine* line_at(Interpreter& in, CompiledLine& from, uint16_t target, const RunState& run) {
    if (target != from.jump_target || !from.jump_line) {
        from.jump_target = target;
        from.jump_line = in.compiled->slot(run.segment, target);
    }
    return from.jump_line;
}

// Whether a U: line finds room on the stack of calls, or an E: line a call
// to return to in this program (a module's return, the end of the lesson
// and an overflow are the ordinary path's).
bool can_call_or_return(Interpreter& in, const CompiledLine& line, const RunState& run) {
    if (line.kind == Kind::use) return in.use_depth < ds::kUseStackEntries;
    if (in.use_depth <= 0) return false;
    const UseEntry& caller = in.use_entry(in.use_depth - 1);
    return caller.program_segment == run.segment && caller.program_length == run.length;
}

// What U: keeps for its return: the line after it and the state of the
// program it calls from.
void call(Interpreter& in, uint16_t return_line, uint16_t scanned_to) {
    UseEntry& entry = in.use_entry(in.use_depth++);
    entry.program_segment = in.program_segment;
    entry.return_line = return_line;
    entry.program_length = in.program_length;
    entry.label_base = in.label_base;
    entry.scanned_to = scanned_to;
    entry.last_accept_line = in.last_accept_line;
    entry.last_problem_line = in.last_problem_line;
}

// E: returning to a call of the same program; the line to go on at.
uint16_t return_from_call(Interpreter& in) {
    const UseEntry entry = in.use_entry(--in.use_depth);
    in.last_accept_line = entry.last_accept_line;
    in.last_problem_line = entry.last_problem_line;
    in.end_of_text = false;
    in.search_by_use = false;
    return entry.return_line;
}

// A line holding only a label, which a run passes over.
inline bool bare_label(const CompiledLine& line) { return line.kind == Kind::nothing && !line.marks_label_line; }

// Runs lines from `offset` on while they are ready or fit, going on from
// `progress`; returns where the run stopped. A watched run looks at every
// line: the trace, the pace and the statement budget's last stretch. An
// unwatched run counts its lines and adds them up when it stops; it stops
// for the watched run to go on (near_budget) when the budget's end could
// come before its next jump (between jumps, no more lines run than the
// program text has bytes).
template <bool watched>
[[gnu::always_inline]] inline uint16_t run_lines(Interpreter& in, RunState& state, uint16_t offset,
                                                 Progress& progress) {
    Memory& memory = in.machine.memory;
    TextValue value;
    CompiledLine* line = in.compiled->slot(state.segment, offset);
    // Kept here rather than in `progress` so that they stay in registers.
    const CompiledLine* last = progress.last;
    const CompiledLine* previous = nullptr;  // the line before: should `last` be left to the ordinary path midway
    const CompiledLine* headed = progress.headed;
    bool statement_ran = progress.statement_ran, evaluated = progress.evaluated;
    uint16_t scanned_to = state.scanned_to;
    uint64_t counted = 0;  // lines an unwatched run has run
    // What the interpreter's state must show when the trace or the budget's
    // end looks at it, or when the run stops.
    const auto save = [&] { progress = {last, headed, statement_ran, evaluated, false}; };
    const auto stop = [&](uint16_t at) {
        save();
        state.scanned_to = scanned_to;
        if (!watched && in.counting_statements) in.statements_run += counted;
        return at;
    };
    const auto hand_over = [&](uint16_t at) {
        stop(at);
        progress.near_budget = true;
        return at;
    };
    for (;;) {
        if (!ready(*line, offset, state)) {
            state.scanned_to = scanned_to;
            if (!fits(in, *line, offset, state, value)) return stop(offset);
        }
        if constexpr (watched) {
            // Before the trace shows the line (an unwatched run finds out
            // where the call or return is made, and leaves the line then).
            if (line->kind >= Kind::use && !can_call_or_return(in, *line, state)) return stop(offset);
            if (in.counting_statements) {
                if (last && in.max_statements && in.statements_run >= in.max_statements) {
                    save();
                    in.scanned_to = scanned_to;
                    settle(in, progress, offset);
                    headed = nullptr;
                    fill_line_buffer(in);
                }
                count_statement(in);
            }
        }
        if constexpr (!watched) ++counted;
        previous = last;
        last = line;
        if (offset >= scanned_to) scanned_to = uint16_t(offset + 1);
        if (line->marks_label_line) in.last_label_line = offset;
        uint16_t next = line->next_line;
        CompiledLine* following = line->successor;
        if (line->kind != Kind::nothing) {
            statement_ran = true;
            if (line->modifier_count) {
                in.head = line->head;
                headed = nullptr;
                if (!apply_modifiers(in, *line)) goto advance;
            } else {
                headed = line;
            }
            evaluated = true;
            if (line->has_condition) {
                float condition;
                if (!evaluate(in, *line, line->condition, &condition)) goto undo;
                in.condition_flag = condition != 0.0f;
                if (!in.condition_flag) goto advance;
            }
            if constexpr (watched) {
                if (in.trace) {
                    save();
                    settle(in, progress, next);
                    headed = nullptr;
                    trace_statement(in, line->text, line->line_length);
                }
            }
            // In the order of how often loops hold them (an if chain costs
            // less here than a switch's table).
            const Kind kind = line->kind;
            if (kind == Kind::compute) {
                if (line->assigns_text) {
                    assign_text(in, *line, value);
                } else if (line->has_elements) [[unlikely]] {
                    if (!assign_with_elements(in, *line)) goto undo;
                } else {
                    in.set_number_at(line->assignments[0].cell, run(in, *line, line->assignments[0].code));
                    for (int i = 1; i < line->assignment_count; ++i) {
                        const Assignment& a = line->assignments[i];
                        in.set_number_at(a.cell, run(in, *line, a.code));
                    }
                }
            } else if (kind == Kind::jump || kind == Kind::use) {
                if (kind == Kind::use) {
                    if (!watched && !can_call_or_return(in, *line, state)) goto undo;
                    call(in, next, scanned_to);
                }
                in.machine.dos_key_ready();  // a break request ends the run here
                if (memory.generation() != state.generation) [[unlikely]] {
                    state.generation = memory.generation();
                    state.epoch = in.compiled->new_epoch();
                }
                next = jump_target(in, *line);
                following = line_at(in, *line, next, state);
                if (in.machine.pump_owed()) [[unlikely]]
                    return stop(next);  // the statement loop gives the pump
                // A jump to a label line that is ready goes on past it (it
                // does nothing but mark the line as run).
                if constexpr (!watched) {
                    if (ready(*following, next, state) && bare_label(*following)) {
                        ++counted;
                        last = following;
                        if (next >= scanned_to) scanned_to = uint16_t(next + 1);
                        next = following->next_line;
                        following = following->successor;
                    }
                    if (counted + state.length >= state.room) [[unlikely]]
                        return hand_over(next);
                }
            } else if (kind == Kind::match) {
                match(in, *line);
            } else {  // Kind::end
                if (!watched && !can_call_or_return(in, *line, state)) goto undo;
                next = return_from_call(in);
                following = line_at(in, *line, next, state);
                if constexpr (!watched) {
                    if (counted + state.length >= state.room) [[unlikely]]
                        return hand_over(next);
                }
            }
        }
    advance:
        offset = next;
        line = following;
    }
undo:
    // An element outside its array, a call with no room or a return that is
    // not to this program, before the line did anything that the ordinary
    // path does not do again: it runs the line afresh (and counts it).
    if constexpr (watched) {
        if (in.counting_statements) --in.statements_run;
    } else {
        --counted;
    }
    last = previous;
    return stop(offset);
}

}  // namespace

// Never inlined: the browser build leaves this function out of the
// machinery that lets a wait hand the page its turn (it never waits).
[[gnu::noinline]] void run_compiled_lines(Interpreter& in) {
    if (!in.compiled) return;
    // Only the ordinary path starts searches and skips, so one look suffices.
    if (in.search_mode != SearchMode::none || in.skip_to_problem || in.skip_to_match) return;
    const uint16_t start = in.next_line;
    if (start >= in.program_length) return;
    uint64_t room = ~uint64_t(0);
    if (in.max_statements) room = in.statements_run < in.max_statements ? in.max_statements - in.statements_run : 0;
    RunState state{in.program_segment, in.program_length, in.scanned_to, in.machine.memory.generation(),
                   in.ordinary_turns,  in.compiled->new_epoch(), room};
    const PumpsHeld held(in.machine);
    Progress progress;
    // The unwatched run takes all it can, so that a run under a budget (as
    // the tests and the fuzz target run) runs the lines as any other does.
    uint16_t offset = start;
    bool watched = in.trace != nullptr || in.statements_per_second != 0 || room <= state.length;
    if (!watched) {
        offset = run_lines<false>(in, state, offset, progress);
        watched = progress.near_budget;
    }
    if (watched) offset = run_lines<true>(in, state, offset, progress);
    if (!progress.last) return;
    in.scanned_to = state.scanned_to;
    settle(in, progress, offset);
    if (progress.statement_ran) in.type_continues = false;
    if (progress.evaluated) reset_temporaries(in);
    in.scan = in.line_buffer();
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

namespace {

// Fills `slot` afresh from the line at `offset`, which runs to `end` and is
// followed by the next line at `next`.
void decode_slot(Interpreter& in, CompiledLine& slot, uint16_t offset, uint32_t end, uint32_t next) {
    const uint16_t segment = in.program_segment;
    const uint8_t* text = in.program_text();
    const uint32_t span = next - offset;
    slot = CompiledLine{};
    slot.segment = segment;
    slot.offset = offset;
    slot.span = uint16_t(span);
    slot.line_length = uint16_t(end - offset);
    slot.next_line = uint16_t(next);
    slot.successor = in.compiled->slot(segment, uint16_t(next));
    std::memcpy(slot.text, text + offset, span);
    uint8_t line[kSpanMax + 2] = {};
    std::memcpy(line, text + offset, end - offset);
    if (!decode(in, slot, line)) {
        CompiledLine uncachable{};
        uncachable.kind = Kind::uncachable;
        uncachable.segment = slot.segment;
        uncachable.offset = slot.offset;
        uncachable.span = slot.span;
        uncachable.line_length = slot.line_length;
        std::memcpy(uncachable.text, slot.text, span);
        slot = uncachable;
        return;
    }
    static constexpr char kOpCodes[] = {0, 0, 0, 'c', 'j', 'm', 'u', 'e'};
    slot.head.op_code = uint8_t(kOpCodes[int(slot.kind)]);
    Code* codes[2 * kAssignmentsMax + 1];
    int n = 0;
    if (slot.has_condition) codes[n++] = &slot.condition;
    for (int i = 0; i < slot.assignment_count; ++i) {
        codes[n++] = &slot.assignments[i].code;
        if (slot.assignments[i].element) codes[n++] = &slot.assignments[i].index;
    }
    for (int i = 0; i < n; ++i) {
        Code& code = *codes[i];
        const Instruction* ins = slot.code + code.start;
        code.evaluate = choose_evaluator(ins, code.count);
        code.form = choose_form(ins, code.count);
        for (int k = 0; k < code.count; ++k) code.reads_elements = code.reads_elements || ins[k].op == Op::element;
    }
}

// Whether the program text still holds the bytes `slot` was decoded from
// and its line still ends and the next starts where they did: the same
// bytes up to the next line, which either ends the text or starts with a
// character (so the line end ran no further), the end of the line among
// them unless the text ends there.
bool unchanged(const CompiledLine& slot, const uint8_t* text, uint32_t length) {
    const uint32_t after = uint32_t(slot.offset) + slot.span;
    if (after > length) return false;
    if (after < length && (slot.line_length >= slot.span || text[after] < 32)) return false;
    return same_bytes(slot.text, text + slot.offset, slot.span);
}

}  // namespace

void compile_line(Interpreter& in, uint16_t offset) {
    if (!in.compiled) return;
    const uint16_t segment = in.program_segment;
    CompiledLine& slot = *in.compiled->slot(segment, offset);
    const uint64_t generation = in.machine.memory.generation();
    const bool same_line = slot.kind != Kind::empty && slot.segment == segment && slot.offset == offset;
    if (same_line && slot.decoded_generation == generation && slot.decoded_write_backs == in.write_backs)
        return;  // nothing can have changed the text since it was decoded
    const uint8_t* text = in.program_text();
    uint32_t length = in.program_length;
    if (offset >= length) return;
    if (same_line && unchanged(slot, text, length)) {
        slot.decoded_generation = generation;
        slot.decoded_write_backs = in.write_backs;
        return;
    }
    uint32_t end = offset;
    while (end < length && text[end] >= 32) ++end;
    uint32_t next = end + 2;
    while (next < length && text[next] < 32) ++next;
    if (next > length) next = length;
    uint32_t span = next - offset;
    if (span > uint32_t(kSpanMax)) return;
    // A slot already decoded (or known to be uncachable) for these bytes
    // stays as it is.
    if (!same_line || slot.span != span || !same_bytes(slot.text, text + offset, span))
        decode_slot(in, slot, offset, end, next);
    slot.decoded_generation = generation;
    slot.decoded_write_backs = in.write_backs;
}

}  // namespace lectern
