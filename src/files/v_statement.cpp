#include "files/v_statement.h"

#include "files/dos_command.h"
#include "files/machine_call.h"

namespace lectern {

// V: variable | VX: command line
void v_statement(Interpreter& in) {
    if (in.head.x_flag)
        dos_command_statement(in);
    else
        machine_call_statement(in);
}

}  // namespace lectern
