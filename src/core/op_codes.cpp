/*
 * Maps each lowercase op-code letter to its statement handler, and tells which characters may
 * stand as modifiers after an op code. The table is built at compile time from a single letter
 * list, and statement_handler only indexes it.
 */
#include "core/op_codes.h"

#include <cstring>

#include "core/labels.h"
#include "core/program_statements.h"
#include "files/file_statement.h"
#include "files/keep.h"
#include "files/v_statement.h"
#include "graphics/sound.h"
#include "graphics/turtle.h"
#include "screen/accept.h"
#include "screen/fonts.h"
#include "screen/type.h"
#include "values/compute.h"

namespace lectern {

namespace {

// R: remark
void remark_statement(Interpreter&) {}

// Each X(letter, handler) line expands once for each use of the list; adding a statement takes one
// line here. Uppercase letters get no slot.
#define LECTERN_STATEMENTS(X)          \
    X('a', accept_statement)          \
    X('c', compute_statement)          \
    X('d', dimension_statement)        \
    X('e', end_statement)              \
    X('f', file_statement)             \
    X('g', graphics_statement)         \
    X('j', jump_statement)             \
    X('k', keep_statement)             \
    X('l', link_statement)             \
    X('m', match_statement)          \
    X('n', n_statement)                \
    X('p', problem_statement)          \
    X('r', remark_statement)           \
    X('s', sound_statement)            \
    X('t', type_statement)             \
    X('u', use_statement)              \
    X('v', v_statement)                \
    X('w', wait_statement)             \
    X('x', execute_statement)

struct Table {
    StatementHandler handlers[128] = {};
    // The constexpr constructor fills the table at compile time; every slot not named in the list
    // stays nullptr.
    constexpr Table() {
#define LECTERN_ENTRY(letter, handler) handlers[static_cast<unsigned char>(letter)] = handler;
        LECTERN_STATEMENTS(LECTERN_ENTRY)
#undef LECTERN_ENTRY
    }
};

constexpr Table kTable;

}  // namespace

// Bytes of 128 and above return nullptr without indexing past the 128 slots.
StatementHandler statement_handler(uint8_t op_code) { return op_code < 128 ? kTable.handlers[op_code] : nullptr; }

bool is_modifier(uint8_t c) {
    if (c >= '0' && c <= '9') return true;
    const uint8_t letter = (c >= 'A' && c <= 'Z') ? uint8_t(c | 0x20) : c;
    // The letter != 0 test is needed because strchr finds the terminating NUL when searching for
    // 0.
    return letter != 0 && std::strchr("yncehjsxpvior", letter) != nullptr;
}

}  // namespace lectern
