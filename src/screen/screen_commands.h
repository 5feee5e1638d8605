// The screen command list run by T: with the S modifier.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void screen_commands(Interpreter& in);

}  // namespace lectern
