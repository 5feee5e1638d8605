// G: with the X modifier: the whole screen to and from a picture file
// (GXS:name, GX:name), or one snapshot kept in memory with the text cursor,
// windows and colour (GXS:, GX:).
#pragma once
#include "core/interpreter.h"

namespace lectern {

// GX[S]: [file name]
void picture_command(Interpreter& in);

}  // namespace lectern
