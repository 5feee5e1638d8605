#include "graphics/sprites.h"

#include <algorithm>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "graphics/pen_motion.h"
#include "graphics/sprite_image.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr int kSpriteNumbers = 17;
constexpr uint16_t kPenRecordsAt = kSpriteImageBytes;
constexpr uint16_t kPenRecordBytes = 10;
constexpr uint16_t kFarBlockData = 16;  // a far block's data follows its name header
constexpr int kFirstEgaMode = 13;

bool ega_mode(const Interpreter& in) { return in.screen.video_mode >= kFirstEgaMode; }
bool sprite_source_named(const Interpreter& in) { return in.graphics.sprite_offset != 0; }

// On the CGA every sprite is drawn by exclusive-or, so the old image must be
// drawn again to take it away; on the EGA only under the XOR setting.
bool erases_by_redrawing(const Interpreter& in) { return in.screen.xor_mode != 0 || !ega_mode(in); }

uint16_t pen_record(const Interpreter& in, int number) {
    return uint16_t(in.graphics.sprite_offset + kPenRecordsAt + (number - 1) * kPenRecordBytes);
}

void draw_current(Interpreter& in, int x, int y) {
    SpriteDraw sprite;
    sprite.source_segment = in.graphics.sprite_segment;
    sprite.source_offset = in.graphics.sprite_offset;
    sprite.shape = in.graphics.current_sprite;
    sprite.x = int16_t(x);
    sprite.y = int16_t(y);
    sprite.video_mode = in.screen.video_mode;
    sprite.xor_mode = in.screen.xor_mode;
    sprite.byte_by_byte = in.pixel_by_pixel;
    draw_sprite(in.machine, sprite);
}

// A number outside 1-17, or any number before a sprite source is named,
// selects nothing.
int sprite_number(const Interpreter& in, int n) {
    return (n < 0 || n > kSpriteNumbers || !sprite_source_named(in)) ? 0 : n;
}

// s n: select sprite n and draw it at the pen.
void select_and_draw(Interpreter& in) {
    store_pen_record(in);
    int n = sprite_number(in, read_int_argument(in));
    if (ega_mode(in) && n != 0) n = 1;  // the EGA has one 64 x 64 picture
    in.graphics.current_sprite = int16_t(n);
    if (n != 0) draw_current(in, in.graphics.pen_x, in.graphics.pen_y);
}

// s variable: a string variable of at least 2218 characters or a far block
// becomes the sprite source.
void name_source(Interpreter& in) {
    const VariableEntry* v = nullptr;
    if (find_variable(in, false) && in.operand_top > 0) {
        const OperandEntry e = in.operand(--in.operand_top);
        if (e.op_kind == kOperandVariable) v = reinterpret_cast<const VariableEntry*>(in.ds + e.op_variable);
    }
    GraphicsState& g = in.graphics;
    if (v != nullptr && v->var_kind == kString && v->var_capacity >= kSpriteBlockBytes) {
        g.sprite_segment = kDataSegment;
        g.sprite_offset = v->var_text;
    } else if (v != nullptr && v->var_kind == kFarBlock) {
        g.sprite_segment = v->var_text;
        g.sprite_offset = kFarBlockData;
    } else {
        report_error(in, ErrorCode::sprite);
    }
}

// Whether a move shows: draw_sprite places sprites by whole bytes, and on
// the CGA by pairs of lines.
bool visibly_moved(const Interpreter& in, int old_x, int old_y, int new_x, int new_y) {
    if (ega_mode(in)) return (old_x >> 3) != (new_x >> 3) || old_y != new_y;
    return (old_x >> 2) != (new_x >> 2) || (old_y >> 1) != (new_y >> 1);
}

}  // namespace

void store_pen_record(Interpreter& in) {
    GraphicsState& g = in.graphics;
    // A far block smaller than a sprite block, or one released since it was
    // named, has no room for the record: it is not written over whatever
    // lies beyond.
    const bool room = g.sprite_segment == kDataSegment ||
                      in.machine.dos.block_bytes(g.sprite_segment) >= uint32_t(kFarBlockData) + kSpriteBlockBytes;
    if (g.current_sprite != 0 && room) {
        const uint16_t record = pen_record(in, g.current_sprite);
        const int16_t words[5] = {g.pen_x, g.pen_x_fraction, g.pen_y, g.pen_y_fraction, g.heading};
        for (int i = 0; i < 5; ++i) {
            in.machine.memory.write16(g.sprite_segment, uint16_t(record + 2 * i), uint16_t(words[i]));
        }
    }
    g.current_sprite = 0;
}

void sprite_command(Interpreter& in) {
    skip_blanks(in);
    const uint8_t c = *in.scan;
    if ((c >= '0' && c <= '9') || c == '(') {
        select_and_draw(in);
    } else {
        name_source(in);
    }
}

void jump_to_sprite(Interpreter& in) {
    skip_blanks(in);
    store_pen_record(in);
    const int n = sprite_number(in, read_int_argument(in));
    GraphicsState& g = in.graphics;
    g.current_sprite = int16_t(n);
    if (n == 0) return;
    const uint16_t record = pen_record(in, n);
    int16_t* fields[5] = {&g.pen_x, &g.pen_x_fraction, &g.pen_y, &g.pen_y_fraction, &g.heading};
    for (int i = 0; i < 5; ++i) {
        *fields[i] = int16_t(in.machine.memory.read16(g.sprite_segment, uint16_t(record + 2 * i)));
    }
    // A record the block never had stored may hold anything; the pen's
    // fractions must stay within one pixel for the motion arithmetic.
    g.pen_x_fraction = int16_t(std::clamp<int>(g.pen_x_fraction, 0, kPenFractionOne - 1));
    g.pen_y_fraction = int16_t(std::clamp<int>(g.pen_y_fraction, 0, kPenFractionOne - 1));
}

void sprite_to(Interpreter& in, int target_x, int target_y) {
    GraphicsState& g = in.graphics;
    target_x = std::clamp<int>(target_x, 0, in.screen.screen_width);
    target_y = std::clamp<int>(target_y, 0, in.screen.screen_height);
    if (erases_by_redrawing(in)) draw_current(in, g.pen_x, g.pen_y);
    draw_current(in, target_x, target_y);
    g.pen_x = int16_t(target_x);
    g.pen_y = int16_t(target_y);
    g.pen_x_fraction = g.pen_y_fraction = kPenFractionHalf;
}

// The sprite moves n units along the heading without drawing on the way. A
// negative distance moves it nowhere, as it moves the drawing pen nowhere.
void sprite_forward(Interpreter& in, int n) {
    GraphicsState& g = in.graphics;
    const int old_x = g.pen_x, old_y = g.pen_y;
    const int dx = table_sine(g.heading);
    const int dy = -table_sine(g.heading + 90);
    const int16_t x_count = int16_t(n * g.x_steps), y_count = int16_t(n * g.y_steps);
    for (int i = 0; i < x_count; ++i) advance_pen_x(in, dx);
    for (int i = 0; i < y_count; ++i) advance_pen_y(in, dy);
    if (!visibly_moved(in, old_x, old_y, g.pen_x, g.pen_y)) return;
    draw_current(in, g.pen_x, g.pen_y);
    if (erases_by_redrawing(in)) draw_current(in, old_x, old_y);
}

}  // namespace lectern
