// The S: statement: tunes on the PC speaker.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void sound_statement(Interpreter& in);

}  // namespace lectern
