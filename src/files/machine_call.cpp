#include "files/machine_call.h"

#include <algorithm>
#include <cstdio>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "screen/output.h"
#include "values/values.h"

namespace lectern {

namespace {

// Instructions of a routine that count as one statement against the budget,
// so that the budget also ends a run whose routine loops for its whole
// instruction allowance (some seconds of emulation).
constexpr uint64_t kInstructionsPerStatement = 256;

// The routine may run no further than the statements left in the budget
// allow, and what it ran counts against them.
FarCallResult call_within_budget(Interpreter& in, uint16_t paragraph) {
    uint64_t allowance = Cpu::kInstructionBudget;
    if (in.max_statements != 0) {
        const uint64_t left =
            in.max_statements > in.statements_run ? in.max_statements - in.statements_run : 0;
        allowance = std::min(allowance, (left + 1) * kInstructionsPerStatement);
    }
    const FarCallResult result = in.machine.cpu.far_call(paragraph, allowance);
    for (uint64_t n = result.instructions / kInstructionsPerStatement; n > 0; --n) count_statement(in);
    return result;
}

// The one line shown when a routine did not come back by its far return.
void show_stop(Interpreter& in, const FarCallResult& result) {
    const char* what = "";
    switch (result.stop) {
        case CpuStop::returned: return;
        case CpuStop::endless_loop: what = "endless loop"; break;
        case CpuStop::division_by_zero: what = "division by zero"; break;
        case CpuStop::invalid_instruction: what = "invalid instruction"; break;
        case CpuStop::processor_exception: what = "processor exception"; break;
        case CpuStop::halted: what = "halted"; break;
    }
    char line[80];
    if (result.stop == CpuStop::endless_loop)
        std::snprintf(line, sizeof line, "machine code stopped: %s", what);
    else if (result.stop == CpuStop::processor_exception)
        std::snprintf(line, sizeof line, "machine code stopped: %s %02X at %04X:%04X", what,
                      unsigned(result.exception), unsigned(result.segment), unsigned(result.offset));
    else
        std::snprintf(line, sizeof line, "machine code stopped: %s at %04X:%04X", what, unsigned(result.segment),
                      unsigned(result.offset));
    put_string(in, line);
    put_char(in, 13);
}

}  // namespace

// V: variable
// The routine is the text of a string variable. It is entered at offset 0
// of the paragraph that holds the first byte of the text (rounded down, so
// a text that does not start on a paragraph boundary is entered at the
// bytes before it), with DS and ES set to that paragraph.
void machine_call_statement(Interpreter& in) {
    if (!find_variable(in, false)) {
        report_error(in, ErrorCode::variable);
        return;
    }
    const OperandEntry ref = in.operand(--in.operand_top);
    const VariableEntry* v =
        ref.op_kind == kOperandVariable ? reinterpret_cast<const VariableEntry*>(in.ds + ref.op_variable) : nullptr;
    if (v == nullptr || v->var_kind != kString) {
        report_error(in, ErrorCode::variable);
        return;
    }
    const uint16_t paragraph = uint16_t(kDataSegment + v->var_text / 16);
    show_stop(in, call_within_budget(in, paragraph));
}

}  // namespace lectern
