// The turtle pen and everything else the G: statement keeps from one
// statement to the next. It is set once at start-up; a video mode change
// leaves it alone, so a lesson may switch modes and carry on drawing.
#pragma once
#include <array>
#include <cstdint>

namespace lectern {

// Sub-pixel units of forward motion: the sine table gives at most 1000 per
// unit, so one unit moves at most a quarter pixel unless x/y steps say more.
constexpr int16_t kPenFractionOne = 4000;
constexpr int16_t kPenFractionHalf = 2000;

// The text-output state that a screen snapshot carries with the picture:
// attribute, cursor, window and the alternate window.
constexpr int kSavedTextWords = 13;

struct GraphicsState {
    int16_t pen_x = 160, pen_y = 100;
    int16_t pen_x_fraction = kPenFractionHalf, pen_y_fraction = kPenFractionHalf;
    int16_t heading = 0;  // degrees clockwise from up
    int16_t pen_colour = 3;
    int16_t pen_size = 1;  // 0 pen up, 1 pixel, 2 a 2x2 block, else 3x3
    int16_t x_steps = 1, y_steps = 1;
    // Pen steps taken since the last statement's worth that counted against
    // the budget (a forward move or an arc can take a billion of them).
    uint32_t pen_steps_uncounted = 0;

    // Sprites: the selected number (0 none) and the SpriteBlock in use
    // (offset 0: no sprite source named yet).
    int16_t current_sprite = 0;
    uint16_t sprite_segment = 0, sprite_offset = 0;

    int16_t fill_target = 0;

    // Screen snapshots: DOS blocks obtained on first use and kept.
    uint16_t snapshot_segment = 0, ega_snapshot_segment = 0;
    std::array<int16_t, kSavedTextWords> saved_text_state = {};

    // Picture files pass through this block by block; a short file leaves
    // the rest of it as the previous block had it.
    std::array<uint8_t, 1024> transfer_buffer = {};
};

}  // namespace lectern
