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
    Machine& machine = in.machine;
    if (!machine.dos.commands_allowed()) {
        // As on a PC whose command processor cannot be started: the lesson
        // goes on, and the user learns why nothing ran.
        machine.note_for_user(
            "the lesson asked to run a host command (VX:), which runs only with --allow-commands");
        return;
    }
    // The command shares the console: what lectern wrote comes first, and
    // the host gives the terminal up while the command runs. The screen is
    // left as the command leaves it.
    std::fflush(nullptr);
    if (machine.host) machine.host->suspend(machine);
    machine.dos.run_command(command);
    if (machine.host) machine.host->resume(machine);
}

}  // namespace lectern
