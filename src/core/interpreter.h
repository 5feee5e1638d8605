// The one state object of the interpreter. Every routine takes it; there
// are no globals. Tables that a program can address live in the virtual
// PC's data segment and are reached through `ds` plus a 16-bit offset.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/compiled_lines_fwd.h"
#include "core/data_segment.h"
#include "core/pix_key.h"
#include "graphics/graphics_state.h"
#include "platform/machine.h"
#include "values/memory_pool.h"
#include "values/variable_index.h"

namespace lectern {

class Trace;

// --- records that live in the data segment (little-endian, unaligned) ---

#pragma pack(push, 1)
struct VariableEntry {
    char var_name[7];
    uint8_t var_kind;
    uint16_t var_cell;
    uint16_t var_text;
    int16_t var_capacity;
};
static_assert(sizeof(VariableEntry) == 14);

struct OperandEntry {
    uint16_t op_variable;
    uint16_t op_text;
    uint16_t op_number;
    uint16_t op_length;
    uint8_t op_kind;
    uint8_t unused;
};
static_assert(sizeof(OperandEntry) == 10);

struct LabelEntry {
    char name[8];
    uint16_t line;
};
static_assert(sizeof(LabelEntry) == 10);

struct UseEntry {
    uint16_t program_segment;
    uint16_t return_line;
    uint16_t program_length;
    uint16_t label_base;
    uint16_t scanned_to;
    uint16_t last_accept_line;
    uint16_t last_problem_line;
};
static_assert(sizeof(UseEntry) == 14);
#pragma pack(pop)

enum VariableKind : uint8_t { kNumeric = 1, kArray = 2, kString = 3, kFarBlock = 4 };
enum OperandKind : uint8_t { kOperandVariable = 0, kOperandNumber = 1, kOperandString = 3 };

// Indices of the message table; the texts are in core/errors.cpp.
enum class ErrorCode : uint8_t {
    vspace = 1, rspace, expression, parenthesis, subscript, quote, sspace, syntax, label, uspace, mspace, file,
    variable, xspace, op_code, lspace, link, program_too_long, font, open, mode, sprite, conflict
};

enum class SearchMode : uint8_t { none, label, offset };

struct StatementHead {
    uint8_t op_code = 0;
    bool hold_flag = false, j_flag = false, s_flag = false, x_flag = false, p_flag = false, v_flag = false;
};

struct FontState {
    uint16_t font_offset = 0, font_segment = 0;
    uint16_t first_code = 32, code_mask = 0x7F;
    uint16_t glyph_rows = 8, glyph_row_bytes = 1, glyph_bytes = 9, glyph_width = 8;
    uint16_t line_height = 8, x_step = 8, y_step = 8;
    uint8_t colour_map[4] = {0, 1, 2, 3};
};

struct ScreenState {
    int16_t video_mode = 0;
    int16_t max_column = 39, max_row = 24;
    int16_t screen_width = 0, screen_height = 0;
    int16_t cursor_column = 0, cursor_row = 0;
    int16_t window_left = 0, window_right = 39, window_top = 0, window_bottom = 24;
    int16_t alternate[6] = {0, 39, 0, 24, 0, 0};
    int16_t attribute = 7;
    int16_t line_advance = 1;
    int16_t active_page = 0, display_page = 0;
    int16_t xor_mode = 0;
    int16_t cursor_glyph = 1;
    int16_t cursor_end_line = 7;
    bool printer_echo = false;
    FontState font;
};

// An answer time limit of this many ticks (about 15 hours, the default)
// or more is no limit at all.
constexpr uint32_t kNoTimeLimit = 1000000;

struct Options {  // set by P:
    int16_t answer_limit = 80;
    uint32_t time_limit = kNoTimeLimit;
    bool esc_calls_sysx = false, keys_call_sysx = false, goto_answers = false, lowercase_answers = false,
         uppercase_answers = false, strip_blanks = false;
};

struct Interpreter {
    explicit Interpreter(Machine& m) : machine(m) {}
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    Machine& machine;
    uint8_t* ds = nullptr;  // the data segment
    MemoryPool pool;

    // --- program block ---
    uint16_t main_segment = 0, program_segment = 0;
    uint32_t program_capacity = 0;
    uint16_t program_length = 0;
    uint8_t* program_text() { return machine.memory.at(program_segment); }
    PixKey pix_key;
    std::string program_name;               // file of the running program (core/running_program.h)
    std::vector<std::string> caller_names;  // of the programs whose U: called the running modules
    Trace* trace = nullptr;                 // --trace; null when off

