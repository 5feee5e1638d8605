#include "files/machine_call.h"

namespace lectern {

// V: variable
// Running the routine needs a model of the 8086 to run it on, which the
// virtual PC does not have yet. Until it does, the statement does nothing:
// it neither reports nor pretends to have run anything.
void machine_call_statement(Interpreter&) {}

}  // namespace lectern
