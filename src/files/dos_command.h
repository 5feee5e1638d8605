// VX: runs a DOS command through the command processor.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void dos_command_statement(Interpreter& in);

}  // namespace lectern
