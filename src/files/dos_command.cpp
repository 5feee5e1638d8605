#include "files/dos_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

// VX: command line
void dos_command_statement(Interpreter& in) {
    if (!evaluate(in)) {
        report_error(in, ErrorCode::syntax);
        return;
    }
    const StringRef value = pop_string(in);
    // A DOS command line is counted in one byte.
    const char* text = reinterpret_cast<const char*>(in.at(value.text));
    const std::string command(text, strnlen(text, value.length % 256));
    // The command shares the console: what lectern wrote comes first, and
    // the host gives the terminal up while the command runs. The screen is
    // left as the command leaves it.
    std::fflush(nullptr);
    Machine& machine = in.machine;
    if (machine.host) machine.host->suspend(machine);
    machine.dos.run_command(command);
    if (machine.host) machine.host->resume(machine);
}

}  // namespace lectern