    // --- statement loop ---
    uint8_t* scan = nullptr;  // into the LineBuffer
    uint16_t current_line = 0, next_line = 0;
    bool end_of_text = false;
    StatementHead head;
    uint8_t file_direction = 0;  // 'i', 'o' or 0
    bool condition_flag = false;
    bool type_continues = false;
    bool no_write_back = false;
    bool x_line_ready = false;  // X: has put a line into the LineBuffer
    int32_t reported_line = -1;
    uint64_t statements_run = 0;
    uint64_t max_statements = 0;  // 0: no budget
    uint64_t statements_per_second = 0;  // --speed; 0: as fast as the machine goes
    bool counting_statements = false;    // either of the two is set
    uint64_t pace_start_ms = 0, pace_start_count = 0;  // where the current pace began
    std::unique_ptr<CompiledLines, CompiledLinesDeleter> compiled{make_compiled_lines()};
    // Boxes and fills write and read one pixel at a time through the BIOS
    // pixel services, and EGA sprites every byte through the card's write
    // path: the slow forms that the fast ones must equal (the tests compare
    // the two).
    bool pixel_by_pixel = false;
    // Text goes to the screen a character at a time through the BIOS
    // services, as the fast path for runs of plain characters must equal.
    bool char_by_char = false;
    uint16_t line_buffer_pending = kNoPendingLine;  // length of a line not yet copied
    uint64_t ordinary_turns = 0;  // statements run by the ordinary path
    uint64_t write_backs = 0;     // references written over names in the program text

    // --- labels and calls ---
    uint16_t table_start = 0, label_base = 0, label_end = 0;
    uint16_t scanned_to = 0;
    uint8_t label_name[9] = {};
    uint16_t label_name_position = 0;  // of the name's first character in the LineBuffer
    uint16_t last_label_line = 0, last_accept_line = 0, last_problem_line = 0;
    SearchMode search_mode = SearchMode::none;
    uint8_t search_label[16] = {};
    uint16_t search_target = 0;
    uint16_t resume_line = 0;
    uint8_t module_entry[11] = {};
    bool search_by_use = false, skip_to_problem = false, skip_to_match = false;
    int use_depth = 0;

    // --- errors ---
    bool error_flag = false, quiet_errors = false;

    // --- options ---
    Options options;

    // --- values ---
    uint16_t number_store = 0, number_end = 0;  // end of the 300 cells in use
    uint16_t number_next = 0, temp_number_next = 0;
    uint16_t string_space = 0, string_space_end = 0, temp_string_next = 0;
    uint16_t variable_table = 0;
    int variable_next = 0;
    VariableIndex variable_index;
    uint16_t operand_stack = 0;
    int operand_top = 0;
    bool pad_target = false;
    int last_argument_count = 0;  // of the function call being run
    int16_t len_value = 0;  // %len
    int16_t match_start = 0, match_length = 0, match_number = 0;
    bool match_flag = false;
    uint32_t random_seed = 0;
    uint32_t response_ticks = 0;

    // --- screen and keyboard ---
    ScreenState screen;
    uint16_t key_table = 0;  // data-segment offset of the KeyTable, 0 until N:X makes it

    // --- delay calibration, kept for programs that read it ---
    uint16_t speed_count = 0;
    float speed_float = 0;

    // --- graphics: the pen, sprites, snapshots (G:) ---
    GraphicsState graphics;
    // Data-segment offset of the 8 x 8 patterns of codes 128-255 that vector
    // 0x1F points at; 0 until the first plain N: makes the table.
    uint16_t graphics_char_table = 0;

    // --- files (F:) ---
    int data_file = -1;          // DOS handle of the open data file, -1 while none is
    uint16_t far_buffer = 0;     // paragraph of the far buffer, 0 until FXH: makes it
    float far_buffer_size = 0;   // its size in bytes, as the program gave it

    // --- data-segment access ---
    uint8_t* at(uint16_t offset) { return ds + offset; }
    uint8_t* line_buffer() { return ds + ds::kLineBuffer; }
    VariableEntry& variable(int index) {
        return *reinterpret_cast<VariableEntry*>(ds + variable_table + index * sizeof(VariableEntry));
    }
    OperandEntry& operand(int index) {
        return *reinterpret_cast<OperandEntry*>(ds + operand_stack + index * sizeof(OperandEntry));
    }
    LabelEntry& label(uint16_t entry_offset) { return *reinterpret_cast<LabelEntry*>(ds + entry_offset); }
    UseEntry& use_entry(int index) {
        return *reinterpret_cast<UseEntry*>(ds + ds::kUseStack + index * ds::kUseEntrySize);
    }
    float number_at(uint16_t cell) const {
        float value;
        std::memcpy(&value, ds + cell, 4);
        return value;
    }
    void set_number_at(uint16_t cell, float value) { std::memcpy(ds + cell, &value, 4); }
    uint16_t ds_offset(const uint8_t* p) const { return uint16_t(p - ds); }
};

}  // namespace lectern
