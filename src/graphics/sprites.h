// Sprites of the G: statement: a picture sheet held in a variable, 17
// sprite numbers each with its own saved pen, and the sprite forms of the
// d and f commands, which move the sprite instead of drawing.
#pragma once
#include "core/interpreter.h"

namespace lectern {

constexpr int kSpriteBlockBytes = 2218;  // the image and 17 pen records

// Saves the pen into the selected sprite's record and deselects it.
void store_pen_record(Interpreter& in);
// s n | s variable
void sprite_command(Interpreter& in);
// j n
void jump_to_sprite(Interpreter& in);
void sprite_to(Interpreter& in, int target_x, int target_y);
void sprite_forward(Interpreter& in, int n);

}  // namespace lectern
