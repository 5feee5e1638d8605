// Statements that act on the program as a whole: L:, P:, W:, X:.
#pragma once
#include "core/interpreter.h"

namespace lectern {

void link_statement(Interpreter& in);
void problem_statement(Interpreter& in);
void wait_statement(Interpreter& in);
void execute_statement(Interpreter& in);

}  // namespace lectern
