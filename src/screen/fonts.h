// The N: statement: key translation (NX:), grid steps (NH:), font selection
// (NS:) and the 8 x 8 patterns of codes 128-255 that the BIOS draws in the
// CGA graphics modes (plain N:).
#pragma once
#include "core/interpreter.h"

namespace lectern {

void n_statement(Interpreter& in);

}  // namespace lectern
