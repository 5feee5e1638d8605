// A: accept an answer; M: match it.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void accept_statement(Interpreter& in);
void match_statement(Interpreter& in);

}  // namespace lectern
