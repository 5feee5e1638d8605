#include "screen/fonts.h"

#include <algorithm>

#include "core/errors.h"
#include "core/statement_loop.h"
#include "screen/font_output.h"
#include "screen/output.h"
#include "values/evaluator.h"
#include "values/values.h"

namespace lectern {

namespace {

constexpr uint16_t kKeyTableBytes = 256;
constexpr uint16_t kPatternTableBytes = 1024;  // 8 rows for each of codes 128-255
constexpr uint16_t kRomSegment = 0xF000;
constexpr uint16_t kVector1F = 0x1F * 4;
constexpr uint8_t kFontMark = 'f';
constexpr uint8_t kExtendedMark = 'E';
constexpr int16_t kUnderscoreCursor = 95;
constexpr int16_t kFontCursor = 127;

void skip_comma(Interpreter& in) {
    skip_blanks(in);
    if (*in.scan == ',') ++in.scan;
    skip_blanks(in);
}

// An operand that holds no number where one is due would otherwise leave
// the scan pointer in place for ever.
bool read_code(Interpreter& in, int16_t* value) {
    const uint8_t* before = in.scan;
    *value = read_int_argument(in);
    if (in.scan != before) return true;
    report_error(in, ErrorCode::syntax);
    return false;
}

// NX[S]: a [,] b {[;] a [,] b}
void key_translation(Interpreter& in) {
    bool identity = in.head.s_flag;
    if (in.key_table == 0) {
        in.key_table = in.pool.allocate(kKeyTableBytes);
        if (in.key_table == 0) {
            report_error(in, ErrorCode::xspace);
            return;
        }
        identity = true;
    }
    uint8_t* table = in.at(in.key_table);
    if (identity) {
        for (int i = 0; i < kKeyTableBytes; ++i) table[i] = uint8_t(i);
    }
    skip_blanks(in);
    while (*in.scan) {
        int16_t from = 0, to = 0;
        if (!read_code(in, &from)) return;
        skip_comma(in);
        if (!read_code(in, &to)) return;
        table[from & 0xFF] = uint8_t(to & 0xFF);
        skip_blanks(in);
        if (*in.scan == ';') ++in.scan;
        skip_blanks(in);
    }
}

// NH: y [,x]
void grid_steps(Interpreter& in) {
    FontState& f = in.screen.font;
    f.y_step = uint16_t(std::max<int16_t>(read_int_argument(in), 1));
    if (*in.scan == ',') ++in.scan;
    f.x_step = uint16_t(std::max<int16_t>(read_int_argument(in), 1));
}

// Back to BIOS characters: the cursor returns from pixels to cells.
void cursor_to_cells(Interpreter& in) {
    in.screen.cursor_column = int16_t(in.screen.cursor_column / 8);
    in.screen.cursor_row = int16_t(in.screen.cursor_row / font_cell_height(in));
}

// Takes the variable that find_variable pushed; null unless it names one.
const VariableEntry* pushed_variable(Interpreter& in) {
    if (in.operand_top <= 0) return nullptr;
    const OperandEntry e = in.operand(--in.operand_top);
    if (e.op_kind != kOperandVariable) return nullptr;
    return reinterpret_cast<const VariableEntry*>(in.ds + e.op_variable);
}

void read_font_header(Interpreter& in) {
    FontState& f = in.screen.font;
    uint8_t header[15];
    in.machine.memory.read_block(f.font_segment, f.font_offset, header, sizeof header);
    f.x_step = header[2] & 31;
    f.line_height = header[3] & 31;
    f.y_step = f.line_height;
    f.glyph_row_bytes = header[4] & 7;
    f.glyph_rows = header[5] & 31;
    f.glyph_bytes = uint16_t(f.glyph_rows * f.glyph_row_bytes + 1);
    const bool extended = header[6] == kExtendedMark;
    f.first_code = extended ? 0 : 32;
    f.code_mask = extended ? 0xFF : 0x7F;
}

// NS: [variable [, c1 [,] c2 [,] c3]]
void font_selection(Interpreter& in) {
    ScreenState& s = in.screen;
    FontState& f = s.font;
    skip_blanks(in);
    const bool was_selected = font_selected(in);
    f.font_offset = 0;
    if (s.video_mode < 4) return;
    const bool empty = *in.scan == 0;
    if (empty || !find_variable(in, false)) {
        if (was_selected) cursor_to_cells(in);
        if (empty) s.cursor_glyph = kUnderscoreCursor;
        put_char(in, 0);
        return;
    }
    // A selection that fails leaves BIOS characters in use, so the cursor
    // must be in cells again, as after NS: with nothing.
    auto fail = [&](ErrorCode code) {
        f.font_offset = 0;
        if (was_selected) cursor_to_cells(in);
        report_error(in, code);
    };
    const VariableEntry* v = pushed_variable(in);
    if (v != nullptr && v->var_kind == kString) {
        f.font_offset = v->var_text;
        f.font_segment = kDataSegment;
    } else if (v != nullptr && v->var_kind == kFarBlock) {
        f.font_offset = 16;
        f.font_segment = v->var_text;
    } else {
        fail(ErrorCode::variable);
        return;
    }
    if (in.machine.memory.read8(f.font_segment, f.font_offset) != kFontMark) {
        fail(ErrorCode::font);
        return;
    }
    read_font_header(in);
    f.colour_map[1] = 1, f.colour_map[2] = 2, f.colour_map[3] = 3;
    skip_blanks(in);
    if (*in.scan == ',') {
        ++in.scan;
        for (int i = 1; i <= 3; ++i) {
            if (i > 1) skip_comma(in);
            f.colour_map[i] = uint8_t(read_int_argument(in));
        }
    }
    s.cursor_glyph = kFontCursor;
    if (!was_selected) {
        s.cursor_column = int16_t(s.cursor_column * 8);
        s.cursor_row = int16_t(s.cursor_row * font_cell_height(in));
    }
}

// The table starts as a copy of the ROM patterns of codes 0-127, and vector
// 0x1F points the BIOS at it for codes 128-255.
bool make_pattern_table(Interpreter& in) {
    in.graphics_char_table = in.pool.allocate(kPatternTableBytes);
    if (in.graphics_char_table == 0) {
        report_error(in, ErrorCode::xspace);
        return false;
    }
    Memory& memory = in.machine.memory;
    memory.read_block(kRomSegment, kRomFontOffset, in.at(in.graphics_char_table), kPatternTableBytes);
    memory.write16(0, kVector1F, in.graphics_char_table);
    memory.write16(0, kVector1F + 2, kDataSegment);
    return true;
}

// The next pattern character; the pattern may run on over following program
// lines. False at the end of the program text.
bool next_pattern_char(Interpreter& in) {
    skip_blanks(in);
    while (*in.scan == 0) {
        fetch_line(in);
        if (in.end_of_text) return false;
        skip_blanks(in);
    }
    return true;
}

// N: c pattern   (c a character of code 128-255; 64 of "/" set and "." clear)
void character_pattern(Interpreter& in) {
    if (in.graphics_char_table == 0 && !make_pattern_table(in)) return;
    const uint8_t code = *in.scan;
    if (code < 128) {
        report_error(in, ErrorCode::syntax);
        return;
    }
    ++in.scan;
    uint8_t* rows = in.at(uint16_t(in.graphics_char_table + (code - 128) * 8));
    for (int row = 0; row < 8; ++row) {
        uint8_t bits = 0;
        for (int column = 0; column < 8; ++column) {
            if (!next_pattern_char(in)) return;
            const uint8_t c = *in.scan;
            if (c != '/' && c != '.') {
                report_error(in, ErrorCode::syntax);
                return;
            }
            ++in.scan;
            bits = uint8_t(bits << 1 | (c == '/' ? 1 : 0));
        }
        rows[row] = bits;
    }
}

}  // namespace

// N: c pattern | NX[S]: a,b {;a,b} | NH: y[,x] | NS: [variable [,c1,c2,c3]]
void n_statement(Interpreter& in) {
    if (in.head.x_flag) {
        key_translation(in);
    } else if (in.head.hold_flag) {
        grid_steps(in);
    } else if (in.head.s_flag) {
        font_selection(in);
    } else {
        character_pattern(in);
    }
}

}  // namespace lectern
